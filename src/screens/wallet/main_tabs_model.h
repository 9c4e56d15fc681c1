#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace plr {

// The five tabs of the main screen in order, with their titles and icon symbol names.
class MainTabsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainViewModel")

public:
    enum Tab { Home, Send, Receive, History, Scan, Count };
    enum Role { TabRole = Qt::UserRole + 1, TitleRole, IconRole, ObjectNameRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace plr
