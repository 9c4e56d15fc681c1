#include "screens/wallet/scanner_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <iostream>
#include <mutex>

namespace plr {

ScannerBackend* scannerBackend() {
    static std::once_flag once;
    static ScannerBackend* backend = nullptr;
    std::call_once(once, [] {
        // A program run from the build tree takes the plugin built beside it; an installed one
        // takes the installed plugin.
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        const bool inBuildTree =
            program.startsWith(QDir(QStringLiteral(PLR_BUILD_ROOT)).canonicalPath() + '/');
        const QString dir =
            inBuildTree ? QStringLiteral(PLR_BUILD_PLUGIN_DIR) : QStringLiteral(PLR_PLUGIN_DIR);
        QPluginLoader loader(dir + QStringLiteral("/libplr_scanner_backend.so"));
        QObject* plugin = loader.instance();
        backend = qobject_cast<ScannerBackend*>(plugin);
        if (!backend)
            std::cerr << "pelorin-wallet: the scanner's plugin did not load: "
                      << loader.errorString().toStdString() << "\n";
    });
    return backend;
}

} // namespace plr
