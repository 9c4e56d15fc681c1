/*
 * Drives the app through a fixed sequence of screens and saves a numbered PNG of each. buildScript
 * only queues Step records: a label, a condition polled until true, a settle delay and an optional
 * action. Nothing runs until start() starts the timer; poll() then advances at most one step per
 * tick, in the order the helpers appended them. click, typeDigits, invoke, waitFor, shot and
 * toolsPage each append one or more steps. The steps share the current index, the step's start
 * time, the settling flag, the picture counter, the flag for the node's answer and the overlaid
 * tools page. The tour ends with finished(0) after the last step, or finished(1) from fail().
 */
#include "app/devtools/tour.h"

#include "access/local_authentication.h"
#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "app/wallet_model.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

namespace plr {
namespace {

// Timer period. Each tick moves past at most one step, so a script of N steps takes at least N
// ticks.
constexpr int kPollMs = 20;
// Budget for a step's condition, counted from stepStarted_. Only the waiting phase is measured;
// the settle delay and the action are not.
constexpr int kStepTimeoutMs = 20000;
// The two PINs differ, so entering kOtherPin after kPin gives the mismatch during setup and
// "Incorrect PIN" on the lock screen.
const QString kPin = QStringLiteral("240913");
const QString kOtherPin = QStringLiteral("240918");

} // namespace

// driver_ works on the same window that shot() grabs, so presses and pictures see one scene.
Tour::Tour(QQuickWindow& window, PelorinApp& app, QString outDir, QObject* parent)
    : QObject(parent), window_(window), app_(app), driver_(window), outDir_(std::move(outDir)) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &Tour::poll);
    // With no wallet model, nodeAnswered_ stays false and the "node's answer" wait fails the tour
    // after kStepTimeoutMs.
    if (WalletModel* wallet = app_.wallet()) {
        // The flag is never reset, so a signal that comes before the main screen appears still
        // counts.
        connect(wallet, &WalletModel::balanceChanged, this, [this] { nodeAnswered_ = true; });
        // An error counts as an answer too: the tour goes on, and the step after the wait reports
        // the error.
        connect(wallet, &WalletModel::errorMessageChanged, this, [this] { nodeAnswered_ = true; });
        // A balance that stays what it was tells nothing; a good refresh moves the figures' time.
        connect(wallet, &WalletModel::figuresHealthChanged, this, [this] { nodeAnswered_ = true; });
    }
}

void Tour::start() {
    // mkpath also succeeds when the directory already exists. On failure the tour ends before any
    // step is built or the timer starts.
    if (!QDir().mkpath(outDir_)) {
        fail("cannot create " + outDir_);
        return;
    }
    // The whole script is queued before the first tick, so poll() only ever reads steps_.
    buildScript();
    // Set just before the timer starts, so the first step's timeout counts from now.
    stepStarted_ = QDateTime::currentMSecsSinceEpoch();
    timer_.start();
}

