#include "app/app_services.h"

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

} // namespace plr
