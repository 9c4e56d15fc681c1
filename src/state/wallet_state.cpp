/*
 * Keeps the wallet figures the screens show and refreshes them from the node and the price file.
 * Every write to a published field goes through assign(), which tells willChange observers, stores
 * the value, then tells didChange observers. Answers arrive off the main queue and are posted back
 * through onMain(), postToMain() or the price session's own post. Each of these holds the store
 * weakly and counts in inFlight_ until applied. startRefreshing() registers an unregistered device
 * first, retrying on a timer, then runs refresh() at once and on a repeating timer until
 * stopRefreshing().
 */
#include "state/wallet_state.h"

#include "state/amount_text.h"
#include "state/price_file.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

namespace plr {

using nlohmann::json;

// The address and price start from what was stored, so screens have values before the first
// answer; fiat rates start from the defaults.
WalletState::WalletState(Dependencies deps)
    : deps_(deps),
      receiveAddress_(deps.tokens.keychainLoad(DeviceTokenManager::receiveAddrKey).value_or("")),
      plrPriceUSD_(deps.defaults.doubleOr(kPriceKey, 0)), fiatRates_(defaultFiatRates()) {}

WalletState::~WalletState() {
    stopRefreshing();
}

// Observers are told even when the value is unchanged; a caller that wants to avoid that compares
// first, as figuresAnswered does.
template <class T> void WalletState::assign(Field field, T& member, T value) {
    notify(willChange_, field);
    member = std::move(value);
    notify(didChange_, field);
}

void WalletState::notify(const std::map<int, Observer>& observers, Field field) {
    if (observers.empty())
        return;
    // An observer may add or remove observers while it runs.
    const auto snapshot = observers;
    // An observer removed by an earlier one in this pass still runs, since the snapshot still
    // holds it.
    for (const auto& [id, observer] : snapshot)
        observer(field);
}

int WalletState::addWillChangeObserver(Observer observer) {
    // Both kinds share one id counter, so removeObserver can erase from both maps without knowing
    // which kind an id is.
    willChange_.emplace(nextObserver_, std::move(observer));
    return nextObserver_++;
}

int WalletState::addDidChangeObserver(Observer observer) {
    didChange_.emplace(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void WalletState::removeObserver(int id) {
    willChange_.erase(id);
    didChange_.erase(id);
}

void WalletState::figuresAnswered(bool balance, const std::string& failure) {
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    (balance ? balanceFailed_ : historyFailed_) = !failure.empty();
    if (failure.empty())
        (balance ? balanceGoodAt_ : historyGoodAt_) = now;
    FiguresHealth next;
    next.stale = balanceFailed_ || historyFailed_;
    // The time matters only while stale; publishing it otherwise would notify every refresh.
    if (next.stale)
        next.since = balanceGoodAt_ && historyGoodAt_ ? std::min(balanceGoodAt_, historyGoodAt_)
                                                      : std::max(balanceGoodAt_, historyGoodAt_);
    // A good answer while the other half still fails keeps the earlier error text instead of
    // blanking it.
    next.error = next.stale ? (failure.empty() ? health_.error : failure) : std::string();
    if (next != health_)
        assign(Field::figuresHealth, health_, std::move(next));
}

void WalletState::setPlrPriceUSD(double price) {
    assign(Field::plrPriceUSD, plrPriceUSD_, price);
}

void WalletState::setReceiveAddress(std::string text) {
    assign(Field::receiveAddress, receiveAddress_, std::move(text));
}

void WalletState::stopRefreshing() {
    // Clearing the flag first makes a registration that answers later stop in registrationEnded
    // instead of restarting the cycle.
    refreshing_ = false;
    cancelRegistrationRetry();
    if (refreshTimer_)
        refreshTimer_->invalidate();
    refreshTimer_.reset();
}

template <class T>
std::function<void(Result<T>)>
WalletState::onMain(std::function<void(WalletState&, Result<T>)> apply) {
    // Counted when the request is made and uncounted only when its answer is applied; an answer
    // that arrives after the store is gone is dropped.
    ++inFlight_;
    std::weak_ptr<WalletState> weak = weak_from_this();
    Scheduler& scheduler = deps_.scheduler;
    // The scheduler is captured by reference, so it must outlive every pending answer.
    return [weak, &scheduler, apply = std::move(apply)](Result<T> result) {
        scheduler.post([weak, apply, result = std::move(result)] {
            auto self = weak.lock();
            if (!self)
                return;
            --self->inFlight_;
            apply(*self, result);
        });
    };
}

void WalletState::postToMain(std::function<void(WalletState&)> apply) {
    ++inFlight_;
    std::weak_ptr<WalletState> weak = weak_from_this();
    deps_.scheduler.post([weak, apply = std::move(apply)] {
        auto self = weak.lock();
        if (!self)
            return;
        --self->inFlight_;
        apply(*self);
    });
}

void WalletState::addSeedPeers() {
    for (const auto& peer : deps_.rpc.seedPeers())
        deps_.rpc.addNode(peer);
}

void WalletState::startRefreshing() {
    refreshing_ = true;
    // The retry timer repeats; cancelling it here makes each retry tick start one attempt rather
    // than a stream of them.
    cancelRegistrationRetry();
    // Only fills in what is missing: a registered device keeps its wallet and address.
    deps_.tokens.seedBuiltInValues();
    std::weak_ptr<WalletState> weak = weak_from_this();

    if (deps_.tokens.isRegistered()) {
        if (auto stored = deps_.tokens.keychainLoad(DeviceTokenManager::receiveAddrKey))
            postToMain([address = *stored](WalletState& self) {
                self.assign(Field::receiveAddress, self.receiveAddress_, address);
            });
        addSeedPeers();
        refresh();
    } else {
        registerThenRefresh();
    }

    // Replacing any existing timer keeps repeated starts to a single refresh loop.
    if (refreshTimer_)
        refreshTimer_->invalidate();
    refreshTimer_ = deps_.scheduler.scheduleRepeating(kRefreshInterval, [weak] {
        if (auto self = weak.lock())
            self->refresh();
    });
}

void WalletState::registerThenRefresh() {
    // The registration in flight decides what follows; a second one would start a second loop.
    if (registering_)
        return;
    registering_ = true;
    std::weak_ptr<WalletState> weak = weak_from_this();
    Scheduler& scheduler = deps_.scheduler;
    deps_.tokens.registerDevice([weak, &scheduler](bool ok) {
        scheduler.post([weak, ok] {
            if (auto self = weak.lock())
                self->registrationEnded(ok);
        });
    });
}

void WalletState::registrationEnded(bool ok) {
    registering_ = false;
    // After stopRefreshing() the result only clears the flag: no refresh and no retry follow.
    if (!refreshing_)
        return;
    if (ok) {
        showStoredAddress();
        addSeedPeers();
        refresh();
        return;
    }
    // Each tick calls startRefreshing(), which cancels this timer first, so one failure leads to
    // one new attempt.
    std::weak_ptr<WalletState> weak = weak_from_this();
    // A timer, not a delayed post, so that stopping the cycle cancels it.
    registrationRetry_ = deps_.scheduler.scheduleRepeating(kRegistrationRetry, [weak] {
        if (auto self = weak.lock())
            self->startRefreshing();
    });
}

void WalletState::cancelRegistrationRetry() {
    if (registrationRetry_)
        registrationRetry_->invalidate();
    registrationRetry_.reset();
}

void WalletState::showStoredAddress() {
    const auto stored = deps_.tokens.keychainLoad(DeviceTokenManager::receiveAddrKey);
    assign(Field::receiveAddress, receiveAddress_, stored.value_or(""));
}

void WalletState::refresh() {
    // All six requests go out together; their answers are applied in whatever order they come
    // back.
    fetchBalance();
    fetchTransactions();
    fetchChainInfo();
    fetchReceiveAddress();
    fetchPeers();
    fetchPLRPrice();
}

void WalletState::fetchBalance() {
    deps_.rpc.call<WalletInfo>(
        "getwalletinfo", json::array(), true,
        onMain<WalletInfo>([](WalletState& self, Result<WalletInfo> result) {
            // A failed balance sets the shared errorMessage and marks the balance half stale; the
            // earlier figures stay on show.
            if (!result) {
                self.assign(Field::errorMessage, self.errorMessage_,
                            std::optional(result.error().errorDescription()));
                self.figuresAnswered(true, result.error().errorDescription());
                return;
            }
            self.figuresAnswered(true, {});
            // The published balance includes pending coins: 1.5 confirmed with 0.25 pending shows
            // 1.75.
            const double pending = result.value().unconfirmedBalance.value_or(0);
            self.assign(Field::balance, self.balance_, result.value().balance + pending);
            self.assign(Field::unconfirmedBalance, self.unconfirmedBalance_, pending);
        }));
}

void WalletState::fetchTransactions() {
    using List = std::vector<Transaction>;
    deps_.rpc.listTransactions(
        kHistoryCount, onMain<List>([](WalletState& self, Result<List> result) {
            if (!result) {
                self.assign(Field::errorMessage, self.errorMessage_,
                            std::optional(result.error().errorDescription()));
                self.figuresAnswered(false, result.error().errorDescription());
                return;
            }
            self.figuresAnswered(false, {});
            // The node lists oldest first; positions are reversed, not sorted by time.
            List newestFirst(result.value().rbegin(), result.value().rend());
            self.assign(Field::transactions, self.transactions_, std::move(newestFirst));
        }));
}

void WalletState::fetchChainInfo() {
    deps_.rpc.call<BlockchainInfo>(
        "getblockchaininfo", json::array(), false,
        onMain<BlockchainInfo>([](WalletState& self, Result<BlockchainInfo> result) {
            // A failed chain answer keeps the previous values and sets no error.
            if (!result)
                return;
            self.assign(Field::blockCount, self.blockCount_, result.value().blocks);
            self.assign(Field::chain, self.chain_, result.value().chain);
            self.assign(Field::syncProgress, self.syncProgress_,
                        result.value().verificationprogress);
        }));
    deps_.rpc.call<NetworkInfo>(
        "getnetworkinfo", json::array(), false,
        onMain<NetworkInfo>([](WalletState& self, Result<NetworkInfo> result) {
            // refresh() also calls fetchPeers, which sets the same field from its own answer;
            // whichever is applied last stays.
            if (result)
                self.assign(Field::connections, self.connections_, result.value().connections);
        }));
}

void WalletState::fetchPeers() {
    deps_.rpc.call<NetworkInfo>(
        "getnetworkinfo", json::array(), false,
        onMain<NetworkInfo>([](WalletState& self, Result<NetworkInfo> result) {
            // A failed answer shows 0; otherwise any count below 2 shows as 1, so 0 becomes 1 and
            // 5 stays 5.
            int64_t shown = 0;
            if (result)
                shown = result.value().connections >= 2 ? result.value().connections : 1;
            self.assign(Field::connections, self.connections_, shown);
        }));
}

void WalletState::fetchReceiveAddress() {
    const auto stored = deps_.tokens.keychainLoad(DeviceTokenManager::receiveAddrKey);
    // A stored non-empty address is reused without asking the node.
    if (stored && !stored->empty()) {
        postToMain([address = *stored](WalletState& self) {
            self.assign(Field::receiveAddress, self.receiveAddress_, address);
        });
        return;
    }
    // Only a registered device asks the node, and only one request is out at a time.
    if (!deps_.tokens.isRegistered() || isRequestingAddress_)
        return;
    isRequestingAddress_ = true;
    const auto wallet = deps_.tokens.storedWalletName();
    deps_.rpc.call<std::string>(
        "getnewaddress", json::array(), true,
        onMain<std::string>([wallet](WalletState& self, Result<std::string> result) {
            self.isRequestingAddress_ = false;
            auto& tokens = self.deps_.tokens;
            // The wallet changed while the address was on its way: that address is not ours.
            if (tokens.storedWalletName() != wallet) {
                // Asks again for the new wallet; the flag was cleared just above, so the guard
                // lets this through. A failed or empty answer below changes nothing.
                self.fetchReceiveAddress();
                return;
            }
            if (!result || result.value().empty())
                return;
            const auto key = DeviceTokenManager::receiveAddrKey;
            const auto before = tokens.keychainLoad(key);
            // Saved only when nothing is stored, then read back; if nothing readable is stored
            // after that, the new address is still shown.
            if (!before || before->empty())
                tokens.keychainSave(key, result.value());
            // An address already stored wins over the new one.
            const auto after = tokens.keychainLoad(key);
            self.assign(Field::receiveAddress, self.receiveAddress_,
                        after && !after->empty() ? *after : result.value());
        }));
}

void WalletState::fetchPLRPrice(std::function<void(const PriceFetchResult&)> done) {
    HttpRequest request;
    request.method = "GET";
    request.url = deps_.config.baseUrl() + "/gbp.json";

    // Counted in flight like onMain, but the completion is written by hand so the parsing happens
    // off the main queue.
    ++inFlight_;
    std::weak_ptr<WalletState> weak = weak_from_this();
    Scheduler& scheduler = deps_.scheduler;
    deps_.priceSession.send(std::move(request), [weak, &scheduler, done = std::move(done)](
                                                    Result<HttpResponse> response) {
        // Parsed here, off the main queue; the status is not examined, only the body.
        PriceFetchResult outcome;
        std::optional<PriceFile> file;
        if (!response)
            outcome.failure = response.error().errorDescription();
        else if (response.value().body.empty())
            outcome.failure = "No data received";
        else if (!(file = parsePriceFile(response.value().body)))
            outcome.failure = "The price file holds no usable price";
        // This only reports whether a usable file arrived; the values are assigned on the main
        // queue below, and if the store is gone by then, neither the assignment nor done runs.
        outcome.applied = file.has_value();

        scheduler.post([weak, done, outcome, file = std::move(file)] {
            auto self = weak.lock();
            if (!self)
                return;
            --self->inFlight_;
            if (file) {
                self->assign(Field::plrPriceUSD, self->plrPriceUSD_, file->usdPrice);
                self->assign(Field::fiatRates, self->fiatRates_, file->rates);
                // Only the USD price is saved, so the next start reads it back in the constructor;
                // the rates are not stored.
                self->deps_.defaults.setDouble(kPriceKey, file->usdPrice);
            }
            if (done)
                done(outcome);
        });
    });
}

bool WalletState::sendsWholeBalance(double amount) const {
    // A zero, negative or NaN balance, or an infinite or NaN amount, never counts as the whole
    // balance.
    if (!(balance_ > 0) || !std::isfinite(amount))
        return false;
    // Compared in whole satoshis so float noise does not matter: 1.23456789 and 1.234567890000001
    // both round to 123456789.
    return std::llround(amount * 1e8) == std::llround(balance_ * 1e8);
}

void WalletState::sendCoins(const std::string& address, double amount,
                            std::function<void(Result<std::string>)> completion) {
    sendCoins(address, amount, sendsWholeBalance(amount), std::move(completion));
}

void WalletState::sendCoins(const std::string& address, double amount, bool feeFromAmount,
                            std::function<void(Result<std::string>)> completion) {
    json params = json::array({address, amount});
    // The node adds the fee on top of the amount, so the whole balance can only go out with
    // the fee taken from it.
    if (feeFromAmount)
        params = json::array({address, roundToSatoshi(amount), "", "", true});
    Scheduler& scheduler = deps_.scheduler;
    deps_.rpc.call<std::string>(
        "sendtoaddress", std::move(params), true,
        [&scheduler, completion = std::move(completion)](Result<std::string> result) {
            // The completion is posted with no weak store check, so it runs even if the store has
            // gone.
            scheduler.post([completion, result = std::move(result)] { completion(result); });
        });
}

} // namespace plr
