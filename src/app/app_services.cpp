/*
 * Keeps one process-wide AppServices pointer that install sets and current reads.
 * requireAppServices aborts through qFatal when none is installed, and appScheduler prefers the
 * running app's core scheduler over the installed one.
 */
#include "app/app_services.h"

#include "app/pelorin_app.h"
#include "state/wallet_core.h"

#include <QtGlobal>

namespace plr {
namespace {
AppServices* g_services = nullptr;
}

AppServices* AppServices::current() {
    return g_services;
}

void AppServices::install(AppServices* services) {
    g_services = services;
}

AppServices& requireAppServices() {
    if (!g_services)
        qFatal("A screen model was created before the app installed its services");
    return *g_services;
}

Scheduler& appScheduler() {
    if (PelorinApp* app = PelorinApp::current(); app && app->core())
        return app->core()->scheduler();
    return requireAppServices().scheduler;
}

} // namespace plr
