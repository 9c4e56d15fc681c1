/*
 * Drives the scanner screen. Camera frames and pictures from a file or the clipboard are wrapped
 * as image producers and handed to a QrFrameDecoder. Its outcomes are posted back to the
 * scheduler's thread and handled by decoded. The first usable text sets detected_ and stops the
 * camera. That text is delivered after deliveryDelay, unless the scanner finished first.
 */
#include "screens/wallet/scanner_model.h"

#include "app/app_services.h"
#include "app/payment_link.h"
#include "app/pelorin_app.h"
#include "platform/scheduler.h"
#include "screens/wallet/scanner_backend.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>

namespace plr {
namespace {

// Reads a picture file, scaled down when it is huge, so that a hostile or odd file cannot take
// the memory a full decode of it would.
QImage readPicture(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An 8000×6000 photo is read as 4096×3072. A size the reader cannot tell is read as it is.
    if (size.isValid() && (size.width() > ScannerModel::maxPictureSide ||
                           size.height() > ScannerModel::maxPictureSide))
        reader.setScaledSize(size.scaled(ScannerModel::maxPictureSide, ScannerModel::maxPictureSide,
                                         Qt::KeepAspectRatio));
    return reader.read();
}

// A pasted image is already in memory, but a decode of a huge one would hold the scanner up.
QImage bounded(const QImage& image) {
    const int limit = ScannerModel::maxPictureSide;
    // A 5000×2000 image becomes 4096×1638.
    if (image.width() <= limit && image.height() <= limit)
        return image;
    return image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// Without a loadable plugin the camera is null, so start reports the camera unavailable while
// pictures still work.
ScannerModel::ScannerModel(QObject* parent)
    : ScannerModel(appScheduler(), scannerBackend() ? scannerBackend()->makeCamera() : nullptr,
                   parent) {}

ScannerModel::ScannerModel(Scheduler& scheduler, std::unique_ptr<ScannerCamera> camera,
                           QObject* parent)
    : QObject(parent), scheduler_(scheduler), camera_(std::move(camera)) {
    // The outcome comes on the decoder's thread; the model is read on the main one only.
    decoder_ = std::make_unique<QrFrameDecoder>(
        [self = QPointer(this), &scheduler](QrFrameDecoder::Outcome outcome) {
            // This runs on the worker thread. The post carries the outcome to the scheduler, and
            // the guard drops it if the model has gone by then.
            scheduler.post([self, outcome = std::move(outcome)] {
                if (self)
                    self->decoded(outcome);
            });
        });
}

ScannerModel::~ScannerModel() {
    // The camera stops first, so no more frames reach the decoder. Resetting the decoder then
    // waits for its worker to end.
    finished_ = true;
    if (camera_)
        camera_->stop();
    decoder_.reset();
}

QString ScannerModel::scannedText(const QString& raw) {
    return paymentLinkAddress(raw);
}

bool ScannerModel::cameraRunning() const {
    return camera_ && camera_->isRunning();
}

void ScannerModel::setVideoSink(QObject* sink) {
    if (sink == videoSink_)
        return;
    videoSink_ = sink;
    if (camera_)
        camera_->setPreview(sink);
    emit videoSinkChanged();
}

void ScannerModel::start() {
    if (!reading() || cameraRunning())
        return;
    const bool started =
        camera_ && camera_->start([this](std::function<QImage()> frame) { offerFrame(frame); },
                                  [self = QPointer(this), this] {
                                      // Not inside the camera's own signal: stopping deletes it.
                                      scheduler_.post([self] {
                                          if (self)
                                              self->cameraFailed();
                                      });
                                  });
    // A null camera and a camera that fails to start end the same way.
    if (!started) {
        cameraFailed();
        return;
    }
    emit cameraRunningChanged();
}

void ScannerModel::back() {
    // The guard means cancelled is reported at most once, and never after a delivery.
    if (finished_)
        return;
    finish();
    emit cancelled();
}

void ScannerModel::close() {
    if (!finished_)
        finish();
}

void ScannerModel::openImage(const QUrl& file) {
    // Remote URLs are ignored. The file itself is read on the worker thread, inside the producer.
    if (!reading() || !file.isLocalFile())
        return;
    submitPicture([path = file.toLocalFile()] { return readPicture(path); });
}

void ScannerModel::pasteImage() {
    if (!reading())
        return;
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) {
        setMessage(tr("The clipboard holds no image"));
        return;
    }
    // The clipboard is read here on the main thread; only the scaling waits for the worker.
    submitPicture([image] { return bounded(image); });
}

bool ScannerModel::feedFrame(const QImage& frame) {
    return offerFrame([frame] { return frame; });
}

bool ScannerModel::offerFrame(std::function<QImage()> frame) {
    return reading() && decoder_->offerFrame(std::move(frame));
}

void ScannerModel::submitPicture(std::function<QImage()> picture) {
    // Clears an earlier picture's answer so that it does not stand while the new picture is
    // decoded.
    setMessage(QString());
    decoder_->submitPicture(std::move(picture));
}

void ScannerModel::decoded(const QrFrameDecoder::Outcome& outcome) {
    // Outcomes that arrive after a code was read or after the scanner finished are dropped, such
    // as a picture decoded just after a camera hit.
    if (!reading())
        return;
    const QString text =
        outcome.text ? scannedText(QString::fromStdString(*outcome.text)) : QString();
    if (text.isEmpty()) {
        // A camera frame without a code is the normal case; a chosen picture deserves an answer.
        if (outcome.picture)
            setMessage(outcome.text ? tr("This QR code holds no address")
                                    : tr("No QR code found in this image"));
        return;
    }
    // detected_ makes reading false at once, so frames and outcomes are refused during the 0.15 s
    // wait.
    detected_ = true;
    emit readingChanged();
    stopCamera();
    scheduler_.postAfter(deliveryDelay, [self = QPointer(this), text] {
        if (!self || self->finished_)
            return;
        self->finish();
        emit self->scanned(text);
    });
}

void ScannerModel::finish() {
    // This is captured before finished_ is set. After a detection, reading is already false, so
    // readingChanged is not sent a second time.
    const bool wasReading = reading();
    finished_ = true;
    stopCamera();
    emit finishedChanged();
    if (wasReading)
        emit readingChanged();
}

void ScannerModel::stopCamera() {
    if (!cameraRunning())
        return;
    camera_->stop();
    emit cameraRunningChanged();
}

void ScannerModel::cameraFailed() {
    stopCamera();
    if (!cameraAvailable_)
        return;
    cameraAvailable_ = false;
    emit cameraAvailableChanged();
}

void ScannerModel::setMessage(const QString& message) {
    if (message == message_)
        return;
    message_ = message;
    emit messageChanged();
}

} // namespace plr
