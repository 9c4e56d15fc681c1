#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace plr {

class WalletState;

// WalletState's published fields as Qt properties, for QML and the screen models. Raw values
// only: each screen model formats what it shows. Lives on the main thread, like the store.
class WalletModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by PelorinApp")
    Q_PROPERTY(double balance READ balance NOTIFY balanceChanged)
    Q_PROPERTY(double unconfirmedBalance READ unconfirmedBalance NOTIFY unconfirmedBalanceChanged)
    Q_PROPERTY(int transactionCount READ transactionCount NOTIFY transactionsChanged)
    Q_PROPERTY(qint64 blockCount READ blockCount NOTIFY blockCountChanged)
    Q_PROPERTY(double syncProgress READ syncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(qint64 connections READ connections NOTIFY connectionsChanged)
    // The node's network ("main", "test", "regtest"); empty before the node answered.
    Q_PROPERTY(QString chain READ chain NOTIFY chainChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString receiveAddress READ receiveAddress NOTIFY receiveAddressChanged)
    Q_PROPERTY(int peerCount READ peerCount NOTIFY peersChanged)
    Q_PROPERTY(double plrPriceUSD READ plrPriceUSD NOTIFY plrPriceUSDChanged)
    Q_PROPERTY(int fiatRateCount READ fiatRateCount NOTIFY fiatRatesChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // The last balance or history refresh failed: the figures on show may be old.
    Q_PROPERTY(bool figuresStale READ figuresStale NOTIFY figuresHealthChanged)
    // Seconds since 1970 the figures on show date from; 0 before any.
    Q_PROPERTY(qint64 figuresTime READ figuresTime NOTIFY figuresHealthChanged)
    Q_PROPERTY(QString refreshError READ refreshError NOTIFY figuresHealthChanged)

public:
    explicit WalletModel(std::shared_ptr<WalletState> state, QObject* parent = nullptr);
    ~WalletModel() override;

    WalletState& state() { return *state_; }
    const std::shared_ptr<WalletState>& statePtr() const { return state_; }

    double balance() const;
    double unconfirmedBalance() const;
    int transactionCount() const;
    qint64 blockCount() const;
    double syncProgress() const;
    qint64 connections() const;
    QString chain() const;
    bool isLoading() const;
    bool hasError() const;
    QString errorMessage() const;
    QString receiveAddress() const;
    int peerCount() const;
    double plrPriceUSD() const;
    int fiatRateCount() const;
    // True while the 30-second cycle runs.
    bool refreshing() const;
    bool figuresStale() const;
    qint64 figuresTime() const;
    QString refreshError() const;

    Q_INVOKABLE void startRefreshing();
    Q_INVOKABLE void stopRefreshing();
    Q_INVOKABLE void refresh();

signals:
    void balanceChanged();
    void unconfirmedBalanceChanged();
    void transactionsChanged();
    void blockCountChanged();
    void syncProgressChanged();
    void connectionsChanged();
    void chainChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void receiveAddressChanged();
    void peersChanged();
    void plrPriceUSDChanged();
    void fiatRatesChanged();
    void refreshingChanged();
    void figuresHealthChanged();

private:
    void updateRefreshing();

    std::shared_ptr<WalletState> state_;
    int observer_ = 0;
    bool refreshing_ = false;
};

} // namespace plr
