#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace plr {

// Which supplied assets are present, so that views fall back without a failed load.
class PLRAssets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl coinImage READ coinImage CONSTANT)

public:
    using QObject::QObject;

    // True for a readable "qrc:" or "file:" URL; false for anything else, including empty.
    Q_INVOKABLE bool exists(const QUrl& url) const;
    // The coin artwork shipped with the app.
    static QUrl coinImage();
};

} // namespace plr
