#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace plr {

class DefaultsStore;
class WalletModel;

// The PLR Price page: a hand-set USD price, stored and published at once, until the price file
// brings the next one.
class PriceSettingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString priceText READ priceText WRITE setPriceText NOTIFY priceTextChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY outcomeChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY outcomeChanged)
    Q_PROPERTY(QString priceRowText READ priceRowText NOTIFY figuresChanged)
    Q_PROPERTY(QString balanceValueText READ balanceValueText NOTIFY figuresChanged)

public:
    explicit PriceSettingModel(QObject* parent = nullptr);
    PriceSettingModel(WalletModel* wallet, DefaultsStore* defaults, QObject* parent = nullptr);

    QString priceText() const { return priceText_; }
    // An edit: whatever the last Save said no longer applies.
    void setPriceText(const QString& text);
    bool saved() const { return saved_; }
    QString errorText() const { return errorText_; }
    QString priceRowText() const;
    QString balanceValueText() const;

    // The page is shown: the field starts with the price now in force, if one is set.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void save();

    // The whole text as one decimal number with a full stop, optional sign and exponent; then a
    // price the wallet can use: finite and not negative. `error` says why not.
    struct Parsed {
        std::optional<double> price;
        QString error;
    };
    static Parsed parsePrice(const QString& text);
    // The shortest text that reads back as `price`, with a decimal point ("2.0", "0.15"); empty
    // when no price is set.
    static QString prefillFor(double price);
    static QString priceRowTextFor(double price);
    static QString balanceValueTextFor(double price, double balance);

signals:
    void priceTextChanged();
    void outcomeChanged();
    void figuresChanged();

private:
    void setOutcome(bool saved, const QString& error);

    QPointer<WalletModel> wallet_;
    DefaultsStore* defaults_ = nullptr;
    QString priceText_;
    bool saved_ = false;
    QString errorText_;
};

} // namespace plr
