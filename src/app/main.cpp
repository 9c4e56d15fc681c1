/*
 * Starts the desktop wallet. It parses the options and loads the profile, then either builds a
 * throwaway tour profile or claims the single running instance. Only after that does it create the
 * Qt application, the wallet core, local authentication and the QML window. A tour skips the
 * single-instance check, the idle and session locks and payment notifications; a Tour drives the
 * window, and its finished code becomes the exit code. Services are installed before the QML loads
 * and removed after the event loop ends.
 */
#include "access/pam_authentication.h"
#include "app/app_options.h"
#include "app/app_services.h"
#include "app/desktop/auto_lock.h"
#include "app/desktop/fprintd_reader.h"
#include "app/desktop/payment_notifier.h"
#include "app/desktop/session_lock_watcher.h"
#include "app/devtools/tour.h"
#include "app/devtools/tour_profile.h"
#include "app/pelorin_app.h"
#include "app/qml_modules.h"
#include "app/qt_scheduler.h"
#include "app/render_backend.h"
#include "app/single_instance.h"
#include "app/translation.h"
#include "state/wallet_core.h"
#include "ui/app_style.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

#ifdef PLR_STARTUP_HOOKS
#include "startup_hooks.h"
#endif

#include <iostream>
#include <optional>

namespace {

// Prints the message with the program's prefix and returns the code, so a caller can return it
// from main directly.
int fail(const std::string& why, int code) {
    std::cerr << "pelorin-wallet: " << why << "\n";
    return code;
}

} // namespace

