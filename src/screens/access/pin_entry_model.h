#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace plr {

// What the keypad and the dot row share: up to six digits, delete, and the shake flag.
// The digits never leave the model; views see only how many are entered.
class PinEntryModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int dotCount READ dotCount CONSTANT)
    Q_PROPERTY(int filledCount READ filledCount NOTIFY filledCountChanged)
    Q_PROPERTY(bool shake READ shake NOTIFY shakeChanged)
    // Keypad cells in reading order: {text, symbol, enabled, name, label}.
    Q_PROPERTY(QVariantList keys READ keys CONSTANT)

public:
    static constexpr int pinLength = 6;
    static constexpr auto deleteKey = u"\u232B";

    explicit PinEntryModel(QObject* parent = nullptr);

    int dotCount() const { return pinLength; }
    int filledCount() const { return static_cast<int>(entered_.size()); }
    bool shake() const { return shake_; }
    static QVariantList keys();

    // A keypad cell was tapped: the delete key deletes, a digit key enters, the blank cell
    // does nothing.
    Q_INVOKABLE void pressKey(const QString& key);
    void handleDigit(QChar digit);
    void deleteDigit();

signals:
    void filledCountChanged();
    void shakeChanged();

protected:
    // The sixth digit has just been entered.
    virtual void entryFilled() = 0;
    // False while digits are refused (the lock screen's wait after wrong PINs).
    virtual bool acceptsDigits() { return true; }

    const QString& entered() const { return entered_; }
    // Bumped by every change of the entry, so delayed work can tell that it is stale.
    quint64 entryGeneration() const { return generation_; }
    void clearEntry();
    void setShake(bool shake);

private:
    void setEntered(QString entered);

    QString entered_;
    bool shake_ = false;
    quint64 generation_ = 0;
};

} // namespace plr
