#include "app/wallet_model.h"

#include "state/wallet_state.h"

namespace plr {

WalletModel::WalletModel(std::shared_ptr<WalletState> state, QObject* parent)
    : QObject(parent), state_(std::move(state)) {
    using Field = WalletState::Field;
    observer_ = state_->addDidChangeObserver([this](Field field) {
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
    refreshing_ = refreshing();
}

WalletModel::~WalletModel() {
    state_->removeObserver(observer_);
}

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
    if (now == refreshing_)
        return;
    refreshing_ = now;
    emit refreshingChanged();
}

} // namespace plr
