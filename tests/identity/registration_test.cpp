/*
 * Tests DeviceTokenManager::registerDevice against a local HTTPS server: the request it posts, the
 * log lines and keychain writes for each kind of answer, and its behaviour on transport errors, a
 * bad URL, a changed server key, shutdown, a manager destroyed mid-flight and overlapping calls.
 * Each manager starts with a fixed device id so the first log line and the app hash are known. The
 * result arrives through a callback, which may run on another thread, so tests wait for it.
 */
#include "identity/device_token_manager.h"
#include "platform/digest.h"
#include "support/capture.h"
#include "support/net_helpers.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace plr::testing {
namespace {

constexpr const char* kService = DeviceTokenManager::keychainService;
// The log shows only the first eight characters of the device id.
const std::string kCalledLine = "[PLR] register() called, deviceId=E621E1F8";

// Splits a log into lines without their newlines so whole logs compare as vectors.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class RegistrationTest : public ::testing::Test {
protected:
    TestHttpsServer server;
    TempProfile profile;
    ServerKeyPins pins{profile.keychain(), ""};
    // Points the manager at the local server's port.
    Config config = configFor(server.port());
    std::ostringstream log;
    std::shared_ptr<DeviceTokenManager> manager;

    // The id is stored before the manager is built, so the manager reads it instead of generating
    // a random one.
    void SetUp() override {
        profile.keychain().save(kService, DeviceTokenManager::deviceIdKey,
                                "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        manager = std::make_shared<DeviceTokenManager>(profile.keychain(), config, pins, log);
    }

    // After the callback has run, the extra 20 ms lets a second, wrong call arrive before the
    // count is checked.
    bool registerAndWait() {
        Capture<bool> done;
        manager->registerDevice(done.callback());
        EXPECT_TRUE(done.wait());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(done.calls(), 1);
        return done.value();
    }
    std::optional<std::string> item(const char* key) {
        return profile.keychain().load(kService, key);
    }
};

TEST_F(RegistrationTest, PostsDeviceIdAndAppHashWithTwoHeaders) {
    server.respond("/api/register", 200, "{}");
    registerAndWait();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/register");
    // Only Content-Type and User-Agent are expected; the body holds the device id with the same
    // app hash the manager tests derive from this id.
    EXPECT_EQ(callerHeaders(requests[0]),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Content-Type", "application/json"}, {"User-Agent", "/PelorinCore:1.0.0/"}}));
    EXPECT_EQ(
        nlohmann::json::parse(requests[0].body),
        nlohmann::json::parse(
            R"({"device_id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
            R"("app_hash":"522b7ae5446ae17b3f15a1a97dccbe0a3a98ecc9073526e04a253dc5d0946cad"})"));
}

// The keychain values expected once an answer has been handled.
struct Stored {
    std::string user, password, wallet;
};

// One server answer: the status and body sent, the callback's result, the log lines after the
// "called" line, and what the keychain holds afterwards.
struct Case {
    const char* name;
    int status;
    std::string body;
    bool ok;
    std::vector<std::string> lines; // after the "called" line
    std::optional<Stored> stored;   // none: the built-in values stay
};

// Lets gtest name a failing case by its name instead of printing the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RegistrationAnswers : public RegistrationTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RegistrationAnswers, LogStoreAndReport) {
    const Case& c = GetParam();
    server.respond("/api/register", c.status, c.body);
    EXPECT_EQ(registerAndWait(), c.ok);

    std::vector<std::string> expected{kCalledLine};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(lines(log.str()), expected);

    // Without a Stored entry, the built-in values seeded from the config must be untouched.
    const Stored want =
        c.stored.value_or(Stored{"rpcnodes", "rpcnodes3047", "plr_7f3e91b04d5c2a68"});
    EXPECT_EQ(item(DeviceTokenManager::rpcUserKey), want.user);
    EXPECT_EQ(item(DeviceTokenManager::rpcPassKey), want.password);
    EXPECT_EQ(item(DeviceTokenManager::walletNameKey), want.wallet);
    // Registered is judged by the user alone here because every case that stores an empty user
    // still stores a non-empty password and wallet.
    EXPECT_EQ(manager->isRegistered(), !want.user.empty());
    // The built-in address belongs to the built-in wallet, never to a registered one.
    if (c.stored)
        EXPECT_FALSE(item(DeviceTokenManager::receiveAddrKey));
    else
        EXPECT_EQ(item(DeviceTokenManager::receiveAddrKey), config.receiveAddress);
    // Registration never writes a token.
    EXPECT_FALSE(item(DeviceTokenManager::tokenKey));
}

// kValidShown is how kValid appears in the log, with the password masked.
const std::string kValid =
    R"({"rpc_user":"dev1","rpc_password":"pw-9f","wallet_name":"wallet_dev1"})";
const std::string kValidShown =
    R"([PLR] register response: {"rpc_user":"dev1","rpc_password":"***","wallet_name":"wallet_dev1"})";
// 300 characters push the logged body past 200 characters, so the cut is exercised.
const std::string kLongMotd(300, 'm');

// The HTTP status does not decide the outcome: a 500 with a valid body is accepted. An empty
// wallet name, a number as password, a body that is not UTF-8 (logged as "?"), a number beyond
// double range and an HTML page are refused and keep the built-in values, while an empty user is
// accepted and stored. The log shows the masked body cut at 200 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationAnswers,
    ::testing::Values(
        Case{"valid",
             200,
             kValid,
             true,
             {kValidShown, "[PLR] registered ok wallet=wallet_dev1"},
             Stored{"dev1", "pw-9f", "wallet_dev1"}},
        Case{"http_error_with_valid_body",
             500,
             kValid,
             true,
             {kValidShown, "[PLR] registered ok wallet=wallet_dev1"},
             Stored{"dev1", "pw-9f", "wallet_dev1"}},
        Case{"empty_user_is_stored",
             200,
             R"({"rpc_user":"","rpc_password":"p","wallet_name":"w2"})",
             true,
             {R"([PLR] register response: {"rpc_user":"","rpc_password":"***","wallet_name":"w2"})",
              "[PLR] registered ok wallet=w2"},
             Stored{"", "p", "w2"}},
        Case{"empty_wallet_name",
             200,
             R"({"rpc_user":"u","rpc_password":"p","wallet_name":""})",
             false,
             {R"([PLR] register response: {"rpc_user":"u","rpc_password":"***","wallet_name":""})",
              "[PLR] register: failed to parse response"},
             std::nullopt},
        Case{"number_password",
             200,
             R"({"rpc_user":"u","rpc_password":1234,"wallet_name":"w"})",
             false,
             {R"([PLR] register response: {"rpc_user":"u","rpc_password":***,"wallet_name":"w"})",
              "[PLR] register: failed to parse response"},
             std::nullopt},
        Case{"not_utf8",
             200,
             "\xff\xfe{\"rpc_user\":1}",
             false,
             {"[PLR] register response: ?", "[PLR] register: failed to parse response"},
             std::nullopt},
        Case{
            "number_too_large_for_a_double",
            200,
            R"({"rpc_user":"u","rpc_password":"p","wallet_name":"w","quota":1e999})",
            false,
            {R"([PLR] register response: {"rpc_user":"u","rpc_password":"***","wallet_name":"w","quota":1e999})",
             "[PLR] register: failed to parse response"},
            std::nullopt},
        Case{"html_page",
             404,
             "<html>Not Found</html>",
             false,
             {"[PLR] register response: <html>Not Found</html>",
              "[PLR] register: failed to parse response"},
             std::nullopt},
        Case{"long_body_cut_at_200_characters",
             200,
             R"({"rpc_user":"u","rpc_password":"p","wallet_name":"w","motd":")" + kLongMotd +
                 R"("})",
             true,
             {("[PLR] register response: " +
               (R"({"rpc_user":"u","rpc_password":"***","wallet_name":"w","motd":")" + kLongMotd)
                   .substr(0, 200)),
              "[PLR] registered ok wallet=w"},
             Stored{"u", "p", "w"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, TransportErrorIsLoggedAndStoresNothing) {
    // closedPort gives a port with nothing listening, so the connection is refused; the manager is
    // rebuilt with the changed config.
    const int port = closedPort();
    config.proxyPort = port;
    manager = std::make_shared<DeviceTokenManager>(profile.keychain(), config, pins, log);
    EXPECT_FALSE(registerAndWait());
    EXPECT_EQ(lines(log.str()),
              (std::vector<std::string>{kCalledLine,
                                        "[PLR] register error: Could not connect to 127.0.0.1:" +
                                            std::to_string(port) + ": Connection refused"}));
}

