/*
 * Implements the scanner backend as a Qt plugin: a camera over Qt Multimedia and a QR reader over
 * zxing-cpp. QPluginLoader instantiates QtScannerBackend. It hands out a new QtScannerCamera on
 * each makeCamera call and forwards readQrCode to read. The camera's start builds a capture
 * session and camera and wires frames and errors to the caller's handlers. stop tears all of that
 * down, and the camera can be started again.
 */
#include "screens/wallet/scanner_backend.h"

// Set before the header so that zxing's result text is a UTF-8 std::string, the type read returns.
#define ZX_USE_UTF8 1
#include <ReadBarcode.h>

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

namespace plr {
namespace {

// The system's default camera through Qt Multimedia.
class QtScannerCamera final : public ScannerCamera {
public:
    QtScannerCamera() = default;
    ~QtScannerCamera() override;

    bool start(FrameHandler onFrame, std::function<void()> onFailure) override;
    void stop() override;
    bool isRunning() const override;
    void setPreview(QObject* sink) override;

private:
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QVideoSink> ownSink_;
    QPointer<QVideoSink> preview_;
    QMetaObject::Connection frames_;
    QMetaObject::Connection failures_;
    bool running_ = false;
};

QtScannerCamera::~QtScannerCamera() {
    stop();
}

bool QtScannerCamera::start(FrameHandler onFrame, std::function<void()> onFailure) {
    // A repeated start keeps the first handlers; the new ones are ignored.
    if (running_)
        return true;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return false;
    session_ = std::make_unique<QMediaCaptureSession>();
    camera_ = std::make_unique<QCamera>(device);
    // A camera that reports an error as soon as it is made counts as no camera. Both objects are
    // dropped so that the next start begins from nothing.
    if (camera_->error() != QCamera::NoError) {
        camera_.reset();
        session_.reset();
        return false;
    }
    session_->setCamera(camera_.get());
    QVideoSink* sink = preview_;
    // Frames need a sink even when nothing is previewed, so in that case one is created and owned
    // here.
    if (!sink) {
        ownSink_ = std::make_unique<QVideoSink>();
        sink = ownSink_.get();
    }
    session_->setVideoSink(sink);
    // The frame signal may come from the media thread: the session queues it to this thread
    // through the camera object, which lives here.
    frames_ = QObject::connect(sink, &QVideoSink::videoFrameChanged, camera_.get(),
                               [onFrame](const QVideoFrame& frame) {
                                   onFrame([frame]() mutable { return frame.toImage(); });
                               });
    failures_ = QObject::connect(camera_.get(), &QCamera::errorOccurred, camera_.get(),
                                 [this, onFailure](QCamera::Error error) {
                                     if (error != QCamera::NoError && onFailure)
                                         onFailure();
                                 });
    camera_->start();
    running_ = true;
    return true;
}

void QtScannerCamera::stop() {
    if (!running_)
        return;
    // The flag is cleared and both connections are cut before anything stops, so no frame or error
    // reaches the handlers during teardown.
    running_ = false;
    QObject::disconnect(frames_);
    QObject::disconnect(failures_);
    if (camera_)
        camera_->stop();
    if (session_)
        session_->setCamera(nullptr);
    camera_.reset();
    session_.reset();
    // The preview sink is not owned and stays set for the next start.
    ownSink_.reset();
}

bool QtScannerCamera::isRunning() const {
    return running_;
}

void QtScannerCamera::setPreview(QObject* sink) {
    // Any object that is not a QVideoSink, null included, means no preview. start reads this only
    // when it runs.
    preview_ = qobject_cast<QVideoSink*>(sink);
}

// Expects a Grayscale8 image, which is passed to zxing as one luminance byte per pixel. Only QR
// codes are sought, with the thorough search and rotated tries.
std::optional<std::string> read(const QImage& lum) {
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setTryHarder(true)
                           .setTryRotate(true);
    // Rows of a QImage are padded: the stride is bytesPerLine, not the width.
    const auto result =
        ZXing::ReadBarcode(ZXing::ImageView(lum.constBits(), lum.width(), lum.height(),
                                            ZXing::ImageFormat::Lum, int(lum.bytesPerLine())),
                           hints);
    if (!result.isValid())
        return std::nullopt;
    return result.text();
}

} // namespace

class QtScannerBackend final : public QObject, public ScannerBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PLR_SCANNER_BACKEND_IID)
    Q_INTERFACES(plr::ScannerBackend)

public:
    std::unique_ptr<ScannerCamera> makeCamera() override {
        return std::make_unique<QtScannerCamera>();
    }
    std::optional<std::string> readQrCode(const QImage& lum) const override { return read(lum); }
};

} // namespace plr

#include "scanner_backend_plugin.moc"
