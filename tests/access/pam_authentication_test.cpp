/*
 * Tests LinuxLocalAuthentication against PAM run under pam_wrapper, with pam_matrix password files
 * written for each run. Fake prompts answer, cancel or hold the password question; a Replies
 * collector records each reply and the thread it came on; and a probe file shows whether PAM
 * actually started a check. The cases cover the device-owner password, falling back to another
 * service, running off the caller's thread, destruction mid-check, one reply per question, and
 * biometrics through a fake fingerprint reader.
 */
#include "access/pam_authentication.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plr::testing {
namespace {

using namespace std::chrono_literals;
using Policy = LocalAuthentication::Policy;
namespace fs = std::filesystem;

// Both directories come from the build: the passdb files are written into the first, and the
// second is the only place the service definitions are looked up.
const fs::path kPamDir = PLR_PAM_TEST_DIR;
const fs::path kServiceDir = PLR_PAM_SERVICE_DIR;
// The tests read this file's presence as PAM having started a check; SetUp and each case delete it
// first.
const fs::path kProbeMark = kPamDir / "ran";
constexpr auto kPassword = "correct horse";

std::string currentUser() {
    // getpwuid returns null for a uid with no passwd entry; the empty name then stops SetUp.
    const passwd* entry = getpwuid(getuid());
    return entry ? entry->pw_name : "";
}

// Answers each question at once, as a person typing quickly would; nothing means Cancel.
class AnsweringPrompt : public PasswordPrompt {
public:
    explicit AnsweringPrompt(std::optional<std::string> answer) : answer_(std::move(answer)) {}
    // Answers synchronously inside askPassword, before it returns, and records each reason so a
    // test can check the question was asked exactly once.
    void askPassword(const std::string& reason, Answer answer) override {
        reasons.push_back(reason);
        answer(answer_);
    }
    std::vector<std::string> reasons;

private:
    std::optional<std::string> answer_;
};

// Keeps the question open until the test answers, as a dialog on screen does.
class HeldPrompt : public PasswordPrompt {
public:
    // Keeps the answer callback unanswered; calling held later answers late, and assigning over it
    // drops the question.
    void askPassword(const std::string&, Answer answer) override { held = std::move(answer); }
    Answer held;
};

// Collects replies from whichever thread they come on.
class Replies {
public:
    LocalAuthentication::Reply callback() {
        // The lambda captures this, so a Replies must outlive every reply still able to arrive;
        // the mutex covers replies sent from a worker thread.
        return [this](bool success) {
            std::lock_guard lock(mutex_);
            results_.push_back(success);
            threads_.push_back(std::this_thread::get_id());
            arrived_.notify_all();
        };
    }
    // Waits (bounded) for the first reply.
    std::optional<bool> first() {
        std::unique_lock lock(mutex_);
        // The wait is bounded at ten seconds; a timeout returns nullopt, which fails the
        // comparison instead of hanging the test.
        if (!arrived_.wait_for(lock, 10s, [this] { return !results_.empty(); }))
            return std::nullopt;
        return results_.front();
    }
    std::vector<bool> all() {
        std::lock_guard lock(mutex_);
        return results_;
    }
    std::thread::id firstThread() {
        std::lock_guard lock(mutex_);
        // A default-constructed id represents no thread, so it never equals the test thread's id.
        return threads_.empty() ? std::thread::id() : threads_.front();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<bool> results_;
    std::vector<std::thread::id> threads_;
};

class PamAuthenticationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the wrapper these services would fall through to the machine's real PAM.
        const char* preload = std::getenv("LD_PRELOAD");
        const char* wrapper = std::getenv("PAM_WRAPPER");
        // Both the preload naming the wrapper library and PAM_WRAPPER=1 must be present, the way
        // ctest runs the suite.
        ASSERT_TRUE(preload && std::string(preload).find("pam_wrapper") != std::string::npos &&
                    wrapper && std::string(wrapper) == "1")
            << "run under ctest: LD_PRELOAD=libpam_wrapper.so PAM_WRAPPER=1";
        const std::string user = currentUser();
        ASSERT_FALSE(user.empty());
        // pam_matrix's account check admits the user for the service named in its line.
        writePassdb("plr-test", user + ":" + kPassword + ":plr-test");
        writePassdb("plr-slow", user + ":" + kPassword + ":plr-slow");
        writePassdb("plr-echo", user + ":" + kPassword + ":plr-echo");
        writePassdb("plr-refused", user + ":" + kPassword + ":some-other-service");
        // A mark left by an earlier run would otherwise read as PAM having run in this one.
        fs::remove(kProbeMark);
    }

