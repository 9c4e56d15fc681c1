/*
 * Lets the user type a USD price for PLR, checks it, writes it to the defaults store and then to
 * the wallet state. It also shows the price in force and the balance's value at that price.
 * priceText is the field, saved and errorText report the last Save, and the two figures refresh
 * whenever the wallet's price or balance changes. The static helpers hold the parsing and
 * formatting, so they can be used without a model.
 */
#include "screens/tools/price_setting_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "platform/defaults_store.h"
#include "state/amount_text.h"
#include "state/wallet_core.h"
#include "state/wallet_state.h"

#include <charconv>
#include <cmath>

namespace plr {
namespace {

// Shown for the balance value when there is no usable price or the product is not finite.
constexpr const char* kDash = "\u2014";
// Fixed notation reads better than an exponent for any price a person would type.
constexpr size_t kMaxFixedChars = 24;

// Zero, negatives, NaN and infinities all count as no price; zero is how "not set" is stored.
bool isPrice(double price) {
    return std::isfinite(price) && price > 0;
}

// Null without a running app or core; save then reports that the price could not be stored.
DefaultsStore* appDefaults() {
    PelorinApp* app = PelorinApp::current();
    return app && app->core() ? &app->core()->defaults() : nullptr;
}

} // namespace

PriceSettingModel::PriceSettingModel(QObject* parent)
    : PriceSettingModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr,
                        appDefaults(), parent) {}

PriceSettingModel::PriceSettingModel(WalletModel* wallet, DefaultsStore* defaults, QObject* parent)
    : QObject(parent), wallet_(wallet), defaults_(defaults) {
    if (!wallet_)
        return;
    // Both figures depend on both values, so a change to either re-emits figuresChanged.
    connect(wallet_, &WalletModel::plrPriceUSDChanged, this, &PriceSettingModel::figuresChanged);
    connect(wallet_, &WalletModel::balanceChanged, this, &PriceSettingModel::figuresChanged);
}

void PriceSettingModel::setPriceText(const QString& text) {
    if (text == priceText_)
        return;
    priceText_ = text;
    emit priceTextChanged();
    // Clearing here means a "saved" mark or an error never sits beside a text it was not about.
    setOutcome(false, {});
}

QString PriceSettingModel::priceRowText() const {
    return priceRowTextFor(wallet_ ? wallet_->plrPriceUSD() : 0);
}

QString PriceSettingModel::balanceValueText() const {
    return wallet_ ? balanceValueTextFor(wallet_->plrPriceUSD(), wallet_->balance())
                   : balanceValueTextFor(0, 0);
}

void PriceSettingModel::appear() {
    // Sets the field directly, without setOutcome, so an earlier message stays until the next edit
    // or Save. With no price set, the field is left as it is.
    const QString prefill = prefillFor(wallet_ ? wallet_->plrPriceUSD() : 0);
    if (prefill.isEmpty())
        return;
    priceText_ = prefill;
    emit priceTextChanged();
}

void PriceSettingModel::save() {
    // A Save answers for itself: the last one's outcome goes first.
    setOutcome(false, {});
    const Parsed parsed = parsePrice(priceText_);
    if (!parsed.price) {
        setOutcome(false, parsed.error);
        return;
    }
    // The store is written first, and the wallet state is updated only when that write succeeds,
    // so the shown price never runs ahead of the stored one.
    if (!wallet_ || !defaults_ || !defaults_->setDouble(WalletState::kPriceKey, *parsed.price)) {
        setOutcome(false, tr("The price could not be stored"));
        return;
    }
    wallet_->state().setPlrPriceUSD(*parsed.price);
    setOutcome(true, {});
}

void PriceSettingModel::setOutcome(bool saved, const QString& error) {
    // A repeated identical outcome emits nothing, for example clearing an outcome that is already
    // clear.
    if (saved == saved_ && error == errorText_)
        return;
    saved_ = saved;
    errorText_ = error;
    emit outcomeChanged();
}

PriceSettingModel::Parsed PriceSettingModel::parsePrice(const QString& text) {
    // Digits, a point, signs and an exponent only: this keeps out what strtod would also take,
    // the hexadecimal form, "inf" and "nan".
    for (const QChar c : text) {
        // An empty text passes this loop and is left to parseAmountText.
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' ||
                             c == u'e' || c == u'E';
        if (!allowed)
            return {std::nullopt, tr("Not a number")};
    }
    const auto value = parseAmountText(text.toStdString());
    if (!value)
        return {std::nullopt, tr("Not a number")};
    // Reached when the parser yields an infinity for text that passed the filter.
    if (!std::isfinite(*value))
        return {std::nullopt, tr("Too large to be a price")};
    if (*value < 0)
        return {std::nullopt, tr("A price cannot be negative")};
    // -0 is stored as 0, "not set".
    return {*value == 0 ? 0.0 : *value, {}};
}

QString PriceSettingModel::prefillFor(double price) {
    if (!isPrice(price))
        return {};
    char buffer[400]; // fixed notation of the largest double
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, price);
    if (shortest.ec != std::errc())
        return {};
    std::string text(buffer, shortest.ptr);
    // For example, 1e-7 comes out as "1e-07"; fixed notation gives "0.0000001", nine characters,
    // so that is used. A number whose fixed form is longer than 24 characters keeps its exponent.
    if (text.find('e') != std::string::npos) {
        const auto fixed =
            std::to_chars(buffer, buffer + sizeof buffer, price, std::chars_format::fixed);
        if (fixed.ec == std::errc() && size_t(fixed.ptr - buffer) <= kMaxFixedChars)
            text.assign(buffer, fixed.ptr);
    }
    // For example, 2 comes out as "2" and becomes "2.0"; "0.15" already has a point, and an
    // exponent form is left as it is.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

QString PriceSettingModel::priceRowTextFor(double price) {
    if (!isPrice(price))
        return tr("Not set");
    return QLatin1Char('$') + QString::fromStdString(decimalText(price, 6));
}

QString PriceSettingModel::balanceValueTextFor(double price, double balance) {
    if (!isPrice(price))
        return QString::fromUtf8(kDash);
    // A huge price times a large balance can overflow to infinity, which shows as the dash.
    const double value = price * balance;
    if (!std::isfinite(value))
        return QString::fromUtf8(kDash);
    return QLatin1Char('$') + QString::fromStdString(decimalText(value, 4));
}

} // namespace plr
