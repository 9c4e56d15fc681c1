/*
 * Small helpers the tools pages share to describe the node: its address from the configuration, a
 * display name for the chain the node reports, and access to the running app's wallet and
 * configuration.
 */
#include "screens/tools/node_facts.h"

#include "app/pelorin_app.h"
#include "platform/config.h"
#include "state/wallet_core.h"

namespace plr::nodefacts {
namespace {
// A name from the node is shown as text; a hostile one cannot stretch the page.
constexpr int kMaxChainChars = 24;
} // namespace

QString nodeAddress(const Config& config) {
    QString url = QString::fromStdString(config.baseUrl());
    const QString scheme = QStringLiteral("https://");
    // Only an https prefix is removed; any other scheme stays in the text.
    if (url.startsWith(scheme))
        url.remove(0, scheme.size());
    return url;
}

QString networkName(const QString& chain) {
    if (chain.isEmpty())
        return QStringLiteral("\u2014");
    if (chain == QLatin1String("main"))
        return QObject::tr("Mainnet");
    if (chain == QLatin1String("test"))
        return QObject::tr("Testnet");
    if (chain == QLatin1String("regtest"))
        return QObject::tr("Regtest");
    if (chain == QLatin1String("signet"))
        return QObject::tr("Signet");
    // simplified trims the name and collapses inner whitespace, so a name with tabs or newlines
    // shows on one line.
    QString shown = chain.simplified();
    if (shown.size() > kMaxChainChars)
        shown = shown.left(kMaxChainChars - 1) + QStringLiteral("\u2026");
    return shown;
}

WalletModel* appWallet() {
    PelorinApp* app = PelorinApp::current();
    return app ? app->wallet() : nullptr;
}

const Config& appConfig() {
    // A function-local static, so the returned reference stays valid for a caller that keeps it.
    static const Config none;
    PelorinApp* app = PelorinApp::current();
    return app && app->core() ? app->core()->config() : none;
}

} // namespace plr::nodefacts
