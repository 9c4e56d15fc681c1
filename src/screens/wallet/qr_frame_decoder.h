#pragma once

#include <QImage>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace plr {

// The text of the first QR code in `image`, else nothing. A failed read gets one more try on the
// inverted image, for light-on-dark codes. Runs on any thread.
std::optional<std::string> decodeQrCode(const QImage& image);

// Decodes frames on a worker thread of its own. A camera frame that arrives while another is
// being decoded is dropped: the next one will do, and the camera is never held up. A picture
// the user chose is never dropped: it waits for the decode in progress.
class QrFrameDecoder {
public:
    // Produces the frame's image; run on the worker, so a video frame's conversion happens
    // there too.
    using Frame = std::function<QImage()>;
    struct Outcome {
        std::optional<std::string> text;
        bool picture = false; // from a file or the clipboard, not the camera
    };
    // `done` runs on the worker thread after each decode.
    explicit QrFrameDecoder(std::function<void(Outcome)> done);
    // Waits for the decode in progress; a frame not yet started is dropped.
    ~QrFrameDecoder();
    QrFrameDecoder(const QrFrameDecoder&) = delete;
    QrFrameDecoder& operator=(const QrFrameDecoder&) = delete;

    // False when the frame was dropped because the worker is busy.
    bool offerFrame(Frame frame);
    // Decoded after the work in progress; replaces a frame that has not started yet.
    void submitPicture(Frame picture);
    // True from an accepted frame or picture until its decode has ended.
    bool busy() const;

private:
    struct Job {
        Frame frame;
        bool picture = false;
    };
    void run();

    std::function<void(Outcome)> done_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> next_;
    bool decoding_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace plr
