#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace plr {

class DefaultsStore;

// The desktop settings a Settings page shows: the idle time before the wallet locks itself
// ("Never" allowed) and payment notifications. Both live in the defaults store and are followed
// live, so a change made elsewhere shows at once.
class DesktopSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Seconds without input before the wallet locks; 0 is never.
    Q_PROPERTY(
        int autoLockSeconds READ autoLockSeconds WRITE setAutoLockSeconds NOTIFY autoLockChanged)
    // The choices offered, in order: {seconds, label}.
    Q_PROPERTY(QVariantList autoLockChoices READ autoLockChoices CONSTANT)
    // The stored value's place among the choices; -1 for a value no choice holds (set by hand).
    Q_PROPERTY(int autoLockIndex READ autoLockIndex WRITE setAutoLockIndex NOTIFY autoLockChanged)
    // "5 minutes", "Never".
    Q_PROPERTY(QString autoLockText READ autoLockText NOTIFY autoLockChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled
                   NOTIFY notificationsEnabledChanged)

public:
    // From QML: the installed app services' defaults store.
    explicit DesktopSettingsModel(QObject* parent = nullptr);
    explicit DesktopSettingsModel(DefaultsStore& defaults, QObject* parent = nullptr);
    ~DesktopSettingsModel() override;

    int autoLockSeconds() const;
    void setAutoLockSeconds(int seconds);
    static QVariantList autoLockChoices();
    int autoLockIndex() const;
    void setAutoLockIndex(int index);
    QString autoLockText() const;
    // "Never", "1 minute", "5 minutes", "1 hour", "90 seconds".
    static QString durationText(int seconds);

    bool notificationsEnabled() const;
    void setNotificationsEnabled(bool enabled);

signals:
    void autoLockChanged();
    void notificationsEnabledChanged();

private:
    DefaultsStore& defaults_;
    int observer_ = 0;
};

} // namespace plr
