/*
 * Checks that launches sharing one profile directory agree on a single primary. The server name
 * depends on the resolved profile path. A second claim hands its argument to the listening first
 * instance and reports handedOver. Separate profiles each get primary, and a profile can be
 * claimed again once its primary is destroyed.
 */
#include "app/single_instance.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <future>

namespace plr::testing {
namespace {

QString dirOf(const TempDir& dir) {
    return QString::fromStdString(dir.path());
}

TEST(SingleInstance, TheNameIsTheSameForEverySpellingOfTheProfile) {
    TempDir dir;
    QDir(dirOf(dir)).mkdir("sub");
    const QString name = SingleInstance::serverName(dirOf(dir));
    EXPECT_EQ(SingleInstance::serverName(dirOf(dir) + "/"), name);
    // The path through sub and back up resolves to the same directory, while sub itself is a
    // different profile.
    EXPECT_EQ(SingleInstance::serverName(dirOf(dir) + "/sub/.."), name);
    EXPECT_NE(SingleInstance::serverName(dirOf(dir) + "/sub"), name);
}

TEST(SingleInstance, ASecondLaunchHandsItsLinkToTheFirstAndStops) {
    TempDir dir;
    SingleInstance first(dirOf(dir));
    ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    // The second launch blocks while it hands over, as a separate process would.
    auto second = std::async(std::launch::async, [&] {
        SingleInstance other(dirOf(dir));
        return other.claim("pelorin:TAbc?amount=1");
    });
    // Waiting here on the test thread runs the first instance's event loop, so it can accept the
    // connection while the other thread blocks inside claim.
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toString(), "pelorin:TAbc?amount=1");
    // The handover's outcome is read only after the message arrived, so get() does not block the
    // event loop the first instance needs.
    EXPECT_EQ(second.get(), SingleInstance::Role::handedOver);
}

TEST(SingleInstance, AnotherProfileRunsItsOwnInstance) {
    TempDir one;
    TempDir two;
    SingleInstance first(dirOf(one));
    SingleInstance second(dirOf(two));
    EXPECT_EQ(first.claim({}), SingleInstance::Role::primary);
    EXPECT_EQ(second.claim({}), SingleInstance::Role::primary);
}

TEST(SingleInstance, TheProfileIsFreeAgainWhenTheFirstEnds) {
    TempDir dir;
    {
        SingleInstance first(dirOf(dir));
        ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
        ASSERT_TRUE(first.listen());
    }
    SingleInstance next(dirOf(dir));
    EXPECT_EQ(next.claim({}), SingleInstance::Role::primary);
    EXPECT_TRUE(next.listen());
}

} // namespace
} // namespace plr::testing
