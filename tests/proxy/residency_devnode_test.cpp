// Many registered devices on one real node: wallets are loaded on demand, never more than the
// configured number at once, and the node's memory stops growing once that number is reached.
#include "devnode_fixture.h"
#include "platform/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>

namespace plr::proxy::testing {
namespace {

using json = nlohmann::json;

long rssKilobytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST(WalletResidency, TwoHundredDevicesAreAllAnsweredWithAtMostTheCapLoaded) {
    const Devnode& devnode = Devnode::get();
    const size_t cap = devnode.proxyConfig.at("wallets_loaded_max").get<size_t>();
    const std::string shared = devnode.config.walletName;
    int nodePid = 0;
    std::ifstream(devnode.dir + "/pids/node.pid") >> nodePid;
    ASSERT_GT(rssKilobytes(nodePid), 0);

    // Device wallets the node holds now: every "plr_" wallet but the shared one.
    auto loadedDeviceWallets = [&] {
        size_t count = 0;
        for (const auto& name : devnode.nodeResult("/", "listwallets"))
            count += name.get<std::string>().rfind("plr_", 0) == 0 && name != shared;
        return count;
    };

    const std::string run = std::to_string(std::random_device{}());
    auto client = devnode.proxyClient();
    client->set_read_timeout(std::chrono::seconds(30));
    std::vector<json> devices;
    std::vector<long> rssTrace; // MB, every 25 requests
    long rssAtCap = 0;
    size_t mostLoaded = 0;
    for (int i = 0; i < 200; ++i) {
        const json request = {{"device_id", "residency-" + run + "-" + std::to_string(i)},
                              {"app_hash", std::string(64, 'e')}};
        const auto res = client->Post("/api/register", request.dump(), "application/json");
        ASSERT_TRUE(res) << "registration " << i;
        ASSERT_EQ(res->status, 200) << res->body;
        devices.push_back(json::parse(res->body));
        mostLoaded = std::max(mostLoaded, loadedDeviceWallets());
        if (devices.size() == cap)
            rssAtCap = rssKilobytes(nodePid);
        if (devices.size() % 25 == 0)
            rssTrace.push_back(rssKilobytes(nodePid) / 1024);
    }
    const long rssAfterRegistrations = rssKilobytes(nodePid);
    EXPECT_LT(rssAfterRegistrations - rssAtCap, 32 * 1024);

    // Two passes over every device: each call finds its wallet unloaded (the cap is far below
    // 200), so each one loads a wallet and unloads another.
    size_t answered = 0;
    std::vector<long> rssAfterPass;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < devices.size(); ++i) {
            const json& device = devices[i];
            const std::string pair = device["rpc_user"].get<std::string>() + ":" +
                                     device["rpc_password"].get<std::string>();
            const auto res =
                client->Post("/wallet/" + device["wallet_name"].get<std::string>() + "/",
                             httplib::Headers{{"Authorization", "Basic " + base64Encode(pair)}},
                             R"({"jsonrpc":"1.0","id":1,"method":"getwalletinfo","params":[]})",
                             "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200) << res->body;
            answered += res->status == 200 && json::parse(res->body)["result"].is_object();
            mostLoaded = std::max(mostLoaded, loadedDeviceWallets());
            if ((i + 1) % 25 == 0)
                rssTrace.push_back(rssKilobytes(nodePid) / 1024);
        }
        rssAfterPass.push_back(rssKilobytes(nodePid));
    }

    std::cout << "wallets: cap " << cap << ", most loaded " << mostLoaded << ", calls answered "
              << answered << "/400; node RSS (MB): at the cap " << rssAtCap / 1024
              << ", after 200 registrations " << rssAfterRegistrations / 1024
              << ", after the first pass of calls " << rssAfterPass[0] / 1024
              << ", after the second " << rssAfterPass[1] / 1024 << "\nRSS every 25 requests:";
    for (long mb : rssTrace)
        std::cout << " " << mb;
    std::cout << "\n";
    EXPECT_EQ(answered, 400u);
    EXPECT_LE(mostLoaded, cap);
    // Kept loaded, each wallet held about 3.5 MB (150 made the node 631 MB); unloaded, the node
    // stays where it was at the cap. (With glibc's default of one malloc arena per thread the
    // node's RSS crept up by about 0.25 MB per load as the arenas fragmented; the devnode runs
    // it with one arena, as a node serving many wallets should.)
    EXPECT_LT(rssAfterPass[1] - rssAtCap, 32 * 1024);
    EXPECT_LT(rssAfterPass[1] - rssAfterPass[0], 16 * 1024);
}

} // namespace
} // namespace plr::proxy::testing
