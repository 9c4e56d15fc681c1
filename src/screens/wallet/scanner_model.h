#pragma once

#include "screens/wallet/qr_frame_decoder.h"
#include "screens/wallet/scanner_camera.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace plr {

class Scheduler;

// The QR scanner: camera frames (and, on a desktop, a picture file or a pasted image) go to the
// decoder; the first code read is delivered once, 0.15 s later, with a payment link's prefix
// removed. Delivery, "← Back" and every other way of closing set one `finished` flag, which the
// delayed delivery checks; each of them stops the camera.
class ScannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable NOTIFY cameraAvailableChanged)
    Q_PROPERTY(bool cameraRunning READ cameraRunning NOTIFY cameraRunningChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
    // Still looking for a code: false once one is read, or the scanner finished.
    Q_PROPERTY(bool reading READ reading NOTIFY readingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // The preview's QVideoSink.
    Q_PROPERTY(QObject* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(QString instructionText READ instructionText CONSTANT)
    Q_PROPERTY(QString backText READ backText CONSTANT)
    Q_PROPERTY(QString unavailableText READ unavailableText CONSTANT)
    Q_PROPERTY(QString openImageText READ openImageText CONSTANT)
    Q_PROPERTY(QString pasteImageText READ pasteImageText CONSTANT)
    // The scan window's side as a share of the view's smaller side.
    Q_PROPERTY(double windowFraction MEMBER windowFraction CONSTANT)

public:
    static constexpr double deliveryDelay = 0.15;
    static constexpr double windowFractionValue = 0.65;
    // A picture larger than this on either side is read scaled down.
    static constexpr int maxPictureSide = 4096;

    // From QML: the app's scheduler and the system camera.
    explicit ScannerModel(QObject* parent = nullptr);
    // `camera` may be null: no camera, as on a machine without one.
    ScannerModel(Scheduler& scheduler, std::unique_ptr<ScannerCamera> camera,
                 QObject* parent = nullptr);
    // Closing by destruction: the camera stops and nothing is delivered afterwards.
    ~ScannerModel() override;

    // The text a scanned code delivers: the address of a payment link, through the app's one
    // link parser; any other text as it is. Empty means there is nothing to deliver.
    static QString scannedText(const QString& raw);

    bool cameraAvailable() const { return cameraAvailable_; }
    bool cameraRunning() const;
    bool finished() const { return finished_; }
    bool reading() const { return !finished_ && !detected_; }
    QString message() const { return message_; }
    QObject* videoSink() const { return videoSink_; }
    void setVideoSink(QObject* sink);
    QString instructionText() const { return tr("Scan PLR Address QR Code"); }
    QString backText() const { return tr("\u2190 Back"); }
    QString unavailableText() const { return tr("Camera unavailable"); }
    QString openImageText() const { return tr("Open image\u2026"); }
    QString pasteImageText() const { return tr("Paste image"); }

    // Starts the camera; without one, "Camera unavailable". Pictures work either way.
    Q_INVOKABLE void start();
    // "← Back": stops the camera and reports `cancelled`; nothing is delivered afterwards.
    Q_INVOKABLE void back();
    // Any other way of closing (the sheet hidden): like Back, without the report.
    Q_INVOKABLE void close();
    // A picture file the user chose.
    Q_INVOKABLE void openImage(const QUrl& file);
    // The image on the clipboard.
    Q_INVOKABLE void pasteImage();
    // A camera frame, through the same path as the camera's. False when it was dropped because
    // a decode is in progress, or the scanner no longer reads.
    bool feedFrame(const QImage& frame);

signals:
    void scanned(const QString& code);
    void cancelled();
    void cameraAvailableChanged();
    void cameraRunningChanged();
    void finishedChanged();
    void readingChanged();
    void messageChanged();
    void videoSinkChanged();

private:
    bool offerFrame(std::function<QImage()> frame);
    void submitPicture(std::function<QImage()> picture);
    void decoded(const QrFrameDecoder::Outcome& outcome);
    void finish();
    void stopCamera();
    void cameraFailed();
    void setMessage(const QString& message);

    const double windowFraction = windowFractionValue;
    Scheduler& scheduler_;
    std::unique_ptr<ScannerCamera> camera_;
    QPointer<QObject> videoSink_;
    bool cameraAvailable_ = true;
    bool detected_ = false; // a code was read; its delivery is on its way
    bool finished_ = false;
    QString message_;
    std::unique_ptr<QrFrameDecoder> decoder_; // last: its worker stops before the rest goes
};

} // namespace plr
