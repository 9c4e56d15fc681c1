#pragma once

#include "access/fingerprint_reader.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

namespace plr {

class FprintdScan;

struct FprintdOptions {
    // Each call to fprintd: it answers at once, unless the bus has to start it first.
    std::chrono::milliseconds callTimeout{5000};
    // A scan that never reports ends as a failure.
    std::chrono::milliseconds verifyTimeout{30000};
    // Whose fingers count; empty means the account running the wallet.
    QString userName;
};

// Fingerprints through fprintd: its default reader, and any enrolled finger of the user.
// Lives on one thread with an event loop; verify() may be called from any thread.
class FprintdReader final : public QObject, public FingerprintReader {
    Q_OBJECT
public:
    // `bus` is the system bus in the app; tests give a private one.
    explicit FprintdReader(QDBusConnection bus = QDBusConnection::systemBus(),
                           FprintdOptions options = {}, QObject* parent = nullptr);
    // A scan in progress ends as a failure, and the reader is handed back to fprintd.
    ~FprintdReader() override;

    // Blocks for at most two calls of `callTimeout`.
    bool canVerify() override;
    // Fails at once while an earlier scan still holds the reader.
    void verify(Result result) override;

private:
    void start(Result result);

    QDBusConnection bus_;
    FprintdOptions options_;
    QPointer<FprintdScan> scan_;
};

} // namespace plr
