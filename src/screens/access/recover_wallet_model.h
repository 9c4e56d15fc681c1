#pragma once

#include "platform/keychain.h"
#include "platform/scheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace plr {

// Recovery from a 12-word phrase: any 12 non-empty words are kept on the device, in the keychain,
// and PIN setup follows. Nothing is sent to the node.
class RecoverWalletModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList words READ words NOTIFY wordsChanged)
    Q_PROPERTY(QStringList wordLabels READ wordLabels CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMsg READ errorMsg NOTIFY errorMsgChanged)
    Q_PROPERTY(bool goSetPin READ goSetPin NOTIFY goSetPinChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(QString submitTitle READ submitTitle NOTIFY isLoadingChanged)

public:
    static constexpr int wordCount = 12;
    static constexpr double loadingDelay = 0.5;
    static constexpr const char* phraseKey = "plr_seed_phrase";

    explicit RecoverWalletModel(QObject* parent = nullptr);
    RecoverWalletModel(Scheduler& scheduler, Keychain& keychain, QObject* parent = nullptr);

    QStringList words() const { return words_; }
    static QStringList wordLabels();
    bool isLoading() const { return isLoading_; }
    QString errorMsg() const { return errorMsg_; }
    bool goSetPin() const { return goSetPin_; }
    // Off while loading or while any word is exactly empty.
    bool canSubmit() const;
    QString submitTitle() const;

    // Kept as typed: no trimming, no case change.
    Q_INVOKABLE void setWord(int index, const QString& word);
    Q_INVOKABLE void recoverWallet();

signals:
    void wordsChanged();
    void isLoadingChanged();
    void errorMsgChanged();
    void goSetPinChanged();
    void canSubmitChanged();

private:
    void setLoading(bool loading);
    void updateCanSubmit();

    Scheduler& scheduler_;
    Keychain& keychain_;
    QStringList words_;
    bool isLoading_ = false;
    QString errorMsg_;
    bool goSetPin_ = false;
    bool canSubmit_ = false;
};

} // namespace plr
