/*
 * Maps the symbol names the screens use to Material Icons codepoints, and supplies the font family
 * to draw them with. The names live in a fixed compile-time table searched by name, and glyph()
 * turns a match into a one-character string. fontFamily() registers the font file from fontPath()
 * the first time any caller asks. Text drawn in that family with those strings shows the icons; a
 * name missing from the table gives an empty string, which draws nothing.
 */
#include "ui/plr_icons.h"

#include <QFontDatabase>
#include <QStringList>

#include <array>

namespace plr {
namespace {

// One row per symbol name used anywhere in the app. Every codepoint is checked against the
// installed font by the tests.
constexpr std::array kGlyphs{
    IconGlyph{"arrow.down", "arrow_downward", 0xe5db},
    IconGlyph{"arrow.down.circle.fill", "arrow_circle_down", 0xf181},
    IconGlyph{"arrow.triangle.2.circlepath", "sync", 0xe627},
    IconGlyph{"arrow.up", "arrow_upward", 0xe5d8},
    IconGlyph{"arrow.up.circle.fill", "arrow_circle_up", 0xf182},
    IconGlyph{"bell.fill", "notifications", 0xe7f4},
    IconGlyph{"bitcoinsign.circle", "currency_bitcoin", 0xebc5},
    IconGlyph{"checkmark", "check", 0xe5ca},
    IconGlyph{"checkmark.circle.fill", "check_circle", 0xe86c},
    IconGlyph{"chevron.left", "chevron_left", 0xe5cb},
    IconGlyph{"chevron.right", "chevron_right", 0xe5cc},
    IconGlyph{"circle.hexagongrid.fill", "workspaces", 0xe1a0},
    IconGlyph{"clock.badge.xmark", "history_toggle_off", 0xf17d},
    IconGlyph{"clock.fill", "schedule", 0xe8b5},
    IconGlyph{"delete.left", "backspace", 0xe14a},
    IconGlyph{"doc.on.clipboard", "content_paste", 0xe14f},
    IconGlyph{"doc.on.doc", "content_copy", 0xe14d},
    IconGlyph{"dollarsign.circle", "monetization_on", 0xe263},
    IconGlyph{"eye.slash.fill", "visibility_off", 0xe8f5},
    IconGlyph{"faceid", "face", 0xe87c},
    IconGlyph{"gear", "settings", 0xe8b8},
    IconGlyph{"globe", "public", 0xe80b},
    IconGlyph{"hand.raised.fill", "pan_tool", 0xe925},
    IconGlyph{"house.fill", "home", 0xe88a},
    IconGlyph{"info.circle", "info_outline", 0xe88f},
    IconGlyph{"internaldrive", "storage", 0xe1db},
    IconGlyph{"info.circle.fill", "info", 0xe88e},
    IconGlyph{"key.fill", "vpn_key", 0xe0da},
    IconGlyph{"line.3.horizontal", "menu", 0xe5d2},
    IconGlyph{"lock.fill", "lock", 0xe897},
    IconGlyph{"lock.rotation", "lock_reset", 0xeade},
    IconGlyph{"network", "lan", 0xeb2f},
    IconGlyph{"qrcode.viewfinder", "qr_code_scanner", 0xf206},
    IconGlyph{"questionmark.circle", "help_outline", 0xe8fd},
    IconGlyph{"server.rack", "dns", 0xe875},
    IconGlyph{"shield.fill", "shield", 0xe9e0},
    IconGlyph{"square.and.arrow.down", "download", 0xf090},
    IconGlyph{"star.fill", "star", 0xe838},
    IconGlyph{"tray", "inbox", 0xe156},
    IconGlyph{"xmark", "close", 0xe5cd},
};

// Used when registering the font file yields no family, so views still ask for the family by this
// name.
constexpr auto kFallbackFamily = "Material Icons";

} // namespace

PLRIcons::PLRIcons(QObject* parent) : QObject(parent) {}

// The span views a constexpr array with static storage, so it stays valid for the whole run.
std::span<const IconGlyph> PLRIcons::table() {
    return kGlyphs;
}

// A fixed path on the file system, not a resource; a machine without this file ends up with the
// fallback family.
QString PLRIcons::fontPath() {
    return QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

QString PLRIcons::fontFamily() {
    // The lambda runs once per process, on the first call; later calls return the stored name
    // without touching the font database.
    static const QString family = [] {
        // When registration fails the id is -1, the family list comes back empty, and the fallback
        // name is used.
        const int id = QFontDatabase::addApplicationFont(fontPath());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString::fromLatin1(kFallbackFamily) : families.first();
    }();
    return family;
}

QString PLRIcons::glyph(const QString& symbol) {
    // A linear scan in table order; the first row whose symbol matches exactly, case included,
    // wins.
    for (const IconGlyph& entry : kGlyphs) {
        if (symbol == QLatin1String(entry.symbol))
            return QString::fromUcs4(&entry.codepoint, 1);
    }
    return {};
}

} // namespace plr
