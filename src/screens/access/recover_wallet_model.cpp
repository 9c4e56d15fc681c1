/*
 * Collects twelve words by index and keeps canSubmit in step with both the words and the loading
 * state. On submit it lowercases the words and joins them with spaces, then saves the phrase in
 * the keychain under the device token service. After a half-second loading pause it raises
 * goSetPin, so the view can move on to PIN setup.
 */
#include "screens/access/recover_wallet_model.h"

#include "app/app_services.h"
#include "identity/device_token_manager.h"

#include <QPointer>

#include <algorithm>

namespace plr {

RecoverWalletModel::RecoverWalletModel(QObject* parent)
    : RecoverWalletModel(requireAppServices().scheduler, requireAppServices().keychain, parent) {}

RecoverWalletModel::RecoverWalletModel(Scheduler& scheduler, Keychain& keychain, QObject* parent)
    : QObject(parent), scheduler_(scheduler), keychain_(keychain), words_(wordCount, QString()) {}

QStringList RecoverWalletModel::wordLabels() {
    QStringList labels;
    for (int i = 1; i <= wordCount; ++i)
        labels.append(QString::number(i) + QLatin1Char('.'));
    return labels;
}

bool RecoverWalletModel::canSubmit() const {
    return canSubmit_;
}

QString RecoverWalletModel::submitTitle() const {
    return isLoading_ ? tr("Recovering...") : tr("Recover Wallet");
}

void RecoverWalletModel::setWord(int index, const QString& word) {
    // Out-of-range indexes are ignored, and an unchanged word emits nothing.
    if (index < 0 || index >= wordCount || words_[index] == word)
        return;
    words_[index] = word;
    emit wordsChanged();
    updateCanSubmit();
}

void RecoverWalletModel::recoverWallet() {
    // Blocks a second submit while the loading pause runs.
    if (isLoading_)
        return;
    // Example: "Apple", "pie" and ten more words become "apple pie ...", with one space between
    // each word.
    const QString phrase = words_.join(QLatin1Char(' ')).toLower();
    // A word of spaces only counts as entered.
    const auto filled = std::count_if(words_.cbegin(), words_.cend(),
                                      [](const QString& word) { return !word.isEmpty(); });
    if (filled != wordCount) {
        const QString message = tr("Please enter all 12 words");
        if (errorMsg_ != message) {
            errorMsg_ = message;
            emit errorMsgChanged();
        }
        return;
    }
    setLoading(true);
    keychain_.save(DeviceTokenManager::keychainService, phraseKey, phrase.toStdString());
    // goSetPin is only ever set here, never cleared, so the view sees it flip once.
    scheduler_.postAfter(loadingDelay, [self = QPointer(this)] {
        if (!self)
            return;
        self->setLoading(false);
        if (!self->goSetPin_) {
            self->goSetPin_ = true;
            emit self->goSetPinChanged();
        }
    });
}

void RecoverWalletModel::setLoading(bool loading) {
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    emit isLoadingChanged();
    updateCanSubmit();
}

void RecoverWalletModel::updateCanSubmit() {
    // Only exactly empty words block submit. A word of spaces does not, which matches the count in
    // recoverWallet.
    const bool can = !isLoading_ && !words_.contains(QString());
    if (can == canSubmit_)
        return;
    canSubmit_ = can;
    emit canSubmitChanged();
}

} // namespace plr
