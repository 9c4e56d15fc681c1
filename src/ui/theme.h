#pragma once

#include "ui/plr_color.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace plr {

// The one source of the app's look: colour tokens, a type scale, icon sizes, spacing, radii and
// the few fixed measures. Views and controls say `Theme.text`, never "white"; C++ (the widget
// palette) reads the same members.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Brand colours.
    Q_PROPERTY(QColor gold MEMBER gold CONSTANT)
    Q_PROPERTY(QColor silver MEMBER silver CONSTANT)
    Q_PROPERTY(QColor darkGray MEMBER darkGray CONSTANT)
    Q_PROPERTY(QColor green MEMBER green CONSTANT)
    Q_PROPERTY(QColor red MEMBER red CONSTANT)
    // Surfaces, darkest first.
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor bar MEMBER bar CONSTANT)
    Q_PROPERTY(QColor sheet MEMBER sheet CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    // Dashboard panels by white level: the card, the list section, a grid cell.
    Q_PROPERTY(QColor panel MEMBER panel CONSTANT)
    Q_PROPERTY(QColor panelLow MEMBER panelLow CONSTANT)
    Q_PROPERTY(QColor cell MEMBER cell CONSTANT)
    // The side menu's panel.
    Q_PROPERTY(QColor drawer MEMBER drawer CONSTANT)
    Q_PROPERTY(QColor orange MEMBER orange CONSTANT)
    Q_PROPERTY(QColor goldGlow MEMBER goldGlow CONSTANT)
    // Text and ink.
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor onAccent MEMBER onAccent CONSTANT)

    // Type scale, in pixels.
    Q_PROPERTY(int fontCaption MEMBER fontCaption CONSTANT)
    Q_PROPERTY(int fontLabel MEMBER fontLabel CONSTANT)
    Q_PROPERTY(int fontSubhead MEMBER fontSubhead CONSTANT)
    Q_PROPERTY(int fontCallout MEMBER fontCallout CONSTANT)
    Q_PROPERTY(QString monoFamily MEMBER monoFamily CONSTANT)
    Q_PROPERTY(int fontFootnote MEMBER fontFootnote CONSTANT)
    Q_PROPERTY(int fontBody MEMBER fontBody CONSTANT)
    Q_PROPERTY(int fontButton MEMBER fontButton CONSTANT)
    Q_PROPERTY(int fontTitle MEMBER fontTitle CONSTANT)
    Q_PROPERTY(int fontHeadline MEMBER fontHeadline CONSTANT)
    Q_PROPERTY(int fontDisplay MEMBER fontDisplay CONSTANT)
    Q_PROPERTY(int fontHero MEMBER fontHero CONSTANT)
    // Icon sizes.
    Q_PROPERTY(int iconSmall MEMBER iconSmall CONSTANT)
    Q_PROPERTY(int iconMedium MEMBER iconMedium CONSTANT)
    Q_PROPERTY(int iconLarge MEMBER iconLarge CONSTANT)
    Q_PROPERTY(int iconHuge MEMBER iconHuge CONSTANT)
    // Spacing, smallest first.
    Q_PROPERTY(int spaceXXS MEMBER spaceXXS CONSTANT)
    Q_PROPERTY(int spaceXS MEMBER spaceXS CONSTANT)
    Q_PROPERTY(int spaceS MEMBER spaceS CONSTANT)
    Q_PROPERTY(int spaceM MEMBER spaceM CONSTANT)
    Q_PROPERTY(int spaceL MEMBER spaceL CONSTANT)
    Q_PROPERTY(int spaceXL MEMBER spaceXL CONSTANT)
    Q_PROPERTY(int spaceXXL MEMBER spaceXXL CONSTANT)
    Q_PROPERTY(int space3XL MEMBER space3XL CONSTANT)
    Q_PROPERTY(int space4XL MEMBER space4XL CONSTANT)
    // Corners and lines.
    Q_PROPERTY(int radiusS MEMBER radiusS CONSTANT)
    Q_PROPERTY(int radiusM MEMBER radiusM CONSTANT)
    Q_PROPERTY(qreal hairline MEMBER hairline CONSTANT)
    // Fixed measures.
    Q_PROPERTY(int buttonHeight MEMBER buttonHeight CONSTANT)
    Q_PROPERTY(int fieldHeight MEMBER fieldHeight CONSTANT)
    Q_PROPERTY(int keyHeight MEMBER keyHeight CONSTANT)
    Q_PROPERTY(int tabBarHeight MEMBER tabBarHeight CONSTANT)
    Q_PROPERTY(int dotSize MEMBER dotSize CONSTANT)
    Q_PROPERTY(int badgeSize MEMBER badgeSize CONSTANT)
    Q_PROPERTY(qreal badgeOpacity MEMBER badgeOpacity CONSTANT)
    Q_PROPERTY(int coinSize MEMBER coinSize CONSTANT)
    Q_PROPERTY(int coinSmall MEMBER coinSmall CONSTANT)
    // The frame a row's icon sits in, so titles line up whatever the glyph's width.
    Q_PROPERTY(int iconFrame MEMBER iconFrame CONSTANT)
    Q_PROPERTY(int sideMenuWidth MEMBER sideMenuWidth CONSTANT)
    Q_PROPERTY(qreal divider MEMBER divider CONSTANT)
    Q_PROPERTY(int gridGap MEMBER gridGap CONSTANT)
    Q_PROPERTY(qreal pendingOpacity MEMBER pendingOpacity CONSTANT)
    // The connection dot and its halo, which grows and fades once a period while connected.
    Q_PROPERTY(int dotInner MEMBER dotInner CONSTANT)
    Q_PROPERTY(int haloSize MEMBER haloSize CONSTANT)
    Q_PROPERTY(qreal haloGrowth MEMBER haloGrowth CONSTANT)
    Q_PROPERTY(qreal haloOpacity MEMBER haloOpacity CONSTANT)
    Q_PROPERTY(int pulsePeriod MEMBER pulsePeriod CONSTANT)
    Q_PROPERTY(int pulseStep MEMBER pulseStep CONSTANT)
    // Content wider than this reads badly on a desktop: it stays this wide, centred.
    Q_PROPERTY(int readableWidth MEMBER readableWidth CONSTANT)
    Q_PROPERTY(qreal disabledOpacity MEMBER disabledOpacity CONSTANT)

