#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

class SendOutbox;
class WalletModel;

// The Send screen: recipient and amount, the confirmation that fixes what will be sent, and the
// result of the last send. The send itself and its outcome live in the core's outbox, so leaving
// the tab or locking while the node works loses nothing: a new screen shows the outcome.
class SendModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The address the main screen hands over (link or scan). Taken once the screen is idle; then
    // prefillTaken() asks the main screen to clear its copy.
    Q_PROPERTY(QString prefillAddress READ prefillAddress WRITE setPrefillAddress NOTIFY
                   prefillAddressChanged)
    Q_PROPERTY(QString toAddress READ toAddress WRITE setToAddress NOTIFY toAddressChanged)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountTextChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY stageChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY stageChanged)
    Q_PROPERTY(bool showSendMax READ showSendMax NOTIFY balanceChanged)
    Q_PROPERTY(QString sendMaxTitle READ sendMaxTitle NOTIFY balanceChanged)
    Q_PROPERTY(bool showConfirm READ showConfirm NOTIFY stageChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY stageChanged)
    Q_PROPERTY(QString confirmFeeNote READ confirmFeeNote NOTIFY stageChanged)
    Q_PROPERTY(bool showResult READ showResult NOTIFY stageChanged)
    Q_PROPERTY(bool resultSuccess READ resultSuccess NOTIFY stageChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY stageChanged)
    Q_PROPERTY(QString resultMessage READ resultMessage NOTIFY stageChanged)
    Q_PROPERTY(QString resultDetail READ resultDetail NOTIFY stageChanged)
    Q_PROPERTY(QString resultTxid READ resultTxid NOTIFY stageChanged)
    Q_PROPERTY(bool txidCopied READ txidCopied NOTIFY txidCopiedChanged)

public:
    // From QML: the running app's wallet and outbox.
    explicit SendModel(QObject* parent = nullptr);
    SendModel(WalletModel& wallet, SendOutbox& outbox, QObject* parent = nullptr);
    ~SendModel() override;

    QString prefillAddress() const { return prefillAddress_; }
    void setPrefillAddress(const QString& address);
    QString toAddress() const { return toAddress_; }
    void setToAddress(const QString& address);
    QString amountText() const { return amountText_; }
    void setAmountText(const QString& text);

    // An address, and an amount above 0, at most the balance, as the node takes it.
    bool canSend() const;
    bool isSending() const;
    // The Send button: canSend, and no send or dialog under way.
    bool sendEnabled() const;
    bool showSendMax() const;
    QString sendMaxTitle() const;
    bool showConfirm() const { return showConfirm_; }
    QString confirmMessage() const;
    // Set when the confirmed amount is the whole balance: the fee then comes out of it.
    QString confirmFeeNote() const;
    bool showResult() const;
    bool resultSuccess() const;
    QString resultTitle() const;
    QString resultMessage() const;
    QString resultDetail() const;
    QString resultTxid() const;
    bool txidCopied() const { return txidCopied_; }

    // The view is shown: an address that waited for it is taken now.
    Q_INVOKABLE void appear();
    // The clipboard's text, trimmed, becomes the recipient; an empty clipboard changes nothing.
    Q_INVOKABLE void paste();
    Q_INVOKABLE void sendMax();
    // The Send button: fixes address and amount and opens the confirmation.
    Q_INVOKABLE void requestSend();
    Q_INVOKABLE void cancelConfirm();
    // The confirmation's Send: sends exactly what it showed, once.
    Q_INVOKABLE void confirm();
    // The result's OK: after a success the fields empty.
    Q_INVOKABLE void dismissResult();
    Q_INVOKABLE void copyTxid();

signals:
    void prefillAddressChanged();
    void toAddressChanged();
    void amountTextChanged();
    void canSendChanged();
    void stageChanged();
    void balanceChanged();
    void txidCopiedChanged();
    // The prefill was taken: the main screen clears its copy.
    void prefillTaken();

private:
    bool isIdle() const;
    void takePrefill();
    void outboxChanged();
    void updateCanSend();

    QPointer<WalletModel> wallet_;
    SendOutbox& outbox_;
    int observer_ = 0;
    bool appeared_ = false;
    QString prefillAddress_;
    QString toAddress_;
    QString amountText_;
    bool canSend_ = false;
    bool showConfirm_ = false;
    // What the open confirmation shows, and so what its Send sends.
    QString confirmAddress_;
    double confirmAmount_ = 0;
    bool confirmFeeFromAmount_ = false;
    bool txidCopied_ = false;
};

} // namespace plr
