/*
 * Checks ScannerModel's text rule and its scanning lifecycle over a fake camera and the virtual
 * scheduler. feedFrame hands a frame to the decoder, and it returns false for a frame that is not
 * taken. Once a code is read, the camera stops and reading() turns false. scanned then fires 0.15
 * s later unless back(), close() or destruction ends the scanner first. After delivery the model
 * is finished and refuses further frames. Picture files and clipboard images go through the same
 * decode and delivery, and failures are reported through message().
 */
#include "platform/virtual_scheduler.h"
#include "screens/wallet/qr_frames.h"
#include "screens/wallet/scanner_model.h"
#include "support/temp_profile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace plr::testing {
namespace {

// Two different addresses, so a second code or a two-code frame can be told apart.
const QString kAddress = QStringLiteral("TJ8xq4WnVb3KcR7dMh2YpLz6sFu9gEa5Nw");
const QString kOther = QStringLiteral("TQn5vRk2WbJ7cXh9LmPz3sYd8FgU4eAt6K");

struct PrefixCase {
    const char* code;
    const char* delivered; // "" : nothing is delivered, scanning goes on
};

void PrintTo(const PrefixCase& c, std::ostream* out) {
    *out << '"' << c.code << '"';
}

class PrefixRule : public ::testing::TestWithParam<PrefixCase> {};

// The scheme is matched without regard to case. The part after it, up to "?" and without a leading
// "//", is delivered.
TEST_P(PrefixRule, DeliversTheAddressOfAPaymentLinkAndAnyOtherTextAsItIs) {
    EXPECT_EQ(ScannerModel::scannedText(QString::fromUtf8(GetParam().code)).toStdString(),
              GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PrefixRule,
    ::testing::Values(
        PrefixCase{"pelorin:ADDR?amount=1&label=x", "ADDR"}, PrefixCase{"PELORIN:ADDR", "ADDR"},
        PrefixCase{"Pelorin:AbC", "AbC"}, PrefixCase{"pelorin:ADDR?amount=1", "ADDR"},
        // The app entry's parser: an authority is the address, never "//ADDR".
        PrefixCase{"pelorin://ADDR", "ADDR"}, PrefixCase{"pelorin://ADDR?amount=2", "ADDR"},
        // Not a link: unchanged, untrimmed, "?" and all.
        PrefixCase{"TJ8xq4WnVb3KcR7dMh2YpLz6sFu9gEa5Nw", "TJ8xq4WnVb3KcR7dMh2YpLz6sFu9gEa5Nw"},
        PrefixCase{"ADDR?x", "ADDR?x"}, PrefixCase{" ADDR ", " ADDR "},
        // A link without an address has nothing to deliver.
        PrefixCase{"pelorin:?amount=1", ""}, PrefixCase{"pelorin:", ""}));

// A camera that is only a switch and a hand to push frames with.
struct FakeCameraState {
    // Shared with the test through a shared_ptr, so the test can read the switch and call the
    // captured handlers while the model owns the camera, or after it is destroyed.
    bool running = false;
    int starts = 0;
    ScannerCamera::FrameHandler onFrame;
    std::function<void()> onFailure;
};

class FakeCamera final : public ScannerCamera {
public:
    explicit FakeCamera(std::shared_ptr<FakeCameraState> state) : state_(std::move(state)) {}
    // Always succeeds, counts the start, and keeps both handlers so the test can push frames or a
    // failure later.
    bool start(FrameHandler onFrame, std::function<void()> onFailure) override {
        state_->running = true;
        ++state_->starts;
        state_->onFrame = std::move(onFrame);
        state_->onFailure = std::move(onFailure);
        return true;
    }
    void stop() override { state_->running = false; }
    bool isRunning() const override { return state_->running; }

private:
    std::shared_ptr<FakeCameraState> state_;
};

class ScannerTest : public ::testing::Test {
protected:
    // Every test begins with the scanner started, so the fake camera is running.
    ScannerTest() { model->start(); }

    // Feeds a camera frame and waits (bounded, in real time) until its code has been taken.
    bool read(const QImage& frame) {
        if (!model->feedFrame(frame))
            return false;
        // Polls in bounded time until the decoder has taken a code; returns false if the frame was
        // refused or no code was read in time.
        return scheduler.runUntil([this] { return !model->reading(); });
    }

    // Members are initialised in declaration order. The scheduler and camera state must exist
    // before the model that uses them, and the spies need the model. Destruction runs in reverse,
    // so the model goes before the scheduler.
    VirtualScheduler scheduler;
    std::shared_ptr<FakeCameraState> camera = std::make_shared<FakeCameraState>();
    std::unique_ptr<ScannerModel> model =
        std::make_unique<ScannerModel>(scheduler, std::make_unique<FakeCamera>(camera));
    QSignalSpy scanned{model.get(), &ScannerModel::scanned};
    QSignalSpy cancelled{model.get(), &ScannerModel::cancelled};
};

struct FrameCase {
    const char* name;
    std::function<QImage()> frame;
    QStringList accepted; // any one of these, exactly once
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.name;
}

class ScannerFrames : public ScannerTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(ScannerFrames, DeliverOnceAfterTheDelayWithThePrefixRemoved) {
    const QImage frame = GetParam().frame();
    ASSERT_TRUE(read(frame)) << "no code read";
    EXPECT_FALSE(camera->running) << "a read code stops the camera";
    // 0.149 s delivers nothing and 0.001 s more delivers exactly once, pinning the delay at 0.15
    // s.
    scheduler.advance(0.149);
    EXPECT_EQ(scanned.count(), 0) << "not before 0.15 s";
    scheduler.advance(0.001);
    ASSERT_EQ(scanned.count(), 1);
    EXPECT_TRUE(GetParam().accepted.contains(scanned.first().first().toString()))
        << scanned.first().first().toString().toStdString();

    // Nothing more from this scanner: not the same frame, not another code.
    EXPECT_FALSE(model->feedFrame(frame));
    EXPECT_FALSE(model->feedFrame(frameWithCode(kOther)));
    scheduler.advance(1);
    EXPECT_EQ(scanned.count(), 1);
    EXPECT_TRUE(model->finished());
}

// The rows cover a code turned 23 degrees, per-channel noise of up to 60, inverted colours, and
// two codes side by side; for two codes either address may be delivered, but only one.
INSTANTIATE_TEST_SUITE_P(
    Frames, ScannerFrames,
    ::testing::Values(
        FrameCase{
            "Plain", [] { return frameWithCode("pelorin:" + kAddress + "?amount=1"); }, {kAddress}},
        FrameCase{"Rotated", [] { return frameWithCode("PELORIN:" + kAddress, 23); }, {kAddress}},
        FrameCase{"Noisy",
                  [] { return withNoise(frameWithCode("pelorin://" + kAddress), 60); },
                  {kAddress}},
        FrameCase{
            "Inverted", [] { return inverted(frameWithCode("pelorin:" + kAddress)); }, {kAddress}},
        FrameCase{"TwoCodes",
                  [] {
                      QImage frame = deskFrame();
                      // Both codes sit at mid-height of the 1280 × 720 desk, one left and one
                      // right of centre, so they do not overlap.
                      drawCode(frame, "pelorin:" + kAddress, QPointF(330, 360));
                      drawCode(frame, "pelorin:" + kOther, QPointF(950, 360));
                      return frame;
                  },
                  {kAddress, kOther}}),
    [](const auto& info) { return std::string(info.param.name); });

// back() emits cancelled once; a second back() on the ended scanner must not emit again.
TEST_F(ScannerTest, BackBeforeTheDelayDeliversNothing) {
    ASSERT_TRUE(read(frameWithCode("pelorin:" + kAddress)));
    model->back();
    EXPECT_EQ(cancelled.count(), 1);
    scheduler.advance(1);
    EXPECT_EQ(scanned.count(), 0);
    model->back();
    EXPECT_EQ(cancelled.count(), 1) << "one ending";
}

// close() ends the scanner silently: neither scanned nor cancelled.
TEST_F(ScannerTest, ClosingBeforeTheDelayDeliversNothing) {
    ASSERT_TRUE(read(frameWithCode(kAddress)));
    model->close();
    scheduler.advance(1);
    EXPECT_EQ(scanned.count(), 0);
    EXPECT_EQ(cancelled.count(), 0);
}

// Destroying the model during the delay must leave no pending delivery behind.
TEST_F(ScannerTest, DestroyedBeforeTheDelayDeliversNothing) {
    ASSERT_TRUE(read(frameWithCode(kAddress)));
    model.reset();
    scheduler.advance(1);
    EXPECT_EQ(scanned.count(), 0);
}

// The code-less frame is accepted for decoding. The next frame is taken only once the decoder is
// free, which is why feedFrame is retried under runUntil.
TEST_F(ScannerTest, AFrameWithoutACodeKeepsScanning) {
    ASSERT_TRUE(model->feedFrame(withNoise(deskFrame(), 40)));
    // The code-less frame is answered; then a frame with a code is taken.
    ASSERT_TRUE(scheduler.runUntil([this] { return model->feedFrame(frameWithCode(kAddress)); }));
    ASSERT_TRUE(scheduler.runUntil([this] { return !model->reading(); }));
    scheduler.advance(0.15);
    EXPECT_EQ(scanned.count(), 1);
    EXPECT_EQ(model->message(), "") << "camera frames without a code say nothing";
}

// Every way out stops the camera.
class ScannerEndings;

// One way of ending the scanner: a name for the test output and the action that ends it.
struct Ending {
    const char* name;
    std::function<void(ScannerEndings&)> close;
};

void PrintTo(const Ending& c, std::ostream* out) {
    *out << c.name;
}

// The using-declarations make the protected fixture members public, so the Ending lambdas can
// reach them through a reference.
class ScannerEndings : public ScannerTest, public ::testing::WithParamInterface<Ending> {
public:
    using ScannerTest::model;
    using ScannerTest::read;
    using ScannerTest::scheduler;
};

TEST_P(ScannerEndings, StopTheCamera) {
    ASSERT_TRUE(camera->running);
    GetParam().close(*this);
    EXPECT_FALSE(camera->running);
    // Destruction leaves no model. Otherwise start() on an ended scanner must not turn the camera
    // back on.
    if (model) {
        model->start();
        EXPECT_FALSE(camera->running) << "a finished scanner does not start again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ScannerEndings,
    ::testing::Values(Ending{"Back", [](ScannerEndings& t) { t.model->back(); }},
                      Ending{"Close", [](ScannerEndings& t) { t.model->close(); }},
                      Ending{"Destruction", [](ScannerEndings& t) { t.model.reset(); }},
                      Ending{"Delivery",
                             [](ScannerEndings& t) {
                                 ASSERT_TRUE(t.read(frameWithCode(kAddress)));
                                 t.scheduler.advance(0.15);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScannerTest, AFrameArrivingDuringADecodeIsDropped) {
    // The first frame's image is produced on the decoder's thread; hold it there.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The captured frame handler is given a producer that blocks until released. While it blocks,
    // the decoder is busy and the next frame is refused.
    camera->onFrame([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        return deskFrame();
    });
    EXPECT_FALSE(model->feedFrame(frameWithCode(kAddress))) << "dropped while one is decoded";
    {
        // The flag is set under the lock before notifying, so the waiting producer cannot miss the
        // release.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // Once the decoder is free, frames are taken again.
    ASSERT_TRUE(scheduler.runUntil([this] { return model->feedFrame(frameWithCode(kAddress)); }));
    ASSERT_TRUE(scheduler.runUntil([this] { return !model->reading(); }));
}

// The failure is reported on the main queue, hence runPending. The camera ends up stopped and
// unavailable, but a pasted image is still decoded and delivered.
TEST_F(ScannerTest, CameraFailureShowsUnavailableAndPicturesStillWork) {
    camera->onFailure();
    scheduler.runPending();
    EXPECT_FALSE(model->cameraAvailable());
    EXPECT_FALSE(camera->running);

    QGuiApplication::clipboard()->setImage(frameWithCode("pelorin:" + kAddress));
    model->pasteImage();
    ASSERT_TRUE(scheduler.runUntil([this] { return !model->reading(); }));
    scheduler.advance(0.15);
    ASSERT_EQ(scanned.count(), 1);
    EXPECT_EQ(scanned.first().first().toString(), kAddress);
}

// With no camera, the model claims availability until start() finds none. After that, nothing is
// ever delivered however much time passes.
TEST(ScannerWithoutCamera, SaysCameraUnavailableAndNeverDeliversOnItsOwn) {
    VirtualScheduler scheduler;
    ScannerModel model(scheduler, nullptr);
    QSignalSpy scanned(&model, &ScannerModel::scanned);
    EXPECT_TRUE(model.cameraAvailable()) << "until it is started";
    model.start();
    EXPECT_FALSE(model.cameraAvailable());
    EXPECT_FALSE(model.cameraRunning());
    EXPECT_EQ(model.unavailableText(), "Camera unavailable");
    scheduler.advance(5);
    EXPECT_EQ(scanned.count(), 0);
}

class ScannerPictures : public ScannerTest {
protected:
    // Writes the image into the test's temporary directory and returns it as a local-file URL for
    // openImage.
    QUrl save(const QImage& image, const QString& name) {
        const QString path = QString::fromStdString(dir_.path()) + "/" + name;
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path);
    }

    // Waits (bounded) until the picture has been answered, one way or the other.
    bool answered() {
        // Either outcome counts: reading stops after a delivery, or a message explains why nothing
        // was found.
        return scheduler.runUntil(
            [this] { return !model->reading() || !model->message().isEmpty(); });
    }

private:
    TempDir dir_;
};

TEST_F(ScannerPictures, APictureFileGoesThroughTheSameDecodeAndDelivery) {
    model->openImage(save(frameWithCode("pelorin:" + kAddress, 40), "code.png"));
    ASSERT_TRUE(answered());
    scheduler.advance(0.15);
    ASSERT_EQ(scanned.count(), 1);
    EXPECT_EQ(scanned.first().first().toString(), kAddress);
}

TEST_F(ScannerPictures, APictureWithoutACodeSaysSoAndScanningGoesOn) {
    model->openImage(save(deskFrame(), "desk.png"));
    ASSERT_TRUE(answered());
    EXPECT_EQ(model->message(), "No QR code found in this image");
    EXPECT_TRUE(model->reading());

    // The wait is for a message other than the previous one, because the earlier text is still
    // shown when this picture goes in.
    model->openImage(save(frameWithCode("pelorin:?amount=1"), "empty-link.png"));
    ASSERT_TRUE(scheduler.runUntil([this] {
        return model->message() != "No QR code found in this image" && !model->message().isEmpty();
    }));
    EXPECT_EQ(model->message(), "This QR code holds no address");

    // A file that cannot be read reports the same message as a picture without a code, and none of
    // the three pictures delivers anything.
    model->openImage(QUrl::fromLocalFile("/nonexistent/picture.png"));
    ASSERT_TRUE(scheduler.runUntil(
        [this] { return model->message() == "No QR code found in this image"; }));
    EXPECT_EQ(scanned.count(), 0);
}

TEST_F(ScannerPictures, AClipboardWithoutAnImageSaysSo) {
    QGuiApplication::clipboard()->setText("not a picture");
    // The clipboard answer is immediate: the message is set without running the scheduler.
    model->pasteImage();
    EXPECT_EQ(model->message(), "The clipboard holds no image");
}

} // namespace
} // namespace plr::testing
