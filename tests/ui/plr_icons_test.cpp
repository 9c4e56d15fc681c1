/*
 * Checks the icon table against the installed icon font: each codepoint exists, each symbol's
 * glyph is the one its Material ligature name shapes to, unknown symbols give an empty string, and
 * each symbol named in QML views, the main tabs model or the PIN keypad resolves to a glyph.
 */
#include "screens/access/pin_entry_model.h"
#include "ui/plr_icons.h"

#include "screens/wallet/main_tabs_model.h"

#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace plr {
namespace {

TEST(PLRIconsTest, EveryGlyphExistsInTheInstalledFont) {
    const QRawFont font(PLRIcons::fontPath(), 24);
    ASSERT_TRUE(font.isValid()) << PLRIcons::fontPath().toStdString();
    // A codepoint just below the Unicode private-use area must be unsupported, which shows
    // supportsCharacter can return false and the loop's checks mean something.
    ASSERT_FALSE(font.supportsCharacter(char32_t(0xE000 - 1))) << "the check can fail";
    for (const IconGlyph& entry : PLRIcons::table())
        EXPECT_TRUE(font.supportsCharacter(entry.codepoint)) << entry.symbol;
    EXPECT_EQ(PLRIcons::fontFamily(), "Material Icons");
}

// Material Icons names each glyph by a ligature: shaping the Material name must give the very
// glyph the symbol draws, or the table points at the wrong picture.
TEST(PLRIconsTest, EachSymbolDrawsTheGlyphItsMaterialNameNames) {
    // A QFont by family name goes through Qt's text shaping, which applies ligatures; the QRawFont
    // maps characters to glyphs directly.
    QFont font(PLRIcons::fontFamily());
    font.setPixelSize(24);
    const QRawFont raw(PLRIcons::fontPath(), 24);
    for (const IconGlyph& entry : PLRIcons::table()) {
        QTextLayout layout(QString::fromLatin1(entry.material), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << entry.material;
        const auto shaped = runs.first().glyphIndexes();
        // Exactly one glyph index means the whole Material name collapsed into a single ligature.
        ASSERT_EQ(shaped.size(), 1) << entry.material << " is not one ligature";
        const auto drawn =
            raw.glyphIndexesForString(PLRIcons::glyph(QString::fromLatin1(entry.symbol)));
        ASSERT_EQ(drawn.size(), 1) << entry.symbol;
        EXPECT_EQ(shaped.first(), drawn.first()) << entry.symbol << " -> " << entry.material;
    }
}

TEST(PLRIconsTest, UnknownSymbolDrawsNothing) {
    EXPECT_EQ(PLRIcons::glyph(QStringLiteral("no.such.symbol")), QString());
    EXPECT_EQ(PLRIcons::glyph(QString()), QString());
}

TEST(PLRIconsTest, EverySymbolTheViewsNameIsMapped) {
    // A symbol literal in any view, and the keypad's delete key.
    QSet<QString> used;
    // Captures the quoted text after "symbol:"; symbols from expressions are missed, which is why
    // the tabs model and the keypad are collected separately below.
    const QRegularExpression literal(QStringLiteral(R"(\bsymbol:\s*"([^"]+)\")"));
    QDirIterator files(QStringLiteral(PLR_SOURCE_DIR "/src"), {QStringLiteral("*.qml")},
                       QDir::Files, QDirIterator::Subdirectories);
    int viewCount = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++viewCount;
        auto matches = literal.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            used.insert(matches.next().captured(1));
    }
    MainTabsModel tabs;
    for (int row = 0; row < tabs.rowCount(); ++row)
        used.insert(tabs.data(tabs.index(row), MainTabsModel::IconRole).toString());
    for (const QVariant& key : PinEntryModel::keys()) {
        const QString symbol = key.toMap().value(QStringLiteral("symbol")).toString();
        if (!symbol.isEmpty())
            used.insert(symbol);
    }
    // Guards against a wrong PLR_SOURCE_DIR finding no files and passing with nothing checked.
    EXPECT_GT(viewCount, 5);
    // Two known symbols confirm that the view scan and the tabs model each fed the set.
    EXPECT_TRUE(used.contains(QStringLiteral("lock.fill")));
    EXPECT_TRUE(used.contains(QStringLiteral("house.fill")));
    for (const QString& symbol : used)
        EXPECT_FALSE(PLRIcons::glyph(symbol).isEmpty()) << symbol.toStdString();
}

} // namespace
} // namespace plr
