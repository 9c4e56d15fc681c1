/*
 * Finds items in the live scene by objectName or by shown text, and presses them with synthetic
 * mouse events. All three lookups use one depth-first search from the window's content item that
 * skips hidden or fully transparent subtrees. So ready, find and click only ever see what is on
 * screen.
 */
#include "app/devtools/ui_driver.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace plr {
namespace {

bool shown(const QQuickItem* item) {
    // An item faded to opacity 0 counts as not shown, even while it is still visible.
    return item->isVisible() && item->opacity() > 0;
}

// Parent is checked before its children, in childItems order, and the first match wins. A hidden
// parent hides its whole subtree.
QQuickItem* search(QQuickItem* item, const std::function<bool(QQuickItem*)>& match) {
    if (!shown(item))
        return nullptr;
    if (match(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, match))
            return found;
    return nullptr;
}

} // namespace

QQuickItem* UiDriver::find(const QString& objectName) const {
    return search(window_.contentItem(),
                  [&](QQuickItem* item) { return item->objectName() == objectName; });
}

bool UiDriver::ready(const QString& objectName) const {
    const QQuickItem* item = find(objectName);
    return item && item->isEnabled();
}

bool UiDriver::showsText(const QString& text) const {
    return search(window_.contentItem(), [&](QQuickItem* item) {
               // Items with no text property give an invalid value and never match.
               const QVariant value = item->property("text");
               return value.isValid() && value.toString() == text;
           }) != nullptr;
}

bool UiDriver::click(const QString& objectName) {
    QQuickItem* item = find(objectName);
    if (!item || !item->isEnabled())
        return false;
    // The item's centre in scene coordinates. For example, a 100×40 item is pressed at its local
    // point (50, 20).
    const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window_.mapToGlobal(scene);
    // Timestamps far apart, so that no two presses read as a double click.
    timestamp_ += 1000;
    // Press and release go straight to the window with sendEvent, so the click is handled before
    // this returns. The release is stamped 50 ms after the press.
    QMouseEvent press(QEvent::MouseButtonPress, scene, scene, global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(timestamp_);
    QCoreApplication::sendEvent(&window_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, scene, scene, global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(timestamp_ + 50);
    QCoreApplication::sendEvent(&window_, &release);
    return true;
}

} // namespace plr