TEST_F(RegistrationTest, BadRegisterUrlFailsAtOnce) {
    // A host with a space cannot form a URL, so the callback runs with false before registerDevice
    // returns, and only the "called" line is logged.
    config.proxyHost = "bad host";
    manager = std::make_shared<DeviceTokenManager>(profile.keychain(), config, pins, log);
    Capture<bool> done;
    manager->registerDevice(done.callback());
    ASSERT_EQ(done.calls(), 1);
    EXPECT_FALSE(done.value());
    EXPECT_EQ(lines(log.str()), std::vector<std::string>{kCalledLine});
}

TEST_F(RegistrationTest, RegistrationSessionIsPinnedToo) {
    // The first registration pins the server's key. After restartWithNewKey the pinned session
    // refuses the new key before any request is sent, so the server counts none.
    server.respond("/api/register", 200, kValid);
    ASSERT_TRUE(registerAndWait());
    server.restartWithNewKey();
    server.respond("/api/register", 200, kValid);
    server.clearRequests();
    // Clears the log so the second attempt's two lines are checked on their own.
    log.str("");
    EXPECT_FALSE(registerAndWait());
    EXPECT_EQ(server.requestCount(), 0u);
    const auto logged = lines(log.str());
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].rfind("[PLR] register error: The server's key has changed", 0), 0u)
        << logged[1];
}

