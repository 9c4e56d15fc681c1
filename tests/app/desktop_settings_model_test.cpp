/*
 * Tests DesktopSettingsModel on a temporary profile's defaults store. The auto-lock choices are
 * read and written as the idle seconds that IdleLock keeps. The notifications switch is the same
 * setting that PaymentNotifier reads.
 */
#include "access/idle_lock.h"
#include "app/desktop/payment_notifier.h"
#include "app/desktop_settings_model.h"
#include "support/temp_profile.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace plr::testing {
namespace {

TEST(DesktopSettings, AutoLockChoicesReadAndWriteTheStoredIdleTime) {
    TempProfile profile;
    DesktopSettingsModel model(profile.defaults());
    // With nothing stored, the time is 300 seconds.
    EXPECT_EQ(model.autoLockSeconds(), 300) << "five minutes unless set";
    EXPECT_EQ(model.autoLockText(), "5 minutes");

    QStringList labels;
    for (const QVariant& choice : model.autoLockChoices())
        labels << choice.toMap().value("label").toString();
    EXPECT_EQ(labels, QStringList({"1 minute", "2 minutes", "5 minutes", "10 minutes", "15 minutes",
                                   "30 minutes", "1 hour", "Never"}));
    // Index 2 is "5 minutes" in the list of eight choices.
    EXPECT_EQ(model.autoLockIndex(), 2);

    QSignalSpy changed(&model, &DesktopSettingsModel::autoLockChanged);
    // Index 7, "Never", is stored as 0 idle seconds.
    model.setAutoLockIndex(7);
    EXPECT_EQ(IdleLock::idleSeconds(profile.defaults()), 0);
    EXPECT_EQ(model.autoLockText(), "Never");
    // Neither the out-of-range index nor the negative seconds moves the stored value off 0.
    model.setAutoLockIndex(99); // out of range: nothing
    model.setAutoLockSeconds(-1);
    EXPECT_EQ(model.autoLockSeconds(), 0);
    // A value written elsewhere shows as it is.
    IdleLock::setIdleSeconds(profile.defaults(), 90);
    EXPECT_EQ(model.autoLockText(), "90 seconds");
    EXPECT_EQ(model.autoLockIndex(), -1);
    // Two change signals in all over the calls above.
    EXPECT_EQ(changed.count(), 2);
}

TEST(DesktopSettings, NotificationsAreOnUntilTurnedOff) {
    TempProfile profile;
    DesktopSettingsModel model(profile.defaults());
    QSignalSpy changed(&model, &DesktopSettingsModel::notificationsEnabledChanged);
    // True with nothing stored.
    EXPECT_TRUE(model.notificationsEnabled());
    model.setNotificationsEnabled(false);
    // The model writes the very setting that PaymentNotifier reads.
    EXPECT_FALSE(PaymentNotifier::enabled(profile.defaults()));
    EXPECT_FALSE(model.notificationsEnabled());
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace plr::testing