void Tour::buildScript() {
    // The intro counts as shown once its create button is visible and enabled.
    waitFor("the intro", [this] { return driver_.ready("createWalletButton"); });
    shot("intro");

    // Each click is one step: wait until the item is pressable, then press it.
    click("recoverWalletButton");
    waitFor("the recovery screen", [this] { return driver_.ready("recoverWalletView"); });
    shot("recover");
    // The submit button stays disabled while a word is missing; the model's own check is what
    // shows the message, so call it as the button would.
    invoke("recoverWalletView", "recoverWallet");
    // The error appears once the model's check has run with the words left empty.
    waitFor("the recovery error", [this] { return driver_.ready("recoverError"); });
    shot("recover-error");
    click("recoverBackButton");

    waitFor("the intro again", [this] { return driver_.ready("createWalletButton"); });
    click("createWalletButton");
    // Text waits need a visible item whose text property equals this string exactly.
    waitFor("PIN setup", [this] { return driver_.showsText("Set your PIN"); });
    shot("set-pin");
    // One click per digit on "pinKey" plus that digit, in order.
    typeDigits(kPin);
    waitFor("the confirmation stage", [this] { return driver_.showsText("Re-enter your PIN"); });
    shot("set-pin-confirm");
    // The second entry differs from the first, so the confirmation fails.
    typeDigits(kOtherPin);
    waitFor("the mismatch", [this] {
        return driver_.showsText(QString::fromUtf8("PINs don't match — try again"));
    });
    // The mismatch shows for 0.5 s before setup starts over.
    shot("set-pin-mismatch", 200);
    waitFor("PIN setup to start over", [this] { return driver_.showsText("Set your PIN"); });
    typeDigits(kPin);
    waitFor("the confirmation stage", [this] { return driver_.showsText("Re-enter your PIN"); });
    // This time the entries match, which completes setup and leads to the lock screen.
    typeDigits(kPin);

    waitFor("the lock screen", [this] { return driver_.ready("lockView"); });
    shot("lock");
    // A wrong PIN on the lock screen.
    typeDigits(kOtherPin);
    waitFor("\"Incorrect PIN\"", [this] { return driver_.showsText("Incorrect PIN"); });
    shot("lock-incorrect");
    // Where the device owner can prove who they are, "Forgot PIN?" asks for the account
    // password; elsewhere it would reset at once and end the tour, so it is left alone.
    if (ownerCheckAvailable()) {
        click("forgotPinButton");
        waitFor("the account password dialog", [this] { return driver_.ready("passwordDialog"); });
        shot("forgot-pin");
        click("passwordCancelButton");
        // The dialog being gone is taken as the return to the lock screen after cancelling.
        waitFor("the lock screen again", [this] { return !driver_.ready("passwordDialog"); });
    }
    // The right PIN unlocks.
    typeDigits(kPin);

    waitFor("the main screen", [this] { return driver_.ready("mainView"); });
    // nodeAnswered_ is set by the wallet connections made in the constructor.
    waitFor("the node's answer", [this] { return nodeAnswered_; });
    // A step with only an action: its condition is always true and it has no settle delay. It
    // reports a node error on stderr but returns true, so the tour continues.
    steps_.push_back({"the node's answer", [] { return true; }, 0,
                      [this] {
                          // The pictures are still worth having, but say they lack the node.
                          if (WalletModel* wallet = app_.wallet(); wallet && wallet->hasError())
                              std::fprintf(stderr, "pelorin-wallet: tour: the node failed: %s\n",
                                           qPrintable(wallet->errorMessage()));
                          // Returning true here keeps the tour going even when the node failed.
                          return true;
                      }});
    shot("home");
    // For example, "Send" presses "tabSend" and saves "NN-send.png". The default settle delay lets
    // each tab's transition finish.
    for (const char* tab : {"Send", "Receive", "History"}) {
        click(QStringLiteral("tab") + tab);
        shot(QString::fromLatin1(tab).toLower());
    }
    // The confirmation of Send Max to the wallet's own address, cancelled: the tour spends nothing.
    click("tabSend");
    // Sets the form's address through the page's model to the wallet's own receive address, then
    // presses Send Max. If the page, its model or the wallet is missing, or the property is
    // refused, the action returns false and the tour fails.
    steps_.push_back(
        {"Send to offer Send Max", [this] { return driver_.ready("sendMaxButton"); }, 0,
         [this] {
             QQuickItem* view = driver_.find("sendPage");
             auto* model = view ? view->property("model").value<QObject*>() : nullptr;
             WalletModel* wallet = app_.wallet();
             return model && wallet && model->setProperty("toAddress", wallet->receiveAddress()) &&
                    driver_.click("sendMaxButton");
         }});
    click("sendButton");
    waitFor("the send confirmation", [this] { return driver_.ready("confirmDialog"); });
    shot("send-confirm", 200);
    // Cancelling closes the dialog without sending.
    click("confirmCancelButton");
    waitFor("the send tab again", [this] { return !driver_.ready("confirmDialog"); });

    // The error dialog from a real refusal: the node takes no address it cannot parse, so this
    // spends nothing either.
    steps_.push_back({"Send to take a form", [this] { return driver_.ready("sendPage"); }, 0,
                      [this] {
                          QQuickItem* view = driver_.find("sendPage");
                          auto* model = view ? view->property("model").value<QObject*>() : nullptr;
                          return model && model->setProperty("toAddress", "nonsense") &&
                                 model->setProperty("amountText", "0.1");
                      }});
    click("sendButton");
    waitFor("the send confirmation", [this] { return driver_.ready("confirmDialog"); });
    // This time the send is confirmed; the node's refusal opens the result dialog.
    click("confirmSendButton");
    waitFor("the node's refusal", [this] { return driver_.ready("resultDialog"); });
    shot("send-error", 200);
    click("resultOkButton");
    waitFor("the send tab again", [this] { return !driver_.ready("resultDialog"); });

    click("tabHistory");
    // Presses the first history row. With no row shown, this step waits until the timeout fails
    // the tour.
    click("historyRow0");
    waitFor("a transaction's details", [this] { return driver_.ready("transactionDetails"); });
    shot("history-details", 200);
    click("closeDetailsButton");
    waitFor("the history again", [this] { return !driver_.ready("transactionDetails"); });

    click("tabScan");
    waitFor("the scanner sheet", [this] { return driver_.ready("scannerSheet"); });
    shot("scan");
    click("scannerCloseButton");
    // The condition only checks that the sheet has closed.
    waitFor("the send tab after the scanner", [this] { return !driver_.ready("scannerSheet"); });

    // The side menu, settings with the server key's confirmation (kept, not forgotten), Change
    // PIN and the security center.
    click("tabHome");
    click("sideMenuButton");
    waitFor("the side menu", [this] { return driver_.ready("sideMenu"); });
    shot("menu");
    click("menuSettings");
    waitFor("settings", [this] { return driver_.ready("settingsView"); });
    shot("settings");
    // The row may lie below the fold on a short window: tap it as the list would.
    steps_.push_back(
        {"settings to offer the server key", [this] { return driver_.ready("settingsView"); }, 0,
         [this] {
             QQuickItem* view = driver_.find("settingsView");
             auto* model = view ? view->property("model").value<QObject*>() : nullptr;
             // Calling activate with the row's name does what tapping that row would, whether or
             // not the row is on screen.
             return model && QMetaObject::invokeMethod(model, "activate",
                                                       Q_ARG(QString, "settingsForgetServerKey"));
         }});
    waitFor("the server key's confirmation",
            [this] { return driver_.ready("forgetServerKeyDialog"); });
    shot("forget-server-key", 200);
    // Cancel keeps the server key.
    click("forgetServerKeyCancelButton");
    waitFor("settings again", [this] { return !driver_.ready("forgetServerKeyDialog"); });
    click("settingsChangePin");
    waitFor("Change PIN", [this] { return driver_.ready("changePinView"); });
    shot("change-pin");
    // No waits are needed between these presses: each click step first waits until its target is
    // pressable.
    click("changePinBackButton");
    click("settingsBackButton");
    click("menuSecurity");
    waitFor("the security center", [this] { return driver_.ready("securityCenterView"); });
    shot("security-center");
    click("securityCloseButton");
    waitFor("the side menu again", [this] { return driver_.ready("sideMenu"); });
    // The tools pages, each over the main screen as the side menu opens it.
    waitFor("the node's chain", [this] { return !app_.wallet()->chain().isEmpty(); });
    toolsPage("SyncBlockchainView.qml", "sync");
    toolsPage("NodesView.qml", "nodes");
    // The action sets the price and saves it before the picture.
    toolsPage("PriceSettingView.qml", "price", [](QObject* model) {
        return model->setProperty("priceText", "0.15") && QMetaObject::invokeMethod(model, "save");
    });
    // The same page with a comma as the decimal separator, pictured as price-error.
    toolsPage("PriceSettingView.qml", "price-error", [](QObject* model) {
        return model->setProperty("priceText", "0,15") && QMetaObject::invokeMethod(model, "save");
    });
    toolsPage("ImportView.qml", "import");
    // The node's own refusal of a key it cannot read: nothing is imported.
    toolsPage(
        "ImportView.qml", "import-error",
        [](QObject* model) {
            // The ready check below waits until the model shows a message.
            return model->setProperty("privKey", "cNotAKey") &&
                   QMetaObject::invokeMethod(model, "importKey");
        },
        [](QObject* model) { return !model->property("message").toString().isEmpty(); });
    toolsPage("AboutView.qml", "about");
    toolsPage("LegalView.qml", "legal");
    // The end of the document, the notice and the closing line, once it is laid out.
    toolsPage("LegalView.qml", "legal-end", {}, [this](QObject*) {
        // page_ is the legal page that the step before this wait created.
        auto* flick = page_ ? page_->findChild<QQuickItem*>("toolsPageFlick") : nullptr;
        // Scroll distance to the end. For example, a content height of 3000 in an 800-high view
        // gives contentY 2200. Before layout this is not positive.
        const qreal end = flick ? flick->property("contentHeight").toReal() - flick->height() : 0;
        // Returning false while end is not yet positive makes the wait poll again until the page
        // is laid out.
        return end > 0 && flick->setProperty("contentY", end);
    });
}

