#include "screens/wallet/sync_status_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "ui/plr_color.h"
#include "ui/theme.h"

namespace plr {

SyncStatusModel::SyncStatusModel(QObject* parent)
    : SyncStatusModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr, parent) {}

SyncStatusModel::SyncStatusModel(WalletModel* wallet, QObject* parent)
    : QObject(parent), wallet_(wallet) {
    const Theme theme;
    steps_.setInterval(theme.pulseStep);
    steps_.setTimerType(Qt::CoarseTimer);
    const qreal step = qreal(theme.pulseStep) / theme.pulsePeriod;
    connect(&steps_, &QTimer::timeout, this, [this, step] {
        phase_ = phase_ + step >= 1 - 1e-9 ? 0 : phase_ + step;
        emit phaseChanged();
    });
    if (wallet_)
        connect(wallet_, &WalletModel::connectionsChanged, this, [this] {
            updateTimer();
            emit changed();
        });
}

void SyncStatusModel::setAnimating(bool animating) {
    if (animating == animating_)
        return;
    animating_ = animating;
    updateTimer();
    emit animatingChanged();
}

void SyncStatusModel::updateTimer() {
    const bool run = animating_ && pulse();
    if (run == steps_.isActive())
        return;
    if (run) {
        steps_.start();
    } else {
        steps_.stop();
        phase_ = 0;
        emit phaseChanged();
    }
}

bool SyncStatusModel::connected() const {
    return wallet_ && wallet_->connections() > 0;
}

QString SyncStatusModel::text() const {
    return textFor(wallet_ ? wallet_->connections() : 0);
}

QColor SyncStatusModel::tint() const {
    return connected() ? PLRColor::green() : PLRColor::red();
}

QString SyncStatusModel::textFor(qint64 connections) {
    if (connections <= 0)
        return tr("Not Connected");
    // The plural is fixed: one peer also reads "peers".
    return tr("Connected  •  %1 peers").arg(connections);
}

} // namespace plr