public:
    using QObject::QObject;

    const QColor gold = PLRColor::gold();
    const QColor silver = PLRColor::silver();
    const QColor darkGray = PLRColor::darkGray();
    const QColor green = PLRColor::green();
    const QColor red = PLRColor::red();

    const QColor background = QColor(0, 0, 0);
    const QColor bar = QColor(15, 15, 15);
    const QColor sheet = QColor(28, 28, 30);
    const QColor surface = QColor(31, 31, 31);
    const QColor scrim = QColor(0, 0, 0, 153);
    const QColor panel = QColor(15, 15, 15);
    const QColor panelLow = QColor(10, 10, 10);
    const QColor cell = QColor(20, 20, 20);
    const QColor drawer = QColor(18, 18, 18);
    const QColor orange = QColor(255, 149, 0);
    const QColor goldGlow = QColor(212, 212, 212, 128);

    const QColor text = QColor(255, 255, 255);
    const QColor textMuted = QColor(142, 142, 147);
    const QColor onAccent = QColor(0, 0, 0);

    const int fontCaption = 10;
    const int fontLabel = 11;
    const int fontSubhead = 12;
    const int fontCallout = 14;
    const QString monoFamily = QStringLiteral("DejaVu Sans Mono");
    const int fontFootnote = 13;
    const int fontBody = 15;
    const int fontButton = 16;
    const int fontTitle = 18;
    const int fontHeadline = 22;
    const int fontDisplay = 26;
    const int fontHero = 30;

    const int iconSmall = 18;
    const int iconMedium = 26;
    const int iconLarge = 50;
    const int iconHuge = 64;

    const int spaceXXS = 2;
    const int spaceXS = 4;
    const int spaceS = 8;
    const int spaceM = 12;
    const int spaceL = 16;
    const int spaceXL = 20;
    const int spaceXXL = 24;
    const int space3XL = 32;
    const int space4XL = 40;

    const int radiusS = 8;
    const int radiusM = 12;
    const qreal hairline = 1.5;

    const int buttonHeight = 48;
    const int fieldHeight = 36;
    const int keyHeight = 64;
    const int tabBarHeight = 58;
    const int dotSize = 14;
    const int badgeSize = 40;
    const qreal badgeOpacity = 0.15;
    const int coinSize = 130;
    const int coinSmall = 72;
    const int iconFrame = 28;
    const int sideMenuWidth = 300;
    const qreal divider = 0.5;
    const int gridGap = 1;
    const qreal pendingOpacity = 0.7;
    const int dotInner = 9;
    const int haloSize = 18;
    const qreal haloGrowth = 1.6;
    const qreal haloOpacity = 0.6;
    const int pulsePeriod = 1000;
    // Milliseconds between halo steps: a few frames a second keep an idle window nearly free.
    const int pulseStep = 500;
    const int readableWidth = 600;
    const qreal disabledOpacity = 0.3;
};

} // namespace plr
