#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

class WalletModel;

// Stands in for the home dashboard until it is built: the balance as the dashboard will show it.
class HomePlaceholderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY balanceTextChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY pendingTextChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    // From QML: the running app's wallet.
    explicit HomePlaceholderModel(QObject* parent = nullptr);
    explicit HomePlaceholderModel(WalletModel* wallet, QObject* parent = nullptr);

    // "PLR %.8f", without a locale.
    static QString formatCoins(double coins);

    QString balanceText() const;
    // "Pending: PLR %.8f", empty while nothing is pending.
    QString pendingText() const;
    // The last failure of a balance or history fetch, as the node client worded it.
    QString errorText() const;

signals:
    void balanceTextChanged();
    void pendingTextChanged();
    void errorTextChanged();

private:
    QPointer<WalletModel> wallet_;
};

} // namespace plr
