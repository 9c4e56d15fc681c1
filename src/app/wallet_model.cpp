/*
 * Exposes the shared wallet state to QML as properties, with one change signal per state field. A
 * will-change observer snapshots the field's current value into a comparison closure. The matching
 * did-change observer then emits the field's signal only when the value really differs, so the two
 * observers work as a pair around each assignment. Accessors read the state live and convert to Qt
 * types. The refreshing flag is cached, and its signal comes only through startRefreshing and
 * stopRefreshing on this model.
 */
#include "app/wallet_model.h"

#include "state/wallet_state.h"

namespace plr {
namespace {

using Field = WalletState::Field;

// "The field still holds what it held when this was made."
template <class Get> std::function<bool()> keeps(const WalletState& state, Get get) {
    using Value = std::decay_t<decltype(get(state))>;
    // The value is copied into the closure while the state is held by reference, so the closure
    // must run while the state is alive.
    return [&state, get, before = Value(get(state))] { return get(state) == before; };
}

// Maps each field to the getter that keeps compares.
std::function<bool()> keepsField(const WalletState& s, Field field) {
    using S = const WalletState&;
    switch (field) {
    case Field::balance:
        return keeps(s, [](S w) { return w.balance(); });
    case Field::unconfirmedBalance:
        return keeps(s, [](S w) { return w.unconfirmedBalance(); });
    case Field::transactions:
        // decltype(auto) passes through whatever the getter returns, a reference included, instead
        // of forcing a copy on every comparison.
        return keeps(s, [](S w) -> decltype(auto) { return w.transactions(); });
    case Field::blockCount:
        return keeps(s, [](S w) { return w.blockCount(); });
    case Field::syncProgress:
        return keeps(s, [](S w) { return w.syncProgress(); });
    case Field::connections:
        return keeps(s, [](S w) { return w.connections(); });
    case Field::isLoading:
        return keeps(s, [](S w) { return w.isLoading(); });
    case Field::errorMessage:
        return keeps(s, [](S w) -> decltype(auto) { return w.errorMessage(); });
    case Field::receiveAddress:
        return keeps(s, [](S w) -> decltype(auto) { return w.receiveAddress(); });
    case Field::peers:
        return keeps(s, [](S w) -> decltype(auto) { return w.peers(); });
    case Field::plrPriceUSD:
        return keeps(s, [](S w) { return w.plrPriceUSD(); });
    case Field::fiatRates:
        return keeps(s, [](S w) -> decltype(auto) { return w.fiatRates(); });
    case Field::figuresHealth:
        return keeps(s, [](S w) -> decltype(auto) { return w.figuresHealth(); });
    case Field::chain:
        return keeps(s, [](S w) -> decltype(auto) { return w.chain(); });
    }
    // Reached only for a value outside the enumeration; the returned closure reports a change, so
    // the signal is always emitted.
    return [] { return false; };
}

} // namespace

WalletModel::WalletModel(std::shared_ptr<WalletState> state, QObject* parent)
    : QObject(parent), state_(std::move(state)) {
    beforeObserver_ = state_->addWillChangeObserver(
        [this](Field field) { unchanged_ = keepsField(*state_, field); });
    observer_ = state_->addDidChangeObserver([this](Field field) {
        // Every refresh assigns every field; a binding re-evaluated for nothing costs a frame.
        const bool same = unchanged_ && unchanged_();
        // Cleared so that a did-change with no will-change before it always emits.
        unchanged_ = nullptr;
        // For example, a refresh that assigns a balance of 1.5 over 1.5 emits nothing, while 1.5
        // over 1.0 emits balanceChanged.
        if (same)
            return;
        switch (field) {
        case Field::balance:
            emit balanceChanged();
            break;
        case Field::unconfirmedBalance:
            emit unconfirmedBalanceChanged();
            break;
        case Field::transactions:
            emit transactionsChanged();
            break;
        case Field::blockCount:
            emit blockCountChanged();
            break;
        case Field::syncProgress:
            emit syncProgressChanged();
            break;
        case Field::connections:
            emit connectionsChanged();
            break;
        case Field::isLoading:
            emit isLoadingChanged();
            break;
        case Field::errorMessage:
            emit errorMessageChanged();
            break;
        case Field::receiveAddress:
            emit receiveAddressChanged();
            break;
        case Field::peers:
            emit peersChanged();
            break;
        case Field::plrPriceUSD:
            emit plrPriceUSDChanged();
            break;
        case Field::fiatRates:
            emit fiatRatesChanged();
            break;
        case Field::figuresHealth:
            emit figuresHealthChanged();
            break;
        case Field::chain:
            emit chainChanged();
            break;
        }
    });
    // Initial cache; refreshingChanged comes only from updateRefreshing, and only startRefreshing
    // and stopRefreshing call it.
    refreshing_ = refreshing();
}

WalletModel::~WalletModel() {
    // Both observers capture this, so both are removed before the model goes away.
    state_->removeObserver(observer_);
    state_->removeObserver(beforeObserver_);
}

// figuresStale, figuresTime and refreshError each read one part of the same figuresHealth record:
// the stale flag, the since value and the error text.
bool WalletModel::figuresStale() const {
    return state_->figuresHealth().stale;
}
qint64 WalletModel::figuresTime() const {
    return state_->figuresHealth().since;
}
QString WalletModel::refreshError() const {
    return QString::fromStdString(state_->figuresHealth().error);
}

double WalletModel::balance() const {
    return state_->balance();
}
double WalletModel::unconfirmedBalance() const {
    return state_->unconfirmedBalance();
}
int WalletModel::transactionCount() const {
    return int(state_->transactions().size());
}
qint64 WalletModel::blockCount() const {
    return state_->blockCount();
}
double WalletModel::syncProgress() const {
    return state_->syncProgress();
}
qint64 WalletModel::connections() const {
    return state_->connections();
}
QString WalletModel::chain() const {
    return QString::fromStdString(state_->chain());
}
bool WalletModel::isLoading() const {
    return state_->isLoading();
}
bool WalletModel::hasError() const {
    // A message that is present but empty still counts as an error.
    return state_->errorMessage().has_value();
}

QString WalletModel::errorMessage() const {
    const auto& message = state_->errorMessage();
    return message ? QString::fromStdString(*message) : QString();
}

QString WalletModel::receiveAddress() const {
    return QString::fromStdString(state_->receiveAddress());
}

int WalletModel::peerCount() const {
    return int(state_->peers().size());
}
double WalletModel::plrPriceUSD() const {
    return state_->plrPriceUSD();
}
int WalletModel::fiatRateCount() const {
    return int(state_->fiatRates().size());
}

bool WalletModel::refreshing() const {
    const auto& timer = state_->refreshTimer();
    // Refreshing means a timer exists and has not been invalidated.
    return timer && timer->isValid();
}

void WalletModel::startRefreshing() {
    state_->startRefreshing();
    updateRefreshing();
}

void WalletModel::stopRefreshing() {
    state_->stopRefreshing();
    updateRefreshing();
}

void WalletModel::refresh() {
    state_->refresh();
}

void WalletModel::updateRefreshing() {
    const bool now = refreshing();
    // Emits only when the state's answer differs from the cached one, so a repeated start or stop
    // stays silent.
    if (now == refreshing_)
        return;
    refreshing_ = now;
    emit refreshingChanged();
}

} // namespace plr
