#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

namespace plr {

// Where the scanner's frames come from. The app uses the system camera; tests, which have no
// camera, use their own.
class ScannerCamera {
public:
    // A frame is handed over as a way to produce its image, so that the conversion can run on
    // the decoder's thread.
    using FrameHandler = std::function<void(std::function<QImage()>)>;
    virtual ~ScannerCamera() = default;

    // Starts delivering frames (on the main thread) to `onFrame`; `onFailure` runs when the
    // camera fails later. False when there is no usable camera.
    virtual bool start(FrameHandler onFrame, std::function<void()> onFailure) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Where the preview is drawn (a QVideoSink); the camera's frames go there and to the
    // handler.
    virtual void setPreview(QObject*) {}
};

} // namespace plr
