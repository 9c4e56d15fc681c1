/*
 * Builds the app on a real WalletCore whose RPC endpoint is a local TestHttpsServer, and answers
 * node calls from figures the test sets. The server's default handler reads the JSON-RPC method
 * from each request body and builds an answer from those figures. A mutex guards the figures
 * against the setters. The constructor points the profile's proxy host and port at the server,
 * hands the core to PelorinApp while keeping a raw pointer to it, and installs AppServices built
 * from that core. fetch() starts a store request and then drives the virtual scheduler until no
 * request is still in flight.
 */
#pragma once

#include "access/local_authentication.h"
#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "platform/virtual_scheduler.h"
#include "state/wallet_core.h"
#include "state/wallet_state.h"
#include "support/net_helpers.h"
#include "support/test_https_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <sstream>

namespace plr::testing {

// The app over a real wallet core whose node is a small local HTTPS server: the figures it
// answers are set by the test, and any method can be made to fail. Virtual time.
class WalletNodeTest : public ::testing::Test {
protected:
    WalletNodeTest() {
        server.setDefaultHandler([this](const RecordedRequest& request) {
            // Parsing does not throw on a malformed body; it gives a value that is not an object.
            // That leaves the method empty, so the answer falls through to the 500 "Method not
            // found" branch.
            const auto body = nlohmann::json::parse(request.body, nullptr, false);
            const std::string method = body.is_object() ? body.value("method", "") : "";
            std::lock_guard lock(mutex_);
            // The failing switch is checked before the method is looked at, so every call gets the
            // same 500 with JSON-RPC error -28, unknown methods included.
            if (failing_)
                return TestResponse{
                    500, R"({"result":null,"error":{"code":-28,"message":"Node is warming up"}})"};
            nlohmann::json result;
            if (method == "getwalletinfo")
                result = {{"balance", balance_}, {"unconfirmed_balance", pending_}};
            else if (method == "listtransactions")
                result = transactions_;
            else if (method == "getnetworkinfo")
                result = {
                    {"version", 210201}, {"subversion", "/test/"}, {"connections", connections_}};
            else if (method == "getblockchaininfo")
                result = {{"chain", "regtest"},
                          {"blocks", 120},
                          {"headers", 120},
                          {"bestblockhash", "00"},
                          {"verificationprogress", 1}};
            else
                return TestResponse{
                    500, R"({"result":null,"error":{"code":-32601,"message":"Method not found"}})"};
            // A success wraps the result in a JSON-RPC envelope with a null error and id 1, sent
            // with status 200.
            return TestResponse{
                200, nlohmann::json{{"result", result}, {"error", nullptr}, {"id", 1}}.dump()};
        });
        LoadedProfile loaded;
        loaded.profile.dir = dir_.path();
        // Only the proxy host and port are replaced, so every other setting comes from the shared
        // config.
        loaded.config = sharedWalletConfig();
        loaded.config.proxyHost = server.host();
        loaded.config.proxyPort = server.port();
        // The unique_ptr moves into the app, so `core` stays valid only while `app` holds it.
        auto owned = std::make_unique<WalletCore>(loaded, scheduler, log_);
        core = owned.get();
        app = std::make_unique<PelorinApp>(std::move(owned));
        // services_ owns the AppServices, and the fixture keeps it alive for as long as it stays
        // installed.
        services_ = std::make_unique<AppServices>(AppServices{
            scheduler, core->defaults(), core->keychain(), &core->tokens(), core, &localAuth_});
        AppServices::install(services_.get());
    }
    ~WalletNodeTest() override {
        // Uninstalling first means nothing reaches services that point into the core while the app
        // is being torn down.
        AppServices::install(nullptr);
        // Resetting here ends the core before log_, dir_ and localAuth_ are destroyed. Those
        // members are declared after `app`, so they would otherwise go first.
        app.reset();
    }

    WalletState& state() { return core->wallet(); }
    WalletModel* wallet() { return app->wallet(); }

    // The node's list, oldest first, as "listtransactions" gives it.
    void setTransactions(nlohmann::json oldestFirst) {
        std::lock_guard lock(mutex_);
        transactions_ = std::move(oldestFirst);
    }
    void setBalance(double balance, double pending = 0) {
        std::lock_guard lock(mutex_);
        balance_ = balance;
        pending_ = pending;
    }
    void setConnections(int connections) {
        std::lock_guard lock(mutex_);
        connections_ = connections;
    }
    void setFailing(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    // Runs `fetch` on the store and waits until every answer is applied.
    template <class Fetch> void fetch(Fetch&& fetch) {
        fetch(state());
        // If runUntil reports false, ASSERT_TRUE fails the test and returns from fetch.
        ASSERT_TRUE(scheduler.runUntil([&] { return state().requestsInFlight() == 0; }));
    }

    // Builds one listtransactions entry. The "address" key is present only when an address is
    // given, so entries without it can be tested.
    static nlohmann::json entry(const std::string& txid, const std::string& category, double amount,
                                int confirmations, int64_t time,
                                std::optional<std::string> address = std::nullopt) {
        nlohmann::json tx = {{"txid", txid},
                             {"category", category},
                             {"amount", amount},
                             {"confirmations", confirmations},
                             {"time", time}};
        if (address)
            tx["address"] = *address;
        return tx;
    }

    TestHttpsServer server;
    VirtualScheduler scheduler;
    WalletCore* core = nullptr;
    std::unique_ptr<PelorinApp> app;

private:
    std::mutex mutex_;
    double balance_ = 0;
    double pending_ = 0;
    int connections_ = 0;
    bool failing_ = false;
    // Starts as an empty array, so listtransactions answers [] before any call to setTransactions.
    nlohmann::json transactions_ = nlohmann::json::array();
    TempDir dir_;
    std::ostringstream log_;
    NoLocalAuthentication localAuth_;
    std::unique_ptr<AppServices> services_;
};

} // namespace plr::testing
