#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

class WalletModel;
struct Config;

// The About page: the coin, the network and node the wallet really uses, and this app on the
// system it really runs on.
class AboutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString coinText READ coinText CONSTANT)
    Q_PROPERTY(QString tickerText READ tickerText CONSTANT)
    Q_PROPERTY(QString networkText READ networkText NOTIFY changed)
    Q_PROPERTY(QString nodeText READ nodeText CONSTANT)
    // "Linux App", "Android App", ...: the platform row's label; its value is the version.
    Q_PROPERTY(QString platformLabel READ platformLabel CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString systemText READ systemText CONSTANT)

public:
    explicit AboutModel(QObject* parent = nullptr);
    AboutModel(WalletModel* wallet, const Config& config, QObject* parent = nullptr);

    QString coinText() const { return QStringLiteral("PelorinCore v1"); }
    QString tickerText() const { return QStringLiteral("PLR"); }
    QString networkText() const;
    QString nodeText() const { return node_; }
    QString platformLabel() const;
    QString versionText() const;
    QString systemText() const;

    // The platform's name from QSysInfo's kernel and product types.
    static QString platformNameFor(const QString& kernelType, const QString& productType);

signals:
    void changed();

private:
    QPointer<WalletModel> wallet_;
    QString node_;
};

} // namespace plr
