#include "app/devtools/tour_profile.h"

#include "identity/device_token_manager.h"
#include "net/server_key_pins.h"
#include "platform/keychain.h"
#include "platform/profile_db.h"
#include "platform/secret_service_keychain.h"

#include <QFileInfo>

#include <stdexcept>

namespace plr {

TourProfile makeTourProfile(const LoadedProfile& user) {
    TourProfile tour;
    tour.dir = std::make_unique<QTemporaryDir>();
    if (!tour.dir->isValid())
        throw std::runtime_error("cannot make a temp profile for the tour: " +
                                 tour.dir->errorString().toStdString());
    tour.loaded.profile.dir = tour.dir->path().toStdString();
    tour.loaded.config = user.config;

    const std::string userDb = user.profile.dbPath();
    if (!QFileInfo::exists(QString::fromStdString(userDb)))
        return tour;
    ProfileDb from(userDb);
    ProfileDb to(tour.loaded.profile.dbPath());
    // Wherever the user's profile keeps its secrets; the tour's own stay in its temp file.
    Keychain source(openKeychainStore(from, user.keychain));
    Keychain target(to);
    using T = DeviceTokenManager;
    for (const char* key : {T::rpcUserKey, T::rpcPassKey, T::walletNameKey, T::receiveAddrKey,
                            T::tokenKey, T::deviceIdKey})
        if (auto value = source.load(T::keychainService, key))
            target.save(T::keychainService, key, *value);
    // The tour must trust only the key the user's profile already trusts, never whatever key
    // answers first.
    const Config& config = tour.loaded.config;
    if (auto pin = ServerKeyPins(source, "").expectedPin(config.proxyHost, config.proxyPort))
        ServerKeyPins(target, "").recordFirstSeen(config.proxyHost, config.proxyPort, *pin);
    return tour;
}

} // namespace plr