TEST_F(RegistrationTest, ManagerGoneBeforeTheAnswerRunsAndStoresNothing) {
    std::atomic<bool> answered{false};
    // The handler sleeps 300 ms so the manager can be destroyed while the request is in flight.
    server.handle("/api/register", [&](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        answered = true;
        return TestResponse{200, kValid};
    });
    Capture<bool> done;
    manager->registerDevice(done.callback());
    ASSERT_TRUE(eventually([&] { return server.requestCount() == 1; }));
    // Once the fixture's pointer is reset, the answer that arrives later must not call back, log
    // or replace the built-in wallet name.
    manager.reset();
    ASSERT_TRUE(eventually([&] { return answered.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // past the answer's delivery
    EXPECT_EQ(done.calls(), 0);
    EXPECT_EQ(lines(log.str()), std::vector<std::string>{kCalledLine});
    EXPECT_EQ(item(DeviceTokenManager::walletNameKey), "plr_7f3e91b04d5c2a68");
}

TEST_F(RegistrationTest, AfterShutdownARegistrationFailsAtOnce) {
    server.respond("/api/register", 200, kValid);
    // After shutdown, registerDevice fails before returning and no request reaches the server.
    manager->shutdown();
    Capture<bool> done;
    manager->registerDevice(done.callback());
    ASSERT_EQ(done.calls(), 1);
    EXPECT_FALSE(done.value());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RegistrationTest, OverlappingRegistrationsShareOneExchange) {
    // The 100 ms delay keeps the first exchange open while the second call arrives; both callbacks
    // get the one result.
    server.handle("/api/register", [](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return TestResponse{200, kValid};
    });
    Capture<bool> first, second;
    manager->registerDevice(first.callback());
    manager->registerDevice(second.callback());
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    // The extra wait lets a duplicate callback show up in calls().
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(first.calls(), 1);
    EXPECT_EQ(second.calls(), 1);
    EXPECT_TRUE(first.value());
    EXPECT_TRUE(second.value());
    EXPECT_EQ(server.requestCount(), 1u);

    // Once it is over, the next call sends again.
    EXPECT_TRUE(registerAndWait());
    EXPECT_EQ(server.requestCount(), 2u);
}

// A device's pair is its proof when it registers again; the shared pair proves nothing.
TEST_F(RegistrationTest, ARegisteredDeviceShowsItsCurrentPairAndOnlyThatOne) {
    // The first registration goes out with the built-in pair held, which is never sent. The dev1
    // pair it stores is then sent as Basic authorization on the next registration.
    server.respond("/api/register", 200, kValid);
    ASSERT_TRUE(registerAndWait()); // holding the shared pair: nothing to show
    EXPECT_FALSE(server.requests().at(0).hasHeader("Authorization"));
    ASSERT_TRUE(registerAndWait()); // now holding dev1's pair
    EXPECT_EQ(server.requests().at(1).header("Authorization"),
              "Basic " + base64Encode("dev1:pw-9f"));
}

// Where the keychain cannot keep an identifier there is none to send: a shared stand-in would
// make every such device the same device to the proxy.
TEST(RegistrationWithoutDeviceId, FailsWithAClearLineAndSendsNothing) {
    TestHttpsServer server;
    TempProfile profile;
    sqlite3* db = nullptr;
    // A trigger aborts any insert of the device-id item, as a full disk would, so the manager
    // cannot store an identifier.
    ASSERT_EQ(sqlite3_open(profile.dbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER full_disk BEFORE INSERT ON keychain WHEN "
                           "CAST(NEW.key AS TEXT) = 'plr_device_id' "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ServerKeyPins pins{profile.keychain(), ""};
    std::ostringstream log;
    auto manager = std::make_shared<DeviceTokenManager>(profile.keychain(),
                                                        configFor(server.port()), pins, log);
    // The id is then empty: registration fails with its own log line and sends nothing, and
    // generateAndStoreToken writes no token.
    EXPECT_EQ(manager->deviceId(), "");
    Capture<bool> done;
    manager->registerDevice(done.callback());
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(done.value());
    EXPECT_EQ(lines(log.str()),
              (std::vector<std::string>{
                  "[PLR] register() called, deviceId=",
                  "[PLR] register: no device identifier (the keychain could not store one)"}));
    EXPECT_EQ(server.requestCount(), 0u);
    manager->generateAndStoreToken();
    EXPECT_FALSE(
        profile.keychain().load(DeviceTokenManager::keychainService, DeviceTokenManager::tokenKey));
}

} // namespace
} // namespace plr::testing
