#include "screens/wallet/qr_frame_decoder.h"

#define ZX_USE_UTF8 1
#include <ReadBarcode.h>

namespace plr {
namespace {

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

std::optional<std::string> decodeQrCode(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    QImage lum = image.format() == QImage::Format_Grayscale8
                     ? image
                     : image.convertToFormat(QImage::Format_Grayscale8);
    if (lum.isNull())
        return std::nullopt;
    if (auto text = read(lum))
        return text;
    lum.invertPixels();
    return read(lum);
}

QrFrameDecoder::QrFrameDecoder(std::function<void(Outcome)> done)
    : done_(std::move(done)), worker_([this] { run(); }) {}

QrFrameDecoder::~QrFrameDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        next_.reset();
    }
    wake_.notify_all();
    worker_.join();
}

bool QrFrameDecoder::offerFrame(Frame frame) {
    {
        std::lock_guard lock(mutex_);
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
