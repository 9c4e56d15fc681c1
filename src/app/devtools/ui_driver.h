#pragma once

#include <QString>

class QQuickItem;
class QQuickWindow;

namespace plr {

// Presses what a person would press, by objectName, on a live window: used by the tour and by
// the start-up benchmark's unlock. Tests use QTest for the same.
class UiDriver {
public:
    explicit UiDriver(QQuickWindow& window) : window_(window) {}

    // The first visible item with this objectName, searching the whole scene including popups.
    QQuickItem* find(const QString& objectName) const;
    // Whether an item with this objectName is visible and enabled.
    bool ready(const QString& objectName) const;
    // Whether a visible item shows exactly this text.
    bool showsText(const QString& text) const;
    // Clicks the centre of the named item; false when it is not there, hidden or disabled.
    bool click(const QString& objectName);

private:
    QQuickWindow& window_;
    ulong timestamp_ = 0;
};

} // namespace plr
