/*
 * Tests IdleLock on a virtual scheduler, so idle minutes pass at once and lock times come out
 * exact. Each test sets the idle time through the profile defaults, starts counting with
 * setActive, feeds input through activity() and compares the virtual times the lock callback
 * recorded.
 */
#include "access/idle_lock.h"
#include "platform/clock.h"
#include "platform/virtual_scheduler.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <cmath>

#include <optional>
#include <vector>

namespace plr::testing {
namespace {

class IdleLockTest : public ::testing::Test {
protected:
    TempProfile profile;
    VirtualScheduler scheduler;
    VirtualClock clock{scheduler, 1.8e9};
    std::vector<double> locks; // virtual times the wallet locked at
    // The callback stores the scheduler's current time, so each entry is the exact virtual moment
    // the lock fired.
    IdleLock idle{scheduler, clock, profile.defaults(),
                  [this] { locks.push_back(scheduler.now()); }};
};

TEST_F(IdleLockTest, LocksAfterTheIdleTimeCountedFromTheLastInput) {
    struct Case {
        const char* name;
        std::optional<double> setting; // nullopt: never set
        std::vector<double> inputs;    // virtual times of input
        std::vector<double> locks;
    };
    const std::vector<Case> cases = {
        {"default five minutes", std::nullopt, {}, {300}},
        {"input puts it off", std::nullopt, {100, 250}, {550}},
        {"input right at the end", 60, {59.9}, {119.9}},
        {"one minute", 60, {}, {60}},
        {"never", 0, {10, 20}, {}},
        {"damaged setting reads as the default", -5, {}, {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a written 300 s; setDouble or remove then puts in raw values the
        // writer would refuse, such as -5, or takes the key away.
        IdleLock::setIdleSeconds(profile.defaults(), 300); // through the writer, then raw
        if (c.setting)
            profile.defaults().setDouble(IdleLock::key, *c.setting);
        else
            profile.defaults().remove(IdleLock::key);
        // Runs whatever the setting change queued before the case's clock starts, so it cannot
        // fire inside the case.
        scheduler.runPending();
        locks.clear();
        const double start = scheduler.now();
        idle.setActive(true);
        for (const double at : c.inputs) {
            // Advancing by the difference lands exactly on each input time; with the default 300
            // s, inputs at 100 and 250 push the lock to 250 + 300 = 550.
            scheduler.advance(start + at - scheduler.now());
            idle.activity();
        }
        // 4000 s passes every expected lock; each expected list holds at most one lock, as a lock
        // ends the unlocked time.
        scheduler.advance(start + 4000 - scheduler.now());
        std::vector<double> relative;
        for (const double at : locks)
            relative.push_back(at - start);
        ASSERT_EQ(relative.size(), c.locks.size());
        for (std::size_t i = 0; i < relative.size(); ++i)
            EXPECT_NEAR(relative[i], c.locks[i], 1e-6);
        EXPECT_FALSE(idle.active() && !c.locks.empty()) << "a lock ends the unlocked time";
        // Switching off between cases so the next case starts counting from its own start.
        idle.setActive(false);
    }
}

TEST_F(IdleLockTest, OnlyCountsWhileUnlockedAndFollowsTheSettingLive) {
    scheduler.advance(1000);
    EXPECT_TRUE(locks.empty()) << "locked: nothing to lock";

    idle.setActive(true);
    scheduler.advance(200);
    // By 1200 the wallet has sat idle 200 s, already past 120, so the lock fires as soon as
    // pending work runs, at 1200 itself.
    IdleLock::setIdleSeconds(profile.defaults(), 120); // already idle longer than that
    scheduler.runPending();
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_DOUBLE_EQ(locks[0], 1200);

    idle.setActive(true);
    scheduler.advance(60);
    EXPECT_TRUE(IdleLock::setIdleSeconds(profile.defaults(), 0)); // Never
    scheduler.advance(7200);
    EXPECT_EQ(locks.size(), 1u);
    // Input at 8460 s: 1200 plus the 60 s and 7200 s steps. The 600 s setting then locks at 9060,
    // exactly one second after the 599 s step.
    idle.activity();
    IdleLock::setIdleSeconds(profile.defaults(), 600);
    scheduler.advance(599);
    EXPECT_EQ(locks.size(), 1u);
    scheduler.advance(1);
    EXPECT_EQ(locks.size(), 2u) << "counted from the last input, not from the change";

    // A negative or NaN value is refused and leaves the stored 600 in place.
    EXPECT_FALSE(IdleLock::setIdleSeconds(profile.defaults(), -1));
    EXPECT_FALSE(IdleLock::setIdleSeconds(profile.defaults(), std::nan("")));
    EXPECT_EQ(IdleLock::idleSeconds(profile.defaults()), 600);
}

TEST_F(IdleLockTest, NoCheckOutlivesTheLock) {
    {
        // Destroyed while active, so any check it scheduled must not run later and push -1.
        IdleLock shortLived(scheduler, clock, profile.defaults(), [this] { locks.push_back(-1); });
        shortLived.setActive(true);
    }
    scheduler.advance(1000);
    EXPECT_TRUE(locks.empty());
}

} // namespace
} // namespace plr::testing
