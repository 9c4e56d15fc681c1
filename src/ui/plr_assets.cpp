/*
 * Answers whether a URL names a readable local or resource file, and names the bundled coin
 * artwork.
 */
#include "ui/plr_assets.h"

#include <QFileInfo>

namespace plr {

bool PLRAssets::exists(const QUrl& url) const {
    QString path;
    // A qrc URL maps to a Qt resource path by putting ':' before its path, so qrc:/a.svg becomes
    // :/a.svg; other schemes give false.
    if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    else if (url.isLocalFile())
        path = url.toLocalFile();
    else
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

QUrl PLRAssets::coinImage() {
    return QUrl(QStringLiteral("qrc:/Pelorin/Ui/CoinImage.svg"));
}

} // namespace plr
