#pragma once

#include "identity/device_token_manager.h"
#include "net/http_session.h"
#include "net/records.h"
#include "net/rpc_client.h"
#include "platform/config.h"
#include "platform/defaults_store.h"
#include "platform/scheduler.h"
#include "state/fiat_rate.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plr {

// What one price download came to, for callers that report it; the store itself stays silent.
struct PriceFetchResult {
    bool applied = false;
    std::string failure; // why nothing was applied
};

// The one observable store of everything the screens show, and its 30-second refresh cycle.
// Lives on the main queue: every field is read and written there only. Create with
// std::make_shared: network completions and timers hold it weakly.
class WalletState : public std::enable_shared_from_this<WalletState> {
public:
    enum class Field {
        balance,
        unconfirmedBalance,
        transactions,
        blockCount,
        syncProgress,
        connections,
        isLoading,
        errorMessage,
        receiveAddress,
        peers,
        plrPriceUSD,
        fiatRates,
        figuresHealth,
        chain,
    };

    // Whether the balance and history on show are current. `errorMessage` keeps its own
    // meaning; this says whether the latest balance or history answer failed, and since when
    // the figures date.
    struct FiguresHealth {
        bool stale = false;
        // While stale: seconds since 1970 of the older of the two last good answers; 0: none.
        int64_t since = 0;
        std::string error; // the latest failure, as the node client worded it
        bool operator==(const FiguresHealth&) const = default;
    };

    static constexpr const char* kPriceKey = "plrPriceUSD";
    static constexpr double kRefreshInterval = 30.0;
    static constexpr double kRegistrationRetry = 5.0;
    static constexpr int kHistoryCount = 100;

    struct Dependencies {
        Scheduler& scheduler;
        PLRRPCClient& rpc;
        DeviceTokenManager& tokens;
        DefaultsStore& defaults;
        HttpSession& priceSession; // the price download's own session, reused between calls
        const Config& config;
    };

    explicit WalletState(Dependencies deps);
    ~WalletState();
    WalletState(const WalletState&) = delete;
    WalletState& operator=(const WalletState&) = delete;

    // Published fields.
    double balance() const { return balance_; } // confirmed plus pending
    double unconfirmedBalance() const { return unconfirmedBalance_; }
    const std::vector<Transaction>& transactions() const { return transactions_; } // newest first
    int64_t blockCount() const { return blockCount_; }
    double syncProgress() const { return syncProgress_; }
    int64_t connections() const { return connections_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::string& receiveAddress() const { return receiveAddress_; }
    const std::vector<PeerInfo>& peers() const { return peers_; }
    double plrPriceUSD() const { return plrPriceUSD_; }
    const std::vector<FiatRate>& fiatRates() const { return fiatRates_; }
    const FiguresHealth& figuresHealth() const { return health_; }
    // The node's network as "getblockchaininfo" names it ("main", "test", "regtest"); empty
    // before the first answer.
    const std::string& chain() const { return chain_; }

    // The three writes screens may make.
    void setPlrPriceUSD(double price);        // the price setting
    void setReceiveAddress(std::string text); // the receive screen blanks it
    const std::shared_ptr<RepeatingTimer>& refreshTimer() const { return refreshTimer_; }
    // Invalidates and clears the timer, and cancels a pending registration retry.
    void stopRefreshing();

    // Requests sent by this store whose answers have not been applied yet (seed-peer requests
    // and the registration excepted). Zero means every answer so far is in the fields.
    int requestsInFlight() const { return inFlight_; }

    // Observers. willChange runs before every assignment to a published field (changed or not);
    // didChange after it. Both on the main queue.
    using Observer = std::function<void(Field)>;
    int addWillChangeObserver(Observer observer);
    int addDidChangeObserver(Observer observer);
    void removeObserver(int id);

    // Refreshes now and every 30 seconds. An unregistered device registers first, retrying every
    // 5 seconds until it succeeds or stopRefreshing() is called; repeated starts share one loop.
    void startRefreshing();
    void refresh();
    void fetchBalance();
    void fetchTransactions();
    void fetchChainInfo();
    void fetchPeers();
    void fetchReceiveAddress();
    // `done`, when given, runs on the main queue after the outcome is applied.
    void fetchPLRPrice(std::function<void(const PriceFetchResult&)> done = {});

    // The completion runs on the main queue with the transaction id or the error. Sending the
    // whole balance asks the node to take the fee out of the amount.
    void sendCoins(const std::string& address, double amount,
                   std::function<void(Result<std::string>)> completion);
    // The same with the fee rule fixed by the caller, as it was shown when the user confirmed:
    // a refresh in between must not change what goes out.
    void sendCoins(const std::string& address, double amount, bool feeFromAmount,
                   std::function<void(Result<std::string>)> completion);
    // True when sendCoins would take the fee out of this amount.
    bool sendsWholeBalance(double amount) const;

private:
    template <class T> void assign(Field field, T& member, T value);
    void notify(const std::map<int, Observer>& observers, Field field);
    // One balance or history answer came in: good (empty failure) or not.
    void figuresAnswered(bool balance, const std::string& failure);
    void addSeedPeers();
    void registerThenRefresh();
    void registrationEnded(bool ok);
    void cancelRegistrationRetry();
    // A registration replaces the wallet, and with it the address payers may be shown.
    void showStoredAddress();
    // Runs `apply` on the main queue after the current work, counted as in flight until then.
    void postToMain(std::function<void(WalletState&)> apply);
    // Runs `apply` on the main queue if the store still exists, and counts it as in flight.
    template <class T>
    std::function<void(Result<T>)> onMain(std::function<void(WalletState&, Result<T>)> apply);

    Dependencies deps_;
    double balance_ = 0;
    double unconfirmedBalance_ = 0;
    std::vector<Transaction> transactions_;
    int64_t blockCount_ = 0;
    std::string chain_;
    double syncProgress_ = 0;
    int64_t connections_ = 0;
    bool isLoading_ = false;
    std::optional<std::string> errorMessage_;
    std::string receiveAddress_;
    std::vector<PeerInfo> peers_;
    bool isRequestingAddress_ = false;
    double plrPriceUSD_ = 0;
    std::vector<FiatRate> fiatRates_;
    FiguresHealth health_;
    bool balanceFailed_ = false;
    bool historyFailed_ = false;
    int64_t balanceGoodAt_ = 0;
    int64_t historyGoodAt_ = 0;
    std::shared_ptr<RepeatingTimer> refreshTimer_;
    bool refreshing_ = false;  // between startRefreshing() and stopRefreshing()
    bool registering_ = false; // this store's registration is in flight
    std::shared_ptr<RepeatingTimer> registrationRetry_;
    int inFlight_ = 0;

    std::map<int, Observer> willChange_;
    std::map<int, Observer> didChange_;
    int nextObserver_ = 1;
};

} // namespace plr
