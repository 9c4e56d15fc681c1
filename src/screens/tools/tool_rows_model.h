#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace plr {

// One row of a tools list: the menu, settings and the security center.
struct ToolRow {
    QString section;
    QString symbol; // platform icon name
    QString title;
    QString detail; // short, at the row's end; empty for none
    QString note;   // longer, under the title; empty for none
    QString itemName;
    // What a tap does: "page:NAME" opens that page, "tab:N" selects main tab N, "url:LINK" opens
    // the link, other words are the model's own actions; empty for none.
    QString action;
    bool enabled = true;
    bool monoNote = false; // the note is a key or code, set in the monospaced face

    bool operator==(const ToolRow&) const = default;
};

// The rows of a tools list, rebuilt from their facts whenever one changes. Subclasses say which
// rows there are; adding a setting is adding one row there.
class ToolRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        SectionRole = Qt::UserRole + 1,
        SymbolRole,
        TitleRole,
        DetailRole,
        NoteRole,
        ItemNameRole,
        ActionRole,
        EnabledRole,
        MonoNoteRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<ToolRow>& rows() const { return rows_; }
    // The row of that item name, or nullptr.
    const ToolRow* row(const QString& itemName) const;

    // A row was tapped. Pages open through pageRequested(); the rest is the model's.
    Q_INVOKABLE void activate(const QString& itemName);
    // Reads every fact again (a page shows again, a setting changed elsewhere).
    Q_INVOKABLE void reload();

signals:
    void countChanged();
    void pageRequested(const QString& page);

protected:
    virtual std::vector<ToolRow> buildRows() const = 0;
    // An action other than "page:"; the row is enabled.
    virtual void perform(const QString& action) { Q_UNUSED(action); }

private:
    std::vector<ToolRow> rows_;
};

} // namespace plr
