#pragma once

#include "app/devtools/ui_driver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace plr {

class PelorinApp;

// Walks every screen of a fresh profile as a person would (first run, recovery with its error,
// PIN setup with a mismatch, the lock screen with a wrong PIN and the account password dialog,
// each main tab) and saves
// DIR/NN-name.png of each. Emits finished(0) when all pictures are saved, else finished(1) after
// naming the step that failed on stderr.
class Tour : public QObject {
    Q_OBJECT

public:
    Tour(QQuickWindow& window, PelorinApp& app, QString outDir, QObject* parent = nullptr);

    void start();

signals:
    void finished(int exitCode);

private:
    struct Step {
        QString what;
        std::function<bool()> until; // polled until true
        int settleMs = 0;            // then this long for animations to end
        std::function<bool()> act;   // then this; false fails the tour
    };

    void buildScript();
    static bool ownerCheckAvailable();
    void waitFor(QString what, std::function<bool()> until);
    void click(const QString& objectName);
    void typeDigits(const QString& digits);
    void invoke(const QString& objectName, const char* method);
    // A tools page laid over the window, as the side menu opens it; `act` then prepares what the
    // picture shows, `ready` says when it shows it, and the page goes once it is pictured.
    void toolsPage(const QString& file, const QString& name,
                   std::function<bool(QObject* model)> act = {},
                   std::function<bool(QObject* model)> ready = {});
    // Long enough for the shake (0.5 s) and transitions to come to rest.
    static constexpr int kSettleMs = 700;
    void shot(const QString& name, int settleMs = kSettleMs);

    void poll();
    void fail(const QString& why);

    QQuickWindow& window_;
    PelorinApp& app_;
    UiDriver driver_;
    QString outDir_;
    std::vector<Step> steps_;
    size_t current_ = 0;
    qint64 stepStarted_ = 0;
    bool settling_ = false;
    int pictures_ = 0;
    bool nodeAnswered_ = false;
    QTimer timer_;
    QPointer<QQuickItem> page_;
};

} // namespace plr
