#pragma once

#include "tool_rows_model.h"

#include <QPointer>
#include <QString>

namespace plr {

struct Config;
class WalletModel;

// The side menu: a small wallet header and three groups of rows, each leading where its label
// says: a main tab, a tools page, a configured support link, or back to the lock screen.
class SideMenuModel : public ToolRowsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY headerChanged)
    Q_PROPERTY(QString addressText READ addressText NOTIFY headerChanged)

public:
    // From QML: the running app's wallet and configuration.
    explicit SideMenuModel(QObject* parent = nullptr);
    // `config` may be null (no links configured); it must outlive the model.
    SideMenuModel(WalletModel* wallet, const Config* config, QObject* parent = nullptr);

    bool showing() const { return showing_; }
    void setShowing(bool showing);
    QString balanceText() const;
    QString addressText() const;

    // The header's texts for given figures, for tables of cases.
    static QString balanceFor(double balance);
    static QString addressFor(const QString& receiveAddress);

signals:
    void showingChanged();
    void headerChanged();
    // Close the menu and show this main tab (MainViewModel::Tab).
    void tabRequested(int tab);
    // Close the menu and lock the wallet.
    void lockRequested();

protected:
    std::vector<ToolRow> buildRows() const override;
    void perform(const QString& action) override;

private:
    QPointer<WalletModel> wallet_;
    QString supportUrl_;
    QString reviewUrl_;
    bool showing_ = false;
};

} // namespace plr
