/*
 * Implements ScannerCamera over Qt Multimedia, using the system's default video input. start
 * creates the capture session and the camera and routes frames to the preview sink, or to a sink
 * of its own when there is none. It connects the frame and error signals with the camera as their
 * context. stop cuts those connections and destroys what start created, so a later start builds
 * everything anew.
 */
#include "screens/wallet/scanner_camera.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace plr {

QtScannerCamera::QtScannerCamera() = default;

QtScannerCamera::~QtScannerCamera() {
    stop();
}

bool QtScannerCamera::start(FrameHandler onFrame, std::function<void()> onFailure) {
    if (running_)
        return true;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return false;
    session_ = std::make_unique<QMediaCaptureSession>();
    camera_ = std::make_unique<QCamera>(device);
    // A camera that reports an error as soon as it is made counts as no camera, and nothing is
    // left half-built.
    if (camera_->error() != QCamera::NoError) {
        camera_.reset();
        session_.reset();
        return false;
    }
    session_->setCamera(camera_.get());
    QVideoSink* sink = preview_;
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
    // Cutting the connections before the camera stops keeps frames and errors from teardown away
    // from the handlers.
    running_ = false;
    QObject::disconnect(frames_);
    QObject::disconnect(failures_);
    if (camera_)
        camera_->stop();
    if (session_)
        session_->setCamera(nullptr);
    camera_.reset();
    session_.reset();
    ownSink_.reset();
}

bool QtScannerCamera::isRunning() const {
    return running_;
}

void QtScannerCamera::setPreview(QVideoSink* sink) {
    // Only start reads this, so a sink set while the camera runs applies from the next start.
    preview_ = sink;
}

} // namespace plr
