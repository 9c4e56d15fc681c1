/*
 * Supplies the About page's text. The network comes from the live wallet's chain and is announced
 * again on chainChanged. The node address is read once from the config, and the platform label and
 * system line are built from QSysInfo.
 */
#include "screens/tools/about_model.h"

#include "app/wallet_model.h"
#include "platform/build_config.h"
#include "screens/tools/node_facts.h"

#include <QSysInfo>

namespace plr {

AboutModel::AboutModel(QObject* parent)
    : AboutModel(nodefacts::appWallet(), nodefacts::appConfig(), parent) {}

AboutModel::AboutModel(WalletModel* wallet, const Config& config, QObject* parent)
    : QObject(parent), wallet_(wallet), node_(nodefacts::nodeAddress(config)) {
    if (wallet_)
        connect(wallet_, &WalletModel::chainChanged, this, &AboutModel::changed);
}

QString AboutModel::networkText() const {
    // The wallet is held through a QPointer, so once it is gone the chain reads as empty.
    return nodefacts::networkName(wallet_ ? wallet_->chain() : QString());
}

QString AboutModel::platformLabel() const {
    return tr("%1 App").arg(platformNameFor(QSysInfo::kernelType(), QSysInfo::productType()));
}

QString AboutModel::versionText() const {
    return QStringLiteral(PLR_VERSION);
}

QString AboutModel::systemText() const {
    return tr("%1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
}

// Example: kernel "linux" with product "android" gives "Android". An unknown kernel such as
// "netbsd" is returned as it is, and an empty one gives "Desktop".
QString AboutModel::platformNameFor(const QString& kernelType, const QString& productType) {
    // The product names the phone systems, whose kernels say less (Android runs Linux).
    if (productType == QLatin1String("android"))
        return QStringLiteral("Android");
    if (productType == QLatin1String("ios"))
        return QStringLiteral("iOS");
    if (kernelType == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (kernelType == QLatin1String("darwin"))
        return QStringLiteral("macOS");
    if (kernelType == QLatin1String("winnt"))
        return QStringLiteral("Windows");
    if (kernelType == QLatin1String("freebsd"))
        return QStringLiteral("FreeBSD");
    return kernelType.isEmpty() ? tr("Desktop") : kernelType;
}

} // namespace plr
