#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace plr::proxy {

class NodeClient;

// The node side of wallet residency. Calls throw NodeError.
class WalletLoader {
public:
    virtual ~WalletLoader() = default;
    virtual std::vector<std::string> loadedWallets() = 0;
    virtual void load(const std::string& wallet) = 0;
    virtual void unload(const std::string& wallet) = 0;
};

// The loader for a real node: loads without adding to the node's start-up list, and gives a
// device whose wallet files were lost an empty wallet of the same name.
class NodeWalletLoader : public WalletLoader {
public:
    explicit NodeWalletLoader(NodeClient& node) : node_(node) {}
    std::vector<std::string> loadedWallets() override;
    void load(const std::string& wallet) override;
    void unload(const std::string& wallet) override;

private:
    NodeClient& node_;
};

// Keeps at most `maxLoaded` device wallets loaded on the node: a wallet is loaded when a request
// needs it, the least recently used idle one is unloaded to make room, and one unused for
// `idleTime` is unloaded by sweepIdle(). A wallet in use (held by a Lease) is never unloaded;
// when every loaded wallet is in use the count may pass the cap until one is released.
// Safe from any thread; node calls run outside the lock, so loads of different wallets overlap.
class WalletResidency {
public:
    using Clock = std::chrono::steady_clock;
    using Warn = std::function<void(const std::string&)>;

    WalletResidency(WalletLoader& loader, size_t maxLoaded, std::chrono::seconds idleTime,
                    Warn warn = {}, std::function<Clock::time_point()> now = Clock::now);
    ~WalletResidency(); // stops the sweeper
    WalletResidency(const WalletResidency&) = delete;
    WalletResidency& operator=(const WalletResidency&) = delete;

    // Marks a wallet in use until destroyed.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();

    private:
        friend class WalletResidency;
        Lease(WalletResidency* owner, std::string wallet)
            : owner_(owner), wallet_(std::move(wallet)) {}
        WalletResidency* owner_ = nullptr;
        std::string wallet_;
    };

    // Loads the wallet unless it is loaded (with `bringUp` when given, e.g. to create it) and
    // holds it. Throws NodeError when it cannot be loaded.
    Lease acquire(const std::string& wallet,
                  const std::function<void(const std::string&)>& bringUp = {});

    // Holds the wallet only when that needs no node call: it is loaded (or kept loaded) and not
    // on its way out. Nullopt otherwise, and nothing changed.
    std::optional<Lease> tryAcquire(const std::string& wallet);

    // Loads again a wallet the caller holds that the node says is not loaded (the node restarted,
    // or someone unloaded it). Throws NodeError.
    void reload(const std::string& wallet);

    // A wallet that stays loaded and outside the count (the shared wallet); loads it now.
    void keepLoaded(const std::string& wallet);
    // At start: counts those of `deviceWallets` that the node already has loaded, then unloads
    // down to the cap.
    void adopt(const std::set<std::string>& deviceWallets);

    // Unloads every device wallet unused for the idle time.
    void sweepIdle();
    // Runs sweepIdle() every `period` on a thread of its own until destruction.
    void startSweeper(std::chrono::milliseconds period);

    size_t loadedCount() const; // device wallets loaded or being loaded
    std::vector<std::string> loaded() const;

private:
    enum class State { loading, loaded, unloading };
    struct Entry {
        State state = State::loading;
        size_t leases = 0;
        Clock::time_point lastUsed;
        std::list<std::string>::iterator order; // position in lru_, oldest first
    };

    void release(const std::string& wallet);
    // Picks idle victims while over the cap (or all idle past `idleBefore`) and marks them
    // unloading; the caller unloads them outside the lock.
    std::vector<std::string> pickVictims(std::unique_lock<std::mutex>& lock,
                                         std::optional<Clock::time_point> idleBefore);
    void unloadAll(const std::vector<std::string>& victims);
    void touch(Entry& entry, const std::string& wallet);

    WalletLoader& loader_;
    const size_t maxLoaded_;
    const std::chrono::seconds idleTime_;
    Warn warn_;
    std::function<Clock::time_point()> now_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> lru_;
    std::set<std::string> permanent_;

    std::mutex sweeperMutex_;
    std::condition_variable sweeperWake_;
    bool stopping_ = false;
    std::thread sweeper_;
};

} // namespace plr::proxy
