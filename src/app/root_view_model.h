#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace plr {

class DefaultsStore;
class PelorinApp;

// Which of the three top-level screens shows: the first-run flow until setup is complete, then the
// lock screen, then the main screen once unlocked. Follows the stored key live.
class RootViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool setupComplete READ setupComplete NOTIFY setupCompleteChanged)
    Q_PROPERTY(Route route READ route NOTIFY routeChanged)

public:
    enum Route { Intro, Lock, Main };
    Q_ENUM(Route)

    // From QML: the installed app services' defaults store.
    explicit RootViewModel(QObject* parent = nullptr);
    explicit RootViewModel(DefaultsStore& defaults, QObject* parent = nullptr);
    ~RootViewModel() override;

    bool setupComplete() const { return setupComplete_; }
    Route route() const;

    // The lock screen was passed; ignored unless it is showing.
    Q_INVOKABLE void unlock();
    // Back to the lock screen from the main screen.
    Q_INVOKABLE void lock();
    // Follows the app's lock requests and tells it whether the main screen is open.
    void attachApp(PelorinApp& app);

signals:
    void setupCompleteChanged();
    void routeChanged();

private:
    void reload();
    void setUnlocked(bool unlocked);

    DefaultsStore* defaults_ = nullptr;
    int observer_ = 0;
    bool setupComplete_ = false;
    bool unlocked_ = false;
};

} // namespace plr
