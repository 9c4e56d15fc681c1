#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace plr {

class WalletModel;
struct Config;

// The Nodes page: the proxy the wallet talks to, its peer count, the configured DNS seeds and
// the network's fixed parameters.
class NodesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString addressText READ addressText CONSTANT)
    Q_PROPERTY(QString peersText READ peersText NOTIFY changed)
    Q_PROPERTY(QStringList dnsSeeds READ dnsSeeds CONSTANT)
    Q_PROPERTY(QString networkText READ networkText NOTIFY changed)
    Q_PROPERTY(QString portText READ portText CONSTANT)
    Q_PROPERTY(QString magicText READ magicText CONSTANT)
    Q_PROPERTY(QString protocolText READ protocolText CONSTANT)
    // Said when the node runs on another network than the one the fixed rows describe.
    Q_PROPERTY(QString parametersNote READ parametersNote NOTIFY changed)

public:
    explicit NodesModel(QObject* parent = nullptr);
    NodesModel(WalletModel* wallet, const Config& config, QObject* parent = nullptr);

    QString addressText() const { return address_; }
    QString peersText() const;
    QStringList dnsSeeds() const { return dnsSeeds_; }
    QString networkText() const;
    QString portText() const { return QStringLiteral("8096"); }
    QString magicText() const { return QStringLiteral("0xC1A2B4DD"); }
    QString protocolText() const { return QStringLiteral("Pelorin P2P"); }
    QString parametersNote() const;

    // The page is shown: ask the node for its peer count, once.
    Q_INVOKABLE void appear();

    static QString parametersNoteFor(const QString& chain);

signals:
    void changed();

private:
    QPointer<WalletModel> wallet_;
    QString address_;
    QStringList dnsSeeds_;
};

} // namespace plr
