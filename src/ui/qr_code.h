#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace plr {

// A QR symbol of the UTF-8 bytes of `text` (byte mode, level M) as an image: each module is
// `scale` x `scale` pixels, dark on white, inside a white quiet zone of `quietZone` modules.
// A null image when the text cannot be encoded (empty, or too long for any symbol).
QImage qrCodeImage(const QString& text, int scale = 10, int quietZone = 4);
// The side of that image in modules, quiet zone included; 0 when the text cannot be encoded.
int qrCodeModules(const QString& text, int quietZone = 4);

// Serves "image://qr/<hex of the UTF-8 text>" as qrCodeImage(text, 10, quietZone): integer-scaled,
// never smoothed here, so a view that also draws it unsmoothed keeps every module square.
class QrImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* id = "qr";
    // The views draw the code on a light card whose margin completes the quiet zone, so the
    // image keeps only part of it and the modules get the room.
    static constexpr int quietZone = 2;
    QrImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// QML's way to the QR images. Creating the singleton for an engine registers the image
// provider on that engine, so the app and every test engine that shows a QR code get it from
// the same place.
class QRCode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The paper the code is printed on: the light modules and the quiet zone are this colour, so
    // a card around the code must be too.
    Q_PROPERTY(QColor light READ light CONSTANT)

public:
    static QColor light() { return QColor(255, 255, 255); }
    static QRCode* create(QQmlEngine* engine, QJSEngine*);

    // The image URL for `text`; empty for an empty text.
    Q_INVOKABLE static QUrl source(const QString& text);
    // The image's side in modules (quiet zone included), 0 when there is nothing to draw.
    Q_INVOKABLE static int modules(const QString& text);

private:
    // Not default constructible, so that QML builds the singleton through create().
    QRCode() = default;
};

} // namespace plr
