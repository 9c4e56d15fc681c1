/*
 * Tracks which device wallets are loaded on the node and loads or unloads them to stay near a cap.
 * NodeWalletLoader turns listing, loading and unloading into node RPC calls. WalletResidency keeps
 * an entry per wallet with state, lease count and last use, plus an LRU list ordered oldest first,
 * all under mutex_. Changes follow one pattern: pick and mark wallets under the lock, make node
 * calls unlocked, then relock to record the outcome and wake waiters on changed_. Permanent
 * wallets skip all of this bookkeeping.
 */
#include "wallet_residency.h"

#include "node_client.h"

#include <algorithm>

namespace plr::proxy {
namespace {

constexpr int kWalletNotFound = -18; // also "not loaded", for unloadwallet

} // namespace

std::vector<std::string> NodeWalletLoader::loadedWallets() {
    std::vector<std::string> out;
    // An answer that is not an array yields an empty list, and entries that are not strings are
    // skipped.
    if (const auto list = node_.call("/", "listwallets"); list.is_array())
        for (const auto& name : list)
            if (name.is_string())
                out.push_back(name.get<std::string>());
    return out;
}

void NodeWalletLoader::load(const std::string& wallet) {
    // Never on the node's start-up list: a restarted node would load every device's wallet.
    try {
        node_.call("/", "loadwallet", {wallet, false});
    } catch (const NodeError& e) {
        // Transport and other non-RPC failures are rethrown unchanged.
        if (e.kind != NodeError::Kind::Rpc)
            throw;
        if (e.code == kWalletNotFound) {
            // The node lost the wallet's files: give the device an empty wallet of the same
            // name rather than an account that can never work.
            node_.call("/", "createwallet", {wallet, false, false, "", false, false, false});
            return;
        }
        // Loaded meanwhile by someone else (the node calls that a duplicate) is fine.
        const auto loaded = loadedWallets();
        if (std::find(loaded.begin(), loaded.end(), wallet) == loaded.end())
            throw;
    }
}

void NodeWalletLoader::unload(const std::string& wallet) {
    node_.call("/", "unloadwallet", {wallet, false});
}

WalletResidency::WalletResidency(WalletLoader& loader, size_t maxLoaded,
                                 std::chrono::seconds idleTime, Warn warn,
                                 std::function<Clock::time_point()> now)
    : loader_(loader), maxLoaded_(std::max<size_t>(maxLoaded, 1)), idleTime_(idleTime),
      warn_(std::move(warn)), now_(std::move(now)) {}

WalletResidency::~WalletResidency() {
    {
        // stopping_ is set under sweeperMutex_, so the sweeper's wait predicate cannot miss it
        // between checking and sleeping.
        std::lock_guard lock(sweeperMutex_);
        stopping_ = true;
    }
    sweeperWake_.notify_all();
    if (sweeper_.joinable())
        sweeper_.join();
}

// The source's owner is set to null, so only one of the two objects releases the wallet.
WalletResidency::Lease::Lease(Lease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), wallet_(std::move(other.wallet_)) {}

WalletResidency::Lease& WalletResidency::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // Assigning over a live lease first releases the wallet it held.
        if (owner_)
            owner_->release(wallet_);
        owner_ = std::exchange(other.owner_, nullptr);
        wallet_ = std::move(other.wallet_);
    }
    return *this;
}

WalletResidency::Lease::~Lease() {
    if (owner_)
        owner_->release(wallet_);
}

void WalletResidency::touch(Entry& entry, const std::string&) {
    entry.lastUsed = now_();
    // splice moves the list node without invalidating iterators, so entry.order stays valid and
    // the most recent use sits at the back.
    lru_.splice(lru_.end(), lru_, entry.order);
}

WalletResidency::Lease
WalletResidency::acquire(const std::string& wallet,
                         const std::function<void(const std::string&)>& bringUp) {
    std::unique_lock lock(mutex_);
    // A permanent wallet gets an empty lease, which is neither counted nor released.
    if (permanent_.count(wallet))
        return Lease{};
    // The lookup is repeated after each wait, because while the lock was free the entry may have
    // been erased or changed state.
    for (;;) {
        const auto it = entries_.find(wallet);
        if (it == entries_.end())
            break;
        if (it->second.state == State::loaded) {
            ++it->second.leases;
            touch(it->second, wallet);
            return Lease(this, wallet);
        }
        changed_.wait(lock); // another request is loading or unloading it
    }
    // The new entry is loading and holds one lease, so other acquirers wait on it and pickVictims
    // never picks it.
    Entry& entry = entries_[wallet];
    entry.state = State::loading;
    entry.leases = 1;
    entry.lastUsed = now_();
    entry.order = lru_.insert(lru_.end(), wallet);
    // The new wallet is already counted, so with a cap of 2 and two idle loaded wallets, the older
    // one is picked to make room.
    const auto victims = pickVictims(lock, std::nullopt);
    lock.unlock();
    unloadAll(victims);
    try {
        if (bringUp)
            bringUp(wallet);
        else
            loader_.load(wallet);
    } catch (...) {
        // A failed load removes the entry and wakes waiters, so a waiting acquire finds no entry
        // and tries the load itself.
        lock.lock();
        if (const auto it = entries_.find(wallet); it != entries_.end()) {
            lru_.erase(it->second.order);
            entries_.erase(it);
        }
        changed_.notify_all();
        throw;
    }
    lock.lock();
    // The entry is still present: while loading and leased it cannot be picked, and waiters only
    // read it.
    entries_[wallet].state = State::loaded;
    changed_.notify_all();
    return Lease(this, wallet);
}

