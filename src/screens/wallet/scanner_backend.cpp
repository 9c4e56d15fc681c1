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
        // takes the plugin installed with it, whatever the prefix (bin/.. /lib/pelorin-wallet).
        const QFileInfo program(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
        const bool inBuildTree = program.filePath().startsWith(
            QDir(QStringLiteral(PLR_BUILD_ROOT)).canonicalPath() + '/');
        const QString dir = inBuildTree ? QStringLiteral(PLR_BUILD_PLUGIN_DIR)
                                        : program.dir().filePath(QStringLiteral(PLR_PLUGIN_RELDIR));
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