int main(int argc, char** argv) {
    using namespace plr;

    AppOptions options;
    LoadedProfile loaded;
    try {
        // Errors in the options or the profile give exit code 2. --help prints usage and exits
        // with 0 before any profile is loaded.
        options = parseAppOptions(argc, argv);
        if (options.help) {
            std::cout << kAppUsage << kProfileFlagsHelp;
            return 0;
        }
        loaded = loadProfile(options.profile);
    } catch (const ConfigError& e) {
        return fail(std::string(e.what()) + " (see pelorin-wallet --help)", 2);
    }

    // Any non-empty tour directory turns on tour mode.
    const bool touring = !options.tourDir.empty();
    std::optional<TourProfile> tourProfile;
    std::optional<SingleInstance> instance;
    try {
        if (touring) {
            // The temp directory belongs to tourProfile. It is declared before the core, so it
            // outlives the core and lasts until main returns.
            tourProfile = makeTourProfile(loaded);
            loaded = tourProfile->loaded;
        } else {
            instance.emplace(QString::fromStdString(loaded.profile.dir));
            QString error;
            // Another running instance takes the link, and this launch exits with 0, before any
            // GUI application is created.
            switch (instance->claim(QString::fromStdString(options.link), &error)) {
            case SingleInstance::Role::handedOver:
                return 0;
            case SingleInstance::Role::failed:
                return fail(error.toStdString(), 1);
            case SingleInstance::Role::primary:
                break;
            }
        }
    } catch (const std::exception& e) {
        // A failure to make the tour profile or to claim the instance exits with 1.
        return fail(e.what(), 1);
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Pelorin Wallet"));
    QGuiApplication::setDesktopFileName(QStringLiteral("me.pelorin.wallet"));
    applyAppStyle();
    chooseRenderBackend();
    installTranslation(app, QLocale());

    QtScheduler scheduler;
    std::unique_ptr<WalletCore> owned;
    try {
        // A core that cannot be built exits with 1 before any window exists.
        owned = std::make_unique<WalletCore>(loaded, scheduler);
    } catch (const std::exception& e) {
        return fail(e.what(), 1);
    }
    // The reference is taken before the pointer is moved into the app object.
    WalletCore& core = *owned;
    PelorinApp pelorin(std::move(owned));
    // The account password (PAM) proves the device owner; a fingerprint reader, where one has
    // an enrolled finger, offers biometric unlock.
    FprintdReader fingerprints;
    LinuxLocalAuthentication localAuth(*pelorin.passwordPrompt(), &fingerprints);
    AppServices services{scheduler,      core.defaults(), core.keychain(),
                         &core.tokens(), &core,           &localAuth};
    // Made global so other code can reach these services. It is reset to null before services goes
    // out of scope.
    AppServices::install(&services);

    // A link from the command line is opened at start-up.
    if (!options.link.empty())
        pelorin.openLink(QString::fromStdString(options.link));

    // The desktop's part: the idle and session locks, and payment notifications. Not on a tour,
    // which drives the screens itself.
    std::optional<AutoLock> autoLock;
    std::optional<SessionLockWatcher> sessionLock;
    std::optional<PaymentNotifier> notifier;
    if (!touring) {
        autoLock.emplace(scheduler, systemClock(), core.defaults());
        // Installed on the application, so the idle lock sees input from every window.
        app.installEventFilter(&*autoLock);
        QObject::connect(&*autoLock, &AutoLock::lockRequested, &pelorin, &PelorinApp::requestLock);
        // The idle lock is active only while the wallet is unlocked.
        QObject::connect(&pelorin, &PelorinApp::walletUnlockedChanged, &*autoLock,
                         &AutoLock::setActive);
        sessionLock.emplace(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
        // Locking the desktop session locks the wallet at once.
        QObject::connect(&*sessionLock, &SessionLockWatcher::sessionLocked, &*autoLock,
                         &AutoLock::lockNow);
        // The callback reports whether the app is the active application.
        notifier.emplace(QDBusConnection::sessionBus(), core.defaults(), [] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive;
        });
        // Each change to the transactions passes the whole history to the notifier.
        QObject::connect(
            pelorin.wallet(), &WalletModel::transactionsChanged, &*notifier,
            [&core, &notifier] { notifier->historyChanged(core.wallet().transactions()); });
        QObject::connect(&*notifier, &PaymentNotifier::historyRequested, &pelorin,
                         &PelorinApp::requestHistory);
    }

    QQmlApplicationEngine engine;
    // The module lives in the resources at :/Pelorin.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Pelorin/Main.qml")));
    // The first root object must be a QQuickWindow; anything else ends with exit code 1.
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return fail("the user interface did not load", 1);

    // Only a primary, non-tour launch listens, and only after the window exists, so a later launch
    // can bring it forward.
    if (instance) {
        QString error;
        if (!instance->listen(&error))
            return fail(error.toStdString(), 1);
        QObject::connect(&*instance, &SingleInstance::messageReceived, &pelorin,
                         [&pelorin, window](const QString& link) {
                             // An empty message only brings the window forward.
                             if (!link.isEmpty())
                                 pelorin.openLink(link);
                             // Headless platforms have no window to bring forward.
                             if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                                 window->raise();
                                 window->requestActivate();
                             }
                         });
    }
    // A clicked notification brings the window forward on History.
    QObject::connect(&pelorin, &PelorinApp::historyRequested, window, [window] {
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            window->raise();
            window->requestActivate();
        }
    });
#ifdef PLR_STARTUP_HOOKS
    // Only in the benchmark's own build of the program, never in the installed one.
    installStartupHooks(*window, pelorin.wallet());
#endif

    std::optional<Tour> tour;
    if (touring) {
        // The tour's pictures are taken at the window size given in the options.
        window->resize(options.tourWidth, options.tourHeight);
        tour.emplace(*window, pelorin, QString::fromStdString(options.tourDir));
        QObject::connect(&*tour, &Tour::finished, &app,
                         [](int code) { QCoreApplication::exit(code); });
        tour->start();
    }

    // Blocks until the app quits or the tour finishes.
    const int code = QGuiApplication::exec();
    // Its socket must close while the application object still exists.
    instance.reset();
    // Removed before the services object and the core are destroyed.
    AppServices::install(nullptr);
    return code;
}
