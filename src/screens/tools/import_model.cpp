/*
 * Holds one private key typed on a page and hands it to the node through the RPC client, then
 * reports the node's answer. importKey marks the model busy and sends the call. The answer is
 * carried back through the scheduler to finish, which clears the busy flag, sets the message and,
 * on success, wipes the key. The alive_ token lets answers that outlive the model be dropped, and
 * leave or the destructor wipes the key when the page goes.
 */
#include "screens/tools/import_model.h"

#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "net/rpc_client.h"
#include "platform/scheduler.h"
#include "state/wallet_core.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace plr {
namespace {

// Null when there is no running app or it has no core; canImport is then false for good.
PLRRPCClient* appRpc() {
    PelorinApp* app = PelorinApp::current();
    return app && app->core() ? &app->core()->rpc() : nullptr;
}

// Drops the key, overwriting its characters first where this model alone holds them (a buffer
// still shared with the field is the field's to clear).
void wipe(QString& text) {
    // fill on a shared buffer would detach and overwrite only a fresh copy, so only an unshared
    // buffer is zeroed.
    if (text.isDetached())
        text.fill(QChar(u'\0'));
    text = QString();
}

} // namespace

// scheduler_ is set only when a client was found, and canImport needs rpc_, so importKey never
// reaches a null scheduler.
ImportModel::ImportModel(QObject* parent) : QObject(parent), rpc_(appRpc()) {
    if (rpc_)
        scheduler_ = &appScheduler();
}

ImportModel::ImportModel(PLRRPCClient& rpc, Scheduler& scheduler, QObject* parent)
    : QObject(parent), rpc_(&rpc), scheduler_(&scheduler) {}

ImportModel::~ImportModel() {
    wipe(privKey_);
}

void ImportModel::setPrivKey(const QString& key) {
    if (key == privKey_)
        return;
    // Read before the change so stageChanged fires only when canImport flips, for example when an
    // empty field gets its first character.
    const bool couldImport = canImport();
    privKey_ = key;
    emit privKeyChanged();
    if (canImport() != couldImport)
        emit stageChanged();
}

void ImportModel::setLabel(const QString& label) {
    if (label == label_)
        return;
    label_ = label;
    emit labelChanged();
}

bool ImportModel::canImport() const {
    return !privKey_.isEmpty() && !importing_ && rpc_;
}

void ImportModel::importKey() {
    if (!canImport())
        return;
    importing_ = true;
    emit stageChanged();

    // Key and label go as typed: the node is the judge of the key. No rescan: the third param.
    nlohmann::json params =
        nlohmann::json::array({privKey_.toStdString(), label_.toStdString(), false});
    using Text = std::optional<std::string>;
    // A weak copy, so the callback does not keep the token alive itself; otherwise the expiry
    // check below could never fail.
    std::weak_ptr<int> alive = alive_;
    // Bound by reference now, so the callback does not have to read scheduler_ through this.
    Scheduler& scheduler = *scheduler_;
    rpc_->call<Text>(
        "importprivkey", std::move(params), true, [this, alive, &scheduler](Result<Text> result) {
            // Everything needed is taken out of result here, so only plain values cross to the
            // scheduler.
            const bool ok = result.ok();
            const bool unknown = !ok && result.error().outcomeUnknown();
            const QString error =
                ok ? QString() : QString::fromStdString(result.error().errorDescription());
            scheduler.post([this, alive, ok, unknown, error] {
                // Expires once the model is destroyed, so finish never runs on a dead model.
                if (alive.lock())
                    finish(ok, unknown, error);
            });
        });
}

void ImportModel::finish(bool ok, bool outcomeUnknown, const QString& error) {
    importing_ = false;
    succeeded_ = ok;
    if (ok) {
        wipeKey();
        message_ = tr("Key imported successfully");
        messageDetail_ = tr("Payments this key received before now appear only after the node "
                            "rescans the chain. Payments from now on count at once.");
    } else {
        // On failure the key stays in the field, so the user can send it again.
        message_ = error;
        messageDetail_ = outcomeUnknown ? tr("The node may have imported the key before the "
                                             "answer was lost. Importing it again does no harm.")
                                        : QString();
    }
    emit stageChanged();
}

void ImportModel::leave() {
    wipeKey();
}

// With an empty key there is nothing to wipe and no signal is sent, so repeated leave calls stay
// quiet.
void ImportModel::wipeKey() {
    if (privKey_.isEmpty())
        return;
    wipe(privKey_);
    emit privKeyChanged();
    emit stageChanged();
}

} // namespace plr
