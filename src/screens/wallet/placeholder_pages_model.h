#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

class WalletModel;

// What the tab pages show until their screens are built: the node's figures, plainly.
class PlaceholderPagesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY balanceTextChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY pendingTextChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString receiveText READ receiveText NOTIFY receiveTextChanged)
    Q_PROPERTY(QString historyText READ historyText NOTIFY historyTextChanged)

public:
    // From QML: the running app's wallet.
    explicit PlaceholderPagesModel(QObject* parent = nullptr);
    explicit PlaceholderPagesModel(WalletModel* wallet, QObject* parent = nullptr);

    QString balanceText() const;
    // "Pending: PLR %.8f", empty while nothing is pending.
    QString pendingText() const;
    // The last failure of a balance or history fetch, as the node client worded it.
    QString errorText() const;
    QString receiveText() const;
    // "1 transaction", "N transactions".
    QString historyText() const;

signals:
    void balanceTextChanged();
    void pendingTextChanged();
    void errorTextChanged();
    void receiveTextChanged();
    void historyTextChanged();

private:
    QPointer<WalletModel> wallet_;
};

} // namespace plr
