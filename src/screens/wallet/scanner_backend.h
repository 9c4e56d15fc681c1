#pragma once

#include "screens/wallet/scanner_camera.h"

#include <QImage>
#include <QtPlugin>

#include <memory>
#include <optional>
#include <string>

namespace plr {

// The camera and the QR reader, from a plugin of their own: Qt Multimedia and zxing load only
// when something is first scanned, never with the wallet's main screen.
class ScannerBackend {
public:
    virtual ~ScannerBackend() = default;
    // The system's default camera.
    virtual std::unique_ptr<ScannerCamera> makeCamera() = 0;
    // The text of the first QR code in `image`; runs on any thread.
    virtual std::optional<std::string> readQrCode(const QImage& image) const = 0;
};

// Loaded on first use and kept for the life of the program. Null, with the reason on stderr once,
// when the plugin is missing or does not load.
ScannerBackend* scannerBackend();

} // namespace plr

#define PLR_SCANNER_BACKEND_IID "me.pelorin.wallet.ScannerBackend/1"
Q_DECLARE_INTERFACE(plr::ScannerBackend, PLR_SCANNER_BACKEND_IID)
