#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

class Scheduler;
class WalletModel;

// The dashboard's texts over the wallet's published figures, the copied-address check mark,
// and the quiet banner while the figures are stale.
class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString receiveAddress READ receiveAddress NOTIFY receiveAddressChanged)
    Q_PROPERTY(bool addressCopied READ addressCopied NOTIFY addressCopiedChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY figuresChanged)
    Q_PROPERTY(bool showFiatLine READ showFiatLine NOTIFY figuresChanged)
    Q_PROPERTY(QString fiatLineText READ fiatLineText NOTIFY figuresChanged)
    Q_PROPERTY(bool showPending READ showPending NOTIFY figuresChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY figuresChanged)
    Q_PROPERTY(
        QString transactionCountText READ transactionCountText NOTIFY transactionCountChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY staleChanged)
    Q_PROPERTY(QString staleText READ staleText NOTIFY staleChanged)
    Q_PROPERTY(QString staleDetail READ staleDetail NOTIFY staleChanged)

public:
    static constexpr double kCopiedFor = 2.0;

    // From QML: the running app's wallet and scheduler.
    explicit HomeModel(QObject* parent = nullptr);
    HomeModel(WalletModel* wallet, Scheduler& scheduler, QObject* parent = nullptr);

    QString receiveAddress() const;
    bool addressCopied() const { return addressCopied_; }
    QString balanceText() const;
    bool showFiatLine() const;
    QString fiatLineText() const;
    bool showPending() const;
    QString pendingText() const;
    QString transactionCountText() const;
    bool stale() const;
    QString staleText() const;
    QString staleDetail() const;

    // Puts the address on the clipboard; the check mark shows for two seconds.
    Q_INVOKABLE void copyAddress();
    // Pull to refresh: one refresh of every figure.
    Q_INVOKABLE void refresh();

    // The texts for given figures, for tables of cases.
    static QString fiatLineFor(double priceUSD, double balance);
    static QString pendingFor(double pending);

signals:
    void receiveAddressChanged();
    void addressCopiedChanged();
    void figuresChanged();
    void transactionCountChanged();
    void staleChanged();

private:
    void setAddressCopied(bool copied);

    QPointer<WalletModel> wallet_;
    Scheduler& scheduler_;
    bool addressCopied_ = false;
};

} // namespace plr
