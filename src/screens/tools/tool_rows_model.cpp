/*
 * Serves a flat list of ToolRow records to QML by role name, and turns a tap on a row into either
 * a pageRequested signal or a call to the subclass's perform. Rows come only from the subclass's
 * buildRows and are read again on each reload. reload compares the new list with the current one,
 * then either resets the whole model or updates the differing rows in place. The count property
 * follows countChanged, which here is emitted only when a reset changes the number of rows.
 */
#include "tool_rows_model.h"

#include <algorithm>

namespace plr {

int ToolRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ToolRowsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ToolRow& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case SectionRole:
        return row.section;
    case SymbolRole:
        return row.symbol;
    case TitleRole:
        return row.title;
    case DetailRole:
        return row.detail;
    case NoteRole:
        return row.note;
    case ItemNameRole:
        return row.itemName;
    case ActionRole:
        return row.action;
    case EnabledRole:
        // A row reads as enabled only if it also has an action, so a row without one never looks
        // tappable even when its flag is set.
        return row.enabled && !row.action.isEmpty();
    case MonoNoteRole:
        return row.monoNote;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToolRowsModel::roleNames() const {
    return {{SectionRole, "section"}, {SymbolRole, "symbol"},      {TitleRole, "title"},
            {DetailRole, "detail"},   {NoteRole, "note"},          {ItemNameRole, "itemName"},
            {ActionRole, "rowAction"},   {EnabledRole, "rowEnabled"}, {MonoNoteRole, "monoNote"}};
}

const ToolRow* ToolRowsModel::row(const QString& itemName) const {
    // A linear search by item name; if item names repeat, the first matching row wins.
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const ToolRow& row) { return row.itemName == itemName; });
    return it == rows_.end() ? nullptr : &*it;
}

void ToolRowsModel::activate(const QString& itemName) {
    const ToolRow* tapped = row(itemName);
    if (!tapped || !tapped->enabled || tapped->action.isEmpty())
        return;
    // Copied: performing may rebuild the rows.
    const QString action = tapped->action;
    // "page:" is five characters, so mid(5) passes on only the name; for example, "page:about"
    // emits pageRequested("about").
    if (action.startsWith(QLatin1String("page:")))
        emit pageRequested(action.mid(5));
    else
        perform(action);
}

void ToolRowsModel::reload() {
    std::vector<ToolRow> next = buildRows();
    // Same shape means the same item names and sections in the same order; only then can rows be
    // replaced in place without a reset.
    const bool sameShape =
        next.size() == rows_.size() &&
        std::equal(next.begin(), next.end(), rows_.begin(), [](const auto& a, const auto& b) {
            return a.itemName == b.itemName && a.section == b.section;
        });
    if (!sameShape) {
        const bool countChanges = next.size() != rows_.size();
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
        // Emitted only when the number of rows differs; a reset from 4 rows to 4 reordered rows
        // emits nothing.
        if (countChanges)
            emit countChanged();
        return;
    }
    // Only the changed rows redraw, so a list keeps its place while figures move.
    for (size_t i = 0; i < next.size(); ++i) {
        // Uses ToolRow's defaulted equality over every field, so a row that has not changed emits
        // no dataChanged.
        if (next[i] == rows_[i])
            continue;
        rows_[i] = std::move(next[i]);
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}

} // namespace plr
