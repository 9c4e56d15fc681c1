// A payment link handed to the app, or the text of a scanned QR code: both go through the one
// link parser. Whatever comes in, an address no longer than the text comes out.
#include "app/payment_link.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString address = plr::paymentLinkAddress(text);
    if (address.size() > text.size())
        std::abort();
    return 0;
}