// Queues up to four steps: create the page and run act, wait for ready if given, take the picture,
// then delete the page. file and act are captured by value because the step runs after this call
// returns.
void Tour::toolsPage(const QString& file, const QString& name,
                     std::function<bool(QObject* model)> act,
                     std::function<bool(QObject* model)> ready) {
    steps_.push_back({"the " + name + " page", [] { return true; }, 0,
                      [this, file, act] {
                          QQmlEngine* engine = qmlEngine(&window_);
                          // With no engine, the step fails the tour.
                          if (!engine)
                              return false;
                          QQmlComponent component(
                              engine, QUrl(QStringLiteral("qrc:/Pelorin/Screens/Tools/") + file));
                          // create() returns null if the file fails to load or its root is not a
                          // QQuickItem. The component's errors go to stderr and the tour fails.
                          auto* page = qobject_cast<QQuickItem*>(component.create());
                          if (!page) {
                              std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
                              return false;
                          }
                          // The page fills the content item and sits at z 1000, above the main
                          // screen, as the side menu lays it over.
                          page->setParentItem(window_.contentItem());
                          page->setSize(window_.contentItem()->size());
                          page->setZ(1000);
                          // page_ is a QPointer, so it becomes null once the page is deleted.
                          page_ = page;
                          auto* model = page->property("model").value<QObject*>();
                          // Without act the step succeeds. With act, the page also needs a model
                          // and act must return true.
                          return !act || (model && act(model));
                      }});
    if (ready)
        waitFor("the " + name + " page to be ready", [this, ready] {
            // The model is looked up again on each poll, since page_ may have changed.
            auto* model = page_ ? page_->property("model").value<QObject*>() : nullptr;
            return model && ready(model);
        });
    shot(name);
    steps_.push_back({"the " + name + " page to go", [] { return true; }, 0,
                      [this] {
                          // Deletes the page so the next tools page or screen shows without it.
                          // Deleting a null pointer does nothing.
                          delete page_.data();
                          return true;
                      }});
}

