/*
 * Serves the main screen's fixed list of tabs from a constant table indexed by the Tab enum, so
 * row numbers and Tab values are the same.
 */
#include "screens/wallet/main_tabs_model.h"

namespace plr {
namespace {

struct TabInfo {
    const char* title;
    const char* icon;
    const char* objectName;
};

// Entries must follow the order of the Tab enum, because row n is Tab n. The titles are only
// marked for translation here, under the plr::MainTabsModel context.
constexpr TabInfo kTabs[MainTabsModel::Count] = {
    {QT_TRANSLATE_NOOP("plr::MainTabsModel", "Home"), "house.fill", "tabHome"},
    {QT_TRANSLATE_NOOP("plr::MainTabsModel", "Send"), "arrow.up.circle.fill", "tabSend"},
    {QT_TRANSLATE_NOOP("plr::MainTabsModel", "Receive"), "arrow.down.circle.fill", "tabReceive"},
    {QT_TRANSLATE_NOOP("plr::MainTabsModel", "History"), "clock.fill", "tabHistory"},
    {QT_TRANSLATE_NOOP("plr::MainTabsModel", "Scan"), "qrcode.viewfinder", "tabScan"},
};

} // namespace

int MainTabsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QVariant MainTabsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TabInfo& tab = kTabs[index.row()];
    switch (role) {
    case TabRole:
        // The row number is returned as the Tab value.
        return index.row();
    case TitleRole:
        // tr translates the text marked in the table; the marking context has to match this
        // class's name for the lookup to succeed.
        return tr(tab.title);
    case IconRole:
        return QString::fromUtf8(tab.icon);
    case ObjectNameRole:
        return QString::fromUtf8(tab.objectName);
    default:
        return {};
    }
}

QHash<int, QByteArray> MainTabsModel::roleNames() const {
    // The icon is published as "symbol" and the object name as "itemName", the same role names
    // ToolRowsModel uses.
    return {
        {TabRole, "tab"}, {TitleRole, "title"}, {IconRole, "symbol"}, {ObjectNameRole, "itemName"}};
}

} // namespace plr
