#include "ui/qr_code.h"

#include <QQmlEngine>
#include <qrencode.h>

#include <memory>

namespace plr {
namespace {

using Symbol = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

Symbol encode(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // An empty text gives a null symbol; unique_ptr never calls its deleter on null, so no guard
    // is needed before QRcode_free.
    if (bytes.isEmpty())
        return {nullptr, &QRcode_free};
    // Byte mode over the raw bytes: no terminator, no other encoding step.
    return {QRcode_encodeData(int(bytes.size()),
                              reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                              QR_ECLEVEL_M),
            &QRcode_free};
}

} // namespace

QImage qrCodeImage(const QString& text, int scale, int quietZone) {
    const Symbol code = encode(text);
    if (!code || scale < 1 || quietZone < 0)
        return {};
    const int modules = code->width;
    // For a 21-module symbol with a quiet zone of 4 and a scale of 10, the side is (21 + 8) * 10 =
    // 290 pixels.
    const int side = (modules + 2 * quietZone) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    // Filling with the light colour first draws the quiet zone and every light module at once, so
    // only dark modules are painted afterwards.
    image.fill(QRCode::light());
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Bit 0 of each module byte marks a dark module; the other bits are ignored here.
            if ((code->data[y * modules + x] & 1) == 0)
                continue;
            const int left = (x + quietZone) * scale;
            for (int row = 0; row < scale; ++row) {
                // Grayscale8 uses one byte per pixel, so the scan-line pointer plus left addresses
                // pixel left directly.
                uchar* line = image.scanLine((y + quietZone) * scale + row);
                std::fill(line + left, line + left + scale, uchar(0));
            }
        }
    }
    return image;
}

int qrCodeModules(const QString& text, int quietZone) {
    const Symbol code = encode(text);
    // Encodes the text again instead of reusing an image's symbol, so each call costs a full
    // encode.
    return code ? code->width + 2 * quietZone : 0;
}

QrImageProvider::QrImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage QrImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    // Reverses source(): the id is the hex of the UTF-8 text; requestedSize is ignored and the
    // image always comes back at scale 10.
    const QString text = QString::fromUtf8(QByteArray::fromHex(id.toLatin1()));
    QImage image = qrCodeImage(text, 10, quietZone);
    if (size)
        *size = image.size();
    return image;
}

QRCode* QRCode::create(QQmlEngine* engine, QJSEngine*) {
    // The check keeps a single provider per engine when create runs again for it; the engine owns
    // the provider it is handed.
    if (engine && !engine->imageProvider(QString::fromLatin1(QrImageProvider::id)))
        engine->addImageProvider(QString::fromLatin1(QrImageProvider::id), new QrImageProvider);
    return new QRCode;
}

QUrl QRCode::source(const QString& text) {
    if (text.isEmpty())
        return {};
    // Hex keeps any text intact through the URL: no escaping rules to get wrong.
    return QUrl(QStringLiteral("image://%1/%2")
                    .arg(QString::fromLatin1(QrImageProvider::id),
                         QString::fromLatin1(text.toUtf8().toHex())));
}

int QRCode::modules(const QString& text) {
    return qrCodeModules(text, QrImageProvider::quietZone);
}

} // namespace plr