bool Tour::ownerCheckAvailable() {
    AppServices* services = AppServices::current();
    // False when no services are installed or they have no local authentication.
    return services && services->localAuth &&
           services->localAuth->canEvaluate(LocalAuthentication::Policy::deviceOwner);
}

void Tour::waitFor(QString what, std::function<bool()> until) {
    // Only a condition: no settle delay and no action.
    steps_.push_back({std::move(what), std::move(until), 0, nullptr});
}

void Tour::click(const QString& objectName) {
    steps_.push_back({"\"" + objectName + "\" to be pressable",
                      [this, objectName] { return driver_.ready(objectName); }, 0,
                      [this, objectName] { return driver_.click(objectName); }});
}

void Tour::typeDigits(const QString& digits) {
    for (QChar digit : digits)
        click(QStringLiteral("pinKey") + digit);
}

void Tour::invoke(const QString& objectName, const char* method) {
    steps_.push_back({"\"" + objectName + "\" to be shown",
                      [this, objectName] { return driver_.ready(objectName); }, 0,
                      [this, objectName, method] {
                          QQuickItem* view = driver_.find(objectName);
                          // The objectName's item must expose a model property holding a QObject.
                          auto* model = view->property("model").value<QObject*>();
                          return model && QMetaObject::invokeMethod(model, method);
                      }});
}

void Tour::shot(const QString& name, int settleMs) {
    steps_.push_back({"picture " + name, [] { return true; }, settleMs,
                      [this, name] {
                          // Taken only after the settle delay has passed.
                          const QImage image = window_.grabWindow();
                          const QString file = QDir(outDir_).filePath(
                              QString::asprintf("%02d-", ++pictures_) + name + ".png");
                          if (image.isNull() || !image.save(file))
                              return false;
                          // Each path is printed and flushed as soon as it is saved, so a reader
                          // of stdout sees it at once.
                          std::printf("%s\n", qPrintable(file));
                          std::fflush(stdout);
                          return true;
                      }});
}

void Tour::poll() {
    // Past the last step: stop the timer and report success.
    if (current_ >= steps_.size()) {
        timer_.stop();
        emit finished(0);
        return;
    }
    Step& step = steps_[current_];
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!settling_) {
        // The condition is checked on each tick, but not again once the step is settling.
        if (!step.until()) {
            // Only the wait for the condition is timed. The step stays current until the condition
            // holds or fail() stops the timer.
            if (now - stepStarted_ > kStepTimeoutMs)
                fail("timed out waiting for " + step.what);
            return;
        }
        // Settling starts from the tick on which the condition first held.
        settling_ = true;
        stepStarted_ = now;
    }
    // With settleMs 0 this never returns, so the action runs on the same tick the condition holds.
    // With 200, later ticks return until 200 ms have passed.
    if (now - stepStarted_ < step.settleMs)
        return;
    settling_ = false;
    // A step without an action counts as done.
    if (step.act && !step.act()) {
        fail("could not act on " + step.what);
        return;
    }
    ++current_;
    // The next step's timeout counts from this moment.
    stepStarted_ = now;
}

void Tour::fail(const QString& why) {
    // Stopping the timer first means no step runs after a failure.
    timer_.stop();
    std::fprintf(stderr, "pelorin-wallet: tour: %s\n", qPrintable(why));
    emit finished(1);
}

} // namespace plr
