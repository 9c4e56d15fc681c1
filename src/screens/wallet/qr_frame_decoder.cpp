/*
 * Reads QR codes from images, with the reading done on one worker thread per decoder. offerFrame
 * and submitPicture fill a single pending slot under the mutex and wake the worker. run empties
 * that slot, marks the decoder as decoding and decodes outside the lock. It clears the mark before
 * calling done. The destructor raises the stop flag, empties the slot and joins the thread.
 */
#include "screens/wallet/qr_frame_decoder.h"

#include "screens/wallet/scanner_backend.h"

namespace plr {

std::optional<std::string> decodeQrCode(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    // The backend reads 8-bit luminance only, so other formats are converted first; a failed
    // conversion yields nothing.
    QImage lum = image.format() == QImage::Format_Grayscale8
                     ? image
                     : image.convertToFormat(QImage::Format_Grayscale8);
    ScannerBackend* backend = scannerBackend();
    if (lum.isNull() || !backend)
        return std::nullopt;
    if (auto text = backend->readQrCode(lum))
        return text;
    lum.invertPixels();
    return backend->readQrCode(lum);
}

QrFrameDecoder::QrFrameDecoder(std::function<void(Outcome)> done)
    : done_(std::move(done)), worker_([this] { run(); }) {}

QrFrameDecoder::~QrFrameDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // A pending job is dropped here. A decode already running still finishes, and its outcome
        // still reaches done before the worker sees the flag.
        next_.reset();
    }
    wake_.notify_all();
    worker_.join();
}

bool QrFrameDecoder::offerFrame(Frame frame) {
    {
        std::lock_guard lock(mutex_);
        // There is one pending slot and no queue, so a frame is refused while anything is waiting
        // or being decoded.
        if (decoding_ || next_ || stopping_)
            return false;
        next_ = Job{std::move(frame), false};
    }
    wake_.notify_all();
    return true;
}

void QrFrameDecoder::submitPicture(Frame picture) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        // A picture overwrites any pending job, whether that job is a frame or an earlier picture.
        next_ = Job{std::move(picture), true};
    }
    wake_.notify_all();
}

bool QrFrameDecoder::busy() const {
    std::lock_guard lock(mutex_);
    return decoding_ || next_.has_value();
}

void QrFrameDecoder::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || next_; });
            if (stopping_)
                return;
            job = std::move(*next_);
            next_.reset();
            decoding_ = true;
        }
        Outcome outcome{decodeQrCode(job.frame ? job.frame() : QImage()), job.picture};
        // Free before the outcome is handed over, so whoever hears of it can offer the next.
        {
            std::lock_guard lock(mutex_);
            decoding_ = false;
        }
        done_(std::move(outcome));
    }
}

} // namespace plr
