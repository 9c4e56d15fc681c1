#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace plr {

class PLRRPCClient;
class Scheduler;

// The Import Key page: hands one WIF key to the node wallet with "importprivkey", without a
// rescan. The key lives only in this model while the page is open: it is never stored or
// logged, and it is wiped after a success and when the page goes.
class ImportModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString privKey READ privKey WRITE setPrivKey NOTIFY privKeyChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY stageChanged)
    Q_PROPERTY(bool canImport READ canImport NOTIFY stageChanged)
    Q_PROPERTY(QString message READ message NOTIFY stageChanged)
    // Under a success: what the import without a rescan means for earlier payments.
    Q_PROPERTY(QString messageDetail READ messageDetail NOTIFY stageChanged)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY stageChanged)

public:
    explicit ImportModel(QObject* parent = nullptr);
    ImportModel(PLRRPCClient& rpc, Scheduler& scheduler, QObject* parent = nullptr);
    ~ImportModel() override;

    QString privKey() const { return privKey_; }
    void setPrivKey(const QString& key);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    bool isImporting() const { return importing_; }
    // A key is typed and no import is under way.
    bool canImport() const;
    QString message() const { return message_; }
    QString messageDetail() const { return messageDetail_; }
    bool succeeded() const { return succeeded_; }

    // Sends the key exactly as typed; a second call while one is under way does nothing.
    Q_INVOKABLE void importKey();
    // The page is going: the key goes with it.
    Q_INVOKABLE void leave();

signals:
    void privKeyChanged();
    void labelChanged();
    void stageChanged();

private:
    void finish(bool ok, bool outcomeUnknown, const QString& error);
    void wipeKey();

    PLRRPCClient* rpc_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    // Answers that arrive after the page is gone find this expired and are dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    QString privKey_;
    QString label_;
    bool importing_ = false;
    QString message_;
    QString messageDetail_;
    bool succeeded_ = false;
};

} // namespace plr
