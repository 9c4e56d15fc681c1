/*
 * Checks the Receive screen and the scanner sheet. It first tests the QR image provider on its
 * own, then loads the real QML through QuickViewDriver inside the ShellTest fixture, in virtual
 * time. QR output is judged by decoding the rendered pixels with decodeQrCode, not by inspecting
 * QML properties. publishStoredAddress puts an address in the keychain and runs a fetch so the
 * screen has one to show. find flushes deferred deletions first, so items of a closed sheet are no
 * longer found.
 */
#include "app/devtools/ui_driver.h"
#include "app/shell_fixture.h"
#include "identity/device_token_manager.h"
#include "screens/wallet/main_view_model.h"
#include "screens/wallet/qr_frame_decoder.h"
#include "screens/wallet/qr_frames.h"
#include "screens/wallet/scanner_model.h"
#include "state/wallet_state.h"
#include "support/quick_view_driver.h"
#include "ui/app_style.h"

#include <QCameraDevice>
#include <QClipboard>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <set>

namespace plr::testing {
namespace {

const QString kAddress = QStringLiteral("TWk3nP8rYq2ZbV6xLm9cD4sHg7JfE5aUtR");

// What the Receive screen's image URL serves: the UTF-8 bytes of the text at level M, ten pixels
// per module. A 34-character address is version 3, 29 modules, plus the image's quiet zone.
TEST(ReceiveQrImage, IsTheTextsSymbolTenPixelsPerModule) {
    // Each text goes through QRCode::source, whose URL uses the image scheme. Its path without the
    // leading slash is the provider's id. The image must be square, report its own size, be ten
    // pixels per module, and decode back to the exact text. The second text has non-ASCII
    // characters to exercise the UTF-8 round trip.
    QrImageProvider provider;
    for (const QString& text :
         {kAddress, QStringLiteral("pelorin:T\u00e9st\u20ac?label=Caf\u00e9")}) {
        const QUrl url = QRCode::source(text);
        ASSERT_EQ(url.scheme(), "image");
        QSize size;
        const QImage image = provider.requestImage(url.path().mid(1), &size, {});
        EXPECT_EQ(size, image.size());
        EXPECT_EQ(image.width(), image.height());
        EXPECT_EQ(image.width(), QRCode::modules(text) * 10);
        const auto read = decodeQrCode(image);
        ASSERT_TRUE(read) << text.toStdString();
        EXPECT_EQ(QString::fromStdString(*read), text);
    }
    // The module count includes a quiet zone on each side. Empty text gives an empty URL and zero
    // modules.
    EXPECT_EQ(QRCode::modules(kAddress), 29 + 2 * QrImageProvider::quietZone);
    EXPECT_TRUE(QRCode::source("").isEmpty());
    EXPECT_EQ(QRCode::modules(""), 0);
}

// The wallet screens' real QML, rendered headless over a real wallet core in virtual time,
// pressed by objectName.
class WalletViewsTest : public ShellTest {
protected:
    // A function-local static is initialised only once, so the comma expression runs applyAppStyle
    // a single time however many suites and tests start.
    static void SetUpTestSuite() {
        // The style is set once, before any QML that uses it loads.
        static const bool styled = (applyAppStyle(), true);
        (void)styled;
    }

    QQuickItem* show(const QString& file) {
        return screen_.show(QStringLiteral("qrc:/Pelorin/Screens/Wallet/") + file);
    }

    // An address stored for this device, published the way a refresh publishes it.
    void publishStoredAddress(const QString& address) {
        // The keychain write alone changes nothing on screen. The fetch reads it back, and
        // runPending publishes the result on the main queue; the assert confirms the wallet now
        // holds it.
        core->tokens().keychainSave(DeviceTokenManager::receiveAddrKey, address.toStdString());
        core->wallet().fetchReceiveAddress();
        scheduler.runPending();
        ASSERT_EQ(core->wallet().receiveAddress(), address.toStdString());
    }

