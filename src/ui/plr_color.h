#pragma once

#include <QColor>
#include <QStringView>

namespace plr {

// Opaque sRGB colour from hex text: non-alphanumerics trimmed at both ends, hex digits read up to
// the first other character, unreadable text gives black.
QColor colorFromHex(QStringView hex);

// The brand palette, each colour made once on first use. Views take these through Theme.
struct PLRColor {
    static QColor gold();
    static QColor silver();
    static QColor darkGray();
    static QColor green();
    static QColor red();
};

} // namespace plr
