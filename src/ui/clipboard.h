#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

// The desktop clipboard for views that copy a text they already show (a transaction id).
class Clipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void setText(const QString& text) const;
    Q_INVOKABLE QString text() const;
};

} // namespace plr