    static void writePassdb(const std::string& service, const std::string& line) {
        std::ofstream(kPamDir / ("passdb." + service)) << line << "\n";
    }

    static PamSettings settings(std::string service, std::string fallback = "plr-refused") {
        // The service is tried first and the fallback after it, both looked up only in
        // kServiceDir; the default fallback refuses the account, so a fallback can succeed only
        // where a case picks plr-test.
        return PamSettings{std::move(service), std::move(fallback), {kServiceDir}};
    }

    static bool pamRan() { return fs::exists(kProbeMark); }

    // Waits (bounded) until PAM has started a check.
    static bool waitForPam() {
        // At most 500 polls 10 ms apart, so about five seconds.
        for (int i = 0; i < 500 && !pamRan(); ++i)
            std::this_thread::sleep_for(10ms);
        return pamRan();
    }
};

struct OwnerCase {
    const char* name;
    std::string service;
    std::string fallback;
    std::optional<std::string> answer;
    // accepted is the reply expected; pamRuns is whether the probe mark should appear.
    bool accepted;
    bool pamRuns;
};

TEST_F(PamAuthenticationTest, AccountPasswordDecidesTheDeviceOwner) {
    const std::vector<OwnerCase> cases = {
        {"right password", "plr-test", "plr-refused", kPassword, true, true},
        {"wrong password", "plr-test", "plr-refused", "correct horse!", false, true},
        {"cancelled", "plr-test", "plr-refused", std::nullopt, false, false},
        {"right password, account refused", "plr-refused", "plr-test", kPassword, false, true},
        // A visible question (a user name, a code) is not answered with the password.
        {"visible question", "plr-echo", "plr-refused", kPassword, false, true},
        {"own service absent: the fallback", "pelorin-absent", "plr-test", kPassword, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since all the cases share the fixture's directory.
        fs::remove(kProbeMark);
        AnsweringPrompt prompt(c.answer);
        LinuxLocalAuthentication auth(prompt, nullptr, settings(c.service, c.fallback));
        // Asserted first, so a case whose service cannot start PAM stops here instead of waiting
        // out a reply.
        ASSERT_TRUE(auth.canEvaluate(Policy::deviceOwner));
        Replies replies;
        auth.evaluate(Policy::deviceOwner, "Verify identity to reset your PLR PIN",
                      replies.callback());
        // first() waits, because the reply may come from another thread after evaluate has
        // returned.
        EXPECT_EQ(replies.first(), c.accepted);
        // A cancel ends the question before PAM starts, so no mark appears, while the
        // wrong-password, refused and visible-question cases all reach PAM.
        EXPECT_EQ(pamRan(), c.pamRuns);
        // Every case, cancel included, asks exactly once, and the reason reaches the prompt
        // unchanged.
        EXPECT_EQ(prompt.reasons,
                  std::vector<std::string>{"Verify identity to reset your PLR PIN"});
    }
}

TEST_F(PamAuthenticationTest, DeviceOwnerIsUnavailableOnlyWherePamCannotStart) {
    AnsweringPrompt prompt(kPassword);
    // No such service, and no "other" to fall to: pam_start fails.
    LinuxLocalAuthentication broken(prompt, nullptr, settings("pelorin-absent", "login-absent"));
    EXPECT_FALSE(broken.canEvaluate(Policy::deviceOwner));
    // With the own service missing, pamService names the fallback, even though that one cannot
    // start either.
    EXPECT_EQ(broken.pamService(), "login-absent");

    LinuxLocalAuthentication own(prompt, nullptr, settings("plr-test", "login-absent"));
    EXPECT_TRUE(own.canEvaluate(Policy::deviceOwner));
    EXPECT_EQ(own.pamService(), "plr-test");
    EXPECT_FALSE(pamRan()) << "asking whether PAM is usable must not check a password";
}

TEST_F(PamAuthenticationTest, CheckRunsOffTheCallersThreadAndDestructionWaitsForIt) {
    AnsweringPrompt prompt(kPassword);
    Replies replies;
    // plr-slow's check needs at least a second, so nothing has replied by the time evaluate
    // returns.
    auto auth = std::make_unique<LinuxLocalAuthentication>(prompt, nullptr, settings("plr-slow"));
    auth->evaluate(Policy::deviceOwner, "reset", replies.callback());
    EXPECT_TRUE(replies.all().empty()) << "evaluate returned only after PAM's one-second step";
    ASSERT_TRUE(waitForPam());

    // Destroying the object while PAM is mid-check; the reply is read right after, so the
    // destructor must wait for the check to finish.
    auth.reset(); // mid-check
    EXPECT_EQ(replies.all(), std::vector<bool>{true}) << "the check finished, replied once";
    // The reply arrived on the worker that ran PAM, not on the test's thread.
    EXPECT_NE(replies.firstThread(), std::this_thread::get_id());
}

TEST_F(PamAuthenticationTest, AnswerAfterDestructionRepliesFalseOnceWithoutPam) {
    HeldPrompt prompt;
    Replies replies;
    {
        LinuxLocalAuthentication auth(prompt, nullptr, settings("plr-test"));
        // The answer callback stays in HeldPrompt after this block, so it outlives the
        // authenticator that asked.
        auth.evaluate(Policy::deviceOwner, "reset", replies.callback());
    }
    ASSERT_TRUE(prompt.held);
    // Two late answers: the test expects a single false reply between them, and PAM never runs.
    prompt.held(std::string(kPassword));
    prompt.held(std::string(kPassword));
    EXPECT_EQ(replies.all(), std::vector<bool>{false});
    EXPECT_FALSE(pamRan());
}

TEST_F(PamAuthenticationTest, OneQuestionGetsOneReply) {
    HeldPrompt prompt;
    Replies replies;
    LinuxLocalAuthentication auth(prompt, nullptr, settings("plr-test"));

    auth.evaluate(Policy::deviceOwner, "reset", replies.callback());
    // Moved out so the next evaluate can store a fresh callback in held while this one can still
    // be called.
    auto answer = std::move(prompt.held);
    // The wrong password goes to PAM and yields false; the right one sent after it is ignored.
    answer(std::string("wrong"));
    answer(std::string(kPassword)); // a second answer is not a second try
    EXPECT_EQ(replies.first(), false);

    // A dialog that goes away without answering still ends the question.
    auth.evaluate(Policy::deviceOwner, "reset", replies.callback());
    // Assigning nullptr destroys the stored callback without answering; all() is read straight
    // away, so its false reply must already be there.
    prompt.held = nullptr;
    EXPECT_EQ(replies.all(), (std::vector<bool>{false, false}));
}

class FakeReader : public FingerprintReader {
public:
    explicit FakeReader(bool enrolled, std::optional<bool> outcome)
        : enrolled_(enrolled), outcome_(outcome) {}
    // canEvaluate for biometrics follows this answer, as the no-finger-enrolled case expects.
    bool canVerify() override { return enrolled_; }
    // Without an outcome the reader drops the callback, as a reader torn down mid-scan would.
    void verify(Result result) override {
        ++verifies;
        if (outcome_)
            result(*outcome_);
    }
    int verifies = 0;

private:
    bool enrolled_;
    std::optional<bool> outcome_;
};

TEST_F(PamAuthenticationTest, BiometricsBelongToTheFingerprintReader) {
    struct Case {
        const char* name;
        // An optional so the no-reader case can pass nullptr; the readers live in the vector,
        // which is not resized inside the loop, so the pointer stays valid.
        std::optional<FakeReader> reader;
        bool available;
        bool replied;
    };
    std::vector<Case> cases;
    cases.push_back({"no reader", std::nullopt, false, false});
    cases.push_back({"no finger enrolled", FakeReader(false, false), false, false});
    cases.push_back({"finger matches", FakeReader(true, true), true, true});
    cases.push_back({"finger does not match", FakeReader(true, false), true, false});
    // A dropped scan still has to end in exactly one false reply.
    cases.push_back({"reader drops the scan", FakeReader(true, std::nullopt), true, false});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringPrompt prompt(kPassword);
        // This prompt would give the right password if asked, so its empty reasons show biometrics
        // never reach the password path.
        LinuxLocalAuthentication auth(prompt, c.reader ? &*c.reader : nullptr,
                                      settings("plr-test"));
        EXPECT_EQ(auth.canEvaluate(Policy::biometrics), c.available);
        Replies replies;
        auth.evaluate(Policy::biometrics, "Unlock PLR Wallet", replies.callback());
        // all() is read without waiting, so a biometric reply is expected before evaluate returns;
        // an unavailable reader still gets one false reply.
        EXPECT_EQ(replies.all(), std::vector<bool>{c.replied});
        EXPECT_TRUE(prompt.reasons.empty()) << "biometrics never fall back to the password";
    }
    // Checked once after all cases: the probe mark never appeared, so no biometric case started
    // PAM.
    EXPECT_FALSE(pamRan());
}

} // namespace
} // namespace plr::testing
