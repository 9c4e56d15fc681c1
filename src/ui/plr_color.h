#pragma once

#include <QColor>
#include <QObject>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

namespace plr {

// Opaque sRGB colour from hex text: non-alphanumerics trimmed at both ends, hex digits read up to
// the first other character, unreadable text gives black.
QColor colorFromHex(QStringView hex);

// The app's palette, each colour made once on first use.
class PLRColor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor gold READ goldColor CONSTANT)
    Q_PROPERTY(QColor silver READ silverColor CONSTANT)
    Q_PROPERTY(QColor darkGray READ darkGrayColor CONSTANT)
    Q_PROPERTY(QColor green READ greenColor CONSTANT)
    Q_PROPERTY(QColor red READ redColor CONSTANT)

public:
    using QObject::QObject;

    static QColor gold();
    static QColor silver();
    static QColor darkGray();
    static QColor green();
    static QColor red();

private:
    QColor goldColor() const { return gold(); }
    QColor silverColor() const { return silver(); }
    QColor darkGrayColor() const { return darkGray(); }
    QColor greenColor() const { return green(); }
    QColor redColor() const { return red(); }
};

} // namespace plr