    // Deferred deletions (a closed sheet's scanner) land before the next look.
    QQuickItem* find(const QString& name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen_.find(name);
    }
    bool click(const QString& name) { return screen_.click(name); }
    QString text(const QString& name) {
        // Calls find first only for its flush of deferred deletions, so the text is read from live
        // items.
        find(name);
        return screen_.text(name);
    }
    bool showsText(const QString& text) { return UiDriver(screen_.view).showsText(text); }
    QQuickView& view() { return screen_.view; }

private:
    QuickViewDriver screen_;
};

TEST_F(WalletViewsTest, TheDrawnQrCodeReadsBackAsExactlyTheAddressWithSharpModules) {
    publishStoredAddress(kAddress);
    show(QStringLiteral("ReceiveView.qml"));
    EXPECT_EQ(text("receiveAddressText"), kAddress);
    QQuickItem* code = find(QStringLiteral("qrCodeImage"));
    ASSERT_TRUE(code);
    // Waits up to five seconds of real time for the image to finish loading before the window is
    // grabbed.
    QTRY_COMPARE_WITH_TIMEOUT(code->property("status").toInt(), 1, 5000); // Image.Ready

    // Decodes the whole grabbed window, so the test covers what is actually drawn, not the source
    // image.
    const QImage window = view().grabWindow();
    const auto read = decodeQrCode(window);
    ASSERT_TRUE(read) << "no code on the rendered screen";
    EXPECT_EQ(QString::fromStdString(*read), kAddress);

    // Unsmoothed and a whole number of pixels per module: only pure dark and light inside.
    const QRectF rect = code->mapRectToScene(QRectF(0, 0, code->width(), code->height()));
    const int modules = QRCode::modules(kAddress);
    ASSERT_GT(rect.width(), 0);
    // A width that divides evenly by the module count means a whole number of pixels per module.
    // The code is also capped at 220 px on screen.
    EXPECT_EQ(int(rect.width()) % modules, 0) << rect.width() << " px for " << modules;
    EXPECT_LE(rect.width(), 220);
    // Any smoothing or fractional scaling would create intermediate greys, so the drawn area may
    // hold only 0 and 255.
    std::set<int> greys;
    const QImage drawn = window.copy(rect.toRect());
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            greys.insert(qGray(drawn.pixel(x, y)));
    EXPECT_EQ(greys, (std::set<int>{0, 255}));
}

TEST_F(WalletViewsTest, CopyPutsExactlyTheAddressOnTheClipboardAndShowsCopiedForTwoSeconds) {
    publishStoredAddress(kAddress);
    show(QStringLiteral("ReceiveView.qml"));
    QGuiApplication::clipboard()->setText("something else");
    EXPECT_EQ(text("copyAddressButton"), "Copy Address");

    ASSERT_TRUE(click("copyAddressButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kAddress);
    EXPECT_EQ(text("copyAddressButton"), "Copied!");
    EXPECT_EQ(find("copyAddressSymbol")->property("symbol").toString(), "checkmark");
    // Timeline: first copy at 0 s, second at 1.0 s. At 2.5 s (1.5 s after the second copy) the
    // mark is still there. At 3.0 s it is gone, so the second copy restarted the two-second
    // window.
    scheduler.advance(1.0);
    // A second copy keeps the mark for its own two seconds.
    ASSERT_TRUE(click("copyAddressButton"));
    scheduler.advance(1.5);
    EXPECT_EQ(text("copyAddressButton"), "Copied!");
    scheduler.advance(0.5);
    EXPECT_EQ(text("copyAddressButton"), "Copy Address");
    EXPECT_EQ(find("copyAddressSymbol")->property("symbol").toString(), "doc.on.doc");
}

// While a new address is requested, only the progress indicator and the generate button remain.
// The QR code, copy button and address text are hidden until the result is published.
TEST_F(WalletViewsTest, GenerateNewAddressShowsProgressUntilAnAddressIsPublished) {
    publishStoredAddress(kAddress);
    show(QStringLiteral("ReceiveView.qml"));
    EXPECT_FALSE(find("receiveBusy"));

    ASSERT_TRUE(click("generateAddressButton"));
    EXPECT_TRUE(find("receiveBusy"));
    EXPECT_FALSE(find("receiveQrCode"));
    EXPECT_FALSE(find("copyAddressButton"));
    EXPECT_FALSE(find("receiveAddressText"));
    EXPECT_TRUE(find("generateAddressButton"));

    // The stored address comes back on the main queue.
    scheduler.runPending();
    EXPECT_FALSE(find("receiveBusy"));
    EXPECT_TRUE(find("receiveQrCode"));
    EXPECT_EQ(text("receiveAddressText"), kAddress);
}

// Both the keychain and the wallet are emptied. After generating, the scheduler runs until no
// requests are in flight; with nothing to publish, the progress indicator stays and the screen
// title is still shown.
TEST_F(WalletViewsTest, WithoutAnAddressOnlyProgressAndGenerateShow) {
    core->tokens().keychainSave(DeviceTokenManager::receiveAddrKey, "");
    core->wallet().setReceiveAddress("");
    show(QStringLiteral("ReceiveView.qml"));
    EXPECT_TRUE(find("receiveBusy"));
    EXPECT_FALSE(find("receiveQrCode"));
    EXPECT_FALSE(find("copyAddressButton"));
    // Nothing stored and the node out of reach: the screen keeps waiting.
    ASSERT_TRUE(click("generateAddressButton"));
    scheduler.runUntil([this] { return core->wallet().requestsInFlight() == 0; });
    EXPECT_TRUE(find("receiveBusy"));
    EXPECT_TRUE(showsText("Receive PLR"));
}

class ScannerSheetTest : public WalletViewsTest {
protected:
    // Loads the full main view, takes its model from the root item, and selects Scan so the
    // scanner sheet is raised.
    MainViewModel* openScanner() {
        QQuickItem* main = show(QStringLiteral("MainView.qml"));
        auto* model = main->property("model").value<MainViewModel*>();
        EXPECT_TRUE(model);
        model->setSelectedTab(MainViewModel::Scan);
        return model;
    }
    // Returns null when the scanner view is not present, for example after the sheet has closed.
    ScannerModel* scanner() {
        QQuickItem* view = find("qrScannerView");
        return view ? view->property("model").value<ScannerModel*>() : nullptr;
    }
};

// The camera-unavailable label is checked only on machines without video inputs. After the frame
// is decoded, 0.15 s passes for delivery. The sheet then closes, and the QPointer going null shows
// the scanner model was deleted with it.
TEST_F(ScannerSheetTest, AScannedLinkFillsSendAndTheSheetClosesAndStopsScanning) {
    MainViewModel* main = openScanner();
    ASSERT_TRUE(find("scannerSheet"));
    EXPECT_TRUE(showsText("Scan PLR Address QR Code"));
    EXPECT_TRUE(find("scannerCloseButton"));
    if (QMediaDevices::videoInputs().isEmpty()) {
        EXPECT_EQ(text("cameraUnavailableLabel"), "Camera unavailable");
    }

    QPointer<ScannerModel> model = scanner();
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->feedFrame(frameWithCode("pelorin://" + kAddress + "?amount=3")));
    ASSERT_TRUE(scheduler.runUntil([&] { return !model->reading(); }));
    scheduler.advance(0.15);
    EXPECT_EQ(main->scannedAddress(), kAddress);
    EXPECT_EQ(main->selectedTab(), MainViewModel::Send);
    EXPECT_FALSE(find("scannerSheet"));
    EXPECT_FALSE(find("qrScannerView"));
    EXPECT_FALSE(model) << "the scanner goes with the sheet";
}

// Back is pressed after the code was read but before the 0.15 s delay ends, so nothing reaches
// Send. Reopening must give a new scanner that is reading again.
TEST_F(ScannerSheetTest, BackClosesTheSheetAndAScanBeforeItIsNeverDelivered) {
    MainViewModel* main = openScanner();
    QPointer<ScannerModel> model = scanner();
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->feedFrame(frameWithCode(kAddress)));
    ASSERT_TRUE(scheduler.runUntil([&] { return !model->reading(); }));
    ASSERT_TRUE(click("scannerCloseButton"));
    scheduler.advance(1);
    EXPECT_FALSE(main->showScanner());
    EXPECT_EQ(main->scannedAddress(), "");
    EXPECT_FALSE(find("scannerSheet"));

    // Each showing is a fresh scanner that can deliver once.
    main->setSelectedTab(MainViewModel::Scan);
    ASSERT_TRUE(scanner());
    EXPECT_TRUE(scanner()->reading());
}

// A desktop user holds the code as a screenshot: Ctrl+V reads it through the same path.
TEST_F(ScannerSheetTest, PastingAScreenshotDeliversItsAddress) {
    MainViewModel* main = openScanner();
    QPointer<ScannerModel> model = scanner();
    ASSERT_TRUE(model);
    QGuiApplication::clipboard()->setImage(frameWithCode("pelorin:" + kAddress));
    QTest::keyClick(&view(), Qt::Key_V, Qt::ControlModifier);
    // The condition also accepts a null model, since delivery can already have closed the sheet
    // and deleted the scanner.
    ASSERT_TRUE(scheduler.runUntil([&] { return !model || !model->reading(); }));
    scheduler.advance(0.15);
    EXPECT_EQ(main->scannedAddress(), kAddress);
    EXPECT_FALSE(find("scannerSheet"));
}

// The first Escape only closes the file picker, whose loader item becomes null; the scanner stays.
// The second Escape closes the scanner sheet.
TEST_F(ScannerSheetTest, OpenImageShowsAPickerThatEscapeClosesThenEscapeGoesBack) {
    MainViewModel* main = openScanner();
    ASSERT_TRUE(click("openImageButton"));
    QQuickItem* picker = find("imagePicker");
    ASSERT_TRUE(picker);
    QObject* dialog = picker->property("item").value<QObject*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->property("visible").toBool());

    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_FALSE(picker->property("item").value<QObject*>()) << "the picker closed";
    EXPECT_TRUE(main->showScanner()) << "the scanner stays";

    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_FALSE(main->showScanner());
    EXPECT_FALSE(find("scannerSheet"));
}

} // namespace
} // namespace plr::testing
