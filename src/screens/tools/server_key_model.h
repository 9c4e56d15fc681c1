#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>

namespace plr {

class ServerKeyPins;
class WalletModel;

// The key the wallet trusts for its server, and the deliberate way to forget it when the
// server's operator changed it: the next connection then pins the key it is offered. The same
// forgetting as the command line's forget-server-key.
class ServerKeyModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString server READ server CONSTANT)
    Q_PROPERTY(QString pin READ pin NOTIFY changed)
    Q_PROPERTY(Source source READ source NOTIFY changed)
    Q_PROPERTY(bool canForget READ canForget NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    enum Source { None, FirstUse, Configured };
    Q_ENUM(Source)

    // From QML: the running app's pins, server and wallet.
    explicit ServerKeyModel(QObject* parent = nullptr);
    // `pins` may be null (no core); it must outlive the model.
    ServerKeyModel(ServerKeyPins* pins, std::string host, int port, WalletModel* wallet,
                   QObject* parent = nullptr);

    QString server() const;
    // "sha256//BASE64", empty when no key is pinned.
    QString pin() const { return pin_; }
    Source source() const { return source_; }
    bool canForget() const { return source_ == FirstUse; }
    // Short, for a settings row.
    QString stateText() const { return stateFor(source_); }
    // What forgetting means here, for the confirmation.
    QString message() const;

    // Forgets the stored key and asks the node for fresh figures, so the new key is pinned now.
    // Does nothing where the configuration sets the key.
    Q_INVOKABLE bool forget();
    Q_INVOKABLE void reload();

    static QString stateFor(Source source);

signals:
    void changed();
    void forgotten();

private:
    ServerKeyPins* pins_;
    std::string host_;
    int port_;
    QPointer<WalletModel> wallet_;
    QString pin_;
    Source source_ = None;
};

} // namespace plr
