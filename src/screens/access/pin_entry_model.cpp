/*
 * Keeps the typed digits private and exposes only their count. pressKey routes taps to handleDigit
 * or deleteDigit. handleDigit asks the subclass, through acceptsDigits, whether to take a digit,
 * and calls entryFilled as the sixth one lands. Every write goes through setEntered, which bumps
 * the generation counter that subclasses use to spot stale delayed work.
 */
#include "screens/access/pin_entry_model.h"

#include <QVariantMap>

namespace plr {

PinEntryModel::PinEntryModel(QObject* parent) : QObject(parent) {}

QVariantList PinEntryModel::keys() {
    // Made on each call so that the delete key's spoken name follows the loaded translation.
    QVariantList list;
    const auto cell = [&list](const QString& text, const QString& symbol, const QString& name,
                              const QString& label) {
        list.append(QVariantMap{{"text", text},
                                {"symbol", symbol},
                                {"enabled", !text.isEmpty()},
                                {"name", name},
                                {"label", label}});
    };
    // Yields twelve cells for a 3-by-4 grid: 1 to 9, a blank, 0, then delete. Only the blank has
    // empty text, so it is the only disabled cell.
    for (const char digit : {'1', '2', '3', '4', '5', '6', '7', '8', '9'})
        cell(QString(QChar(digit)), {}, QStringLiteral("pinKey") + QChar(digit),
             QString(QChar(digit)));
    cell({}, {}, QStringLiteral("pinKeyBlank"), {});
    cell(QStringLiteral("0"), {}, QStringLiteral("pinKey0"), QStringLiteral("0"));
    // The glyph font may lack U+232B, so the key draws the matching icon.
    cell(QString::fromUtf16(deleteKey), QStringLiteral("delete.left"),
         QStringLiteral("pinKeyDelete"), tr("Delete"));
    return list;
}

void PinEntryModel::pressKey(const QString& key) {
    // The ASCII check keeps out digits from other scripts, which isDigit also accepts.
    if (key == QStringView(deleteKey))
        deleteDigit();
    else if (key.size() == 1 && key.front().isDigit() && key.front().unicode() < 0x80)
        handleDigit(key.front());
}

void PinEntryModel::handleDigit(QChar digit) {
    // A seventh digit is dropped, so entryFilled fires once per full entry.
    if (entered_.size() >= pinLength || !acceptsDigits())
        return;
    setEntered(entered_ + digit);
    if (entered_.size() == pinLength)
        entryFilled();
}

void PinEntryModel::deleteDigit() {
    if (!entered_.isEmpty())
        setEntered(entered_.chopped(1));
}

void PinEntryModel::clearEntry() {
    setEntered({});
}

void PinEntryModel::setShake(bool shake) {
    if (shake_ == shake)
        return;
    shake_ = shake;
    emit shakeChanged();
}

void PinEntryModel::setEntered(QString entered) {
    ++generation_;
    // The generation bumps on every call, even one that leaves the entry as it was.
    // filledCountChanged fires only when the length differs.
    const bool countChanged = entered.size() != entered_.size();
    entered_ = std::move(entered);
    if (countChanged)
        emit filledCountChanged();
}

} // namespace plr