std::optional<WalletResidency::Lease> WalletResidency::tryAcquire(const std::string& wallet) {
    std::lock_guard lock(mutex_);
    if (permanent_.count(wallet))
        return Lease{};
    const auto it = entries_.find(wallet);
    // A wallet that is loading or unloading gives nullopt at once instead of waiting.
    if (it == entries_.end() || it->second.state != State::loaded)
        return std::nullopt;
    ++it->second.leases;
    touch(it->second, wallet);
    return Lease(this, wallet);
}

void WalletResidency::release(const std::string& wallet) {
    std::unique_lock lock(mutex_);
    const auto it = entries_.find(wallet);
    if (it == entries_.end())
        return;
    // The guard keeps the count from wrapping below zero on an extra release.
    if (it->second.leases > 0)
        --it->second.leases;
    // A release counts as use, so idle time is measured from the last release.
    touch(it->second, wallet);
    const auto victims = pickVictims(lock, std::nullopt);
    lock.unlock();
    unloadAll(victims);
}

std::vector<std::string> WalletResidency::pickVictims(std::unique_lock<std::mutex>&,
                                                      std::optional<Clock::time_point> idleBefore) {
    // Loading entries count towards the cap; unloading ones do not.
    size_t counted = 0;
    for (const auto& [name, entry] : entries_)
        if (entry.state != State::unloading)
            ++counted;
    std::vector<std::string> victims;
    for (const auto& name : lru_) {
        Entry& entry = entries_.at(name);
        if (entry.state != State::loaded || entry.leases > 0)
            continue;
        // With a cap of 2, counted at 4 and three idle loaded wallets, the two oldest are picked
        // (4→3→2); the third stays unless it is idle past idleBefore.
        const bool over = counted > maxLoaded_;
        const bool idle = idleBefore && entry.lastUsed <= *idleBefore;
        if (!over && !idle)
            continue;
        entry.state = State::unloading;
        victims.push_back(name);
        --counted;
    }
    return victims;
}

void WalletResidency::unloadAll(const std::vector<std::string>& victims) {
    for (const auto& wallet : victims) {
        bool gone = true;
        try {
            loader_.unload(wallet);
        } catch (const NodeError& e) {
            // A "not found" answer means the wallet is already gone; any other NodeError is warned
            // about and the wallet is kept.
            gone = e.kind == NodeError::Kind::Rpc && e.code == kWalletNotFound;
            if (!gone && warn_)
                warn_("cannot unload wallet " + wallet + ": " + e.what());
        }
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(wallet);
        if (it == entries_.end())
            continue;
        if (gone) {
            lru_.erase(it->second.order);
            entries_.erase(it);
        } else {
            it->second.state = State::loaded; // still there: counted, tried again later
        }
        changed_.notify_all();
    }
}

void WalletResidency::reload(const std::string& wallet) {
    // Only the node is called; the entry's bookkeeping stays as it is.
    loader_.load(wallet);
}

void WalletResidency::keepLoaded(const std::string& wallet) {
    {
        std::lock_guard lock(mutex_);
        // The wallet is marked before loading, so a concurrent acquire already returns an empty
        // lease for it.
        permanent_.insert(wallet);
    }
    const auto loaded = loader_.loadedWallets();
    if (std::find(loaded.begin(), loaded.end(), wallet) == loaded.end())
        loader_.load(wallet);
}

void WalletResidency::adopt(const std::set<std::string>& deviceWallets) {
    const auto onNode = loader_.loadedWallets();
    std::unique_lock lock(mutex_);
    for (const auto& wallet : onNode) {
        // Skips wallets that belong to no device, permanent ones and ones already tracked; adopted
        // entries hold no lease and start their idle time now.
        if (!deviceWallets.count(wallet) || permanent_.count(wallet) || entries_.count(wallet))
            continue;
        Entry& entry = entries_[wallet];
        entry.state = State::loaded;
        entry.lastUsed = now_();
        entry.order = lru_.insert(lru_.end(), wallet);
    }
    const auto victims = pickVictims(lock, std::nullopt);
    lock.unlock();
    unloadAll(victims);
}

void WalletResidency::sweepIdle() {
    std::unique_lock lock(mutex_);
    // With an idle time of 600 s, a wallet last used 600 s ago or earlier is unloaded even when
    // the count is under the cap.
    const auto victims = pickVictims(lock, now_() - idleTime_);
    lock.unlock();
    unloadAll(victims);
}

void WalletResidency::startSweeper(std::chrono::milliseconds period) {
    sweeper_ = std::thread([this, period] {
        std::unique_lock lock(sweeperMutex_);
        // The predicate returns true only once stopping_ is set; a timeout returns false and runs
        // a sweep. The sweep runs with sweeperMutex_ free, so the destructor can set stopping_
        // meanwhile, and the flag is seen at the next wait.
        while (!sweeperWake_.wait_for(lock, period, [this] { return stopping_; })) {
            lock.unlock();
            sweepIdle();
            lock.lock();
        }
    });
}

size_t WalletResidency::loadedCount() const {
    std::lock_guard lock(mutex_);
    size_t counted = 0;
    for (const auto& [name, entry] : entries_)
        if (entry.state != State::unloading)
            ++counted;
    return counted;
}

std::vector<std::string> WalletResidency::loaded() const {
    std::lock_guard lock(mutex_);
    // Oldest first, and unlike loadedCount it also lists wallets being unloaded.
    return {lru_.begin(), lru_.end()};
}

} // namespace plr::proxy
