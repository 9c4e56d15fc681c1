#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

class WalletModel;

// The Sync Status page: block count, sync progress and peers as the wallet last heard them.
class SyncModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString blocksText READ blocksText NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString peersText READ peersText NOTIFY changed)
    Q_PROPERTY(QString networkText READ networkText NOTIFY changed)
    // One line under the rows that says what the figures mean.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    explicit SyncModel(QObject* parent = nullptr);
    explicit SyncModel(WalletModel* wallet, QObject* parent = nullptr);

    QString blocksText() const;
    QString progressText() const;
    QString peersText() const;
    QString networkText() const;
    QString statusText() const;

    // The page is shown: ask the node for fresh chain figures, once.
    Q_INVOKABLE void appear();

    // For tables of cases.
    static QString progressTextFor(double progress);
    static QString statusTextFor(qint64 blocks, double progress, qint64 connections);

signals:
    void changed();

private:
    QPointer<WalletModel> wallet_;
};

} // namespace plr
