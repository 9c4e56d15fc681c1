#pragma once

#include "app/app_services.h"

#include <QtGlobal>

namespace plr {

// Models that QML creates take the running profile's ports from here.
inline AppServices& requireAppServices() {
    AppServices* services = AppServices::current();
    if (!services)
        qFatal("A screen model was created before the app installed its services");
    return *services;
}

} // namespace plr
