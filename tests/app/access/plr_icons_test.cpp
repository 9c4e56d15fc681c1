/*
 * Checks the icon table against the installed icon font and against the app's views. Each table
 * glyph must exist in the font, and chosen symbols must map to the expected Material names and
 * code points. Unknown or empty symbols give an empty string. Every symbol literal in any QML file
 * under src, plus each keypad symbol from PinEntryModel, must resolve to a glyph.
 */
#include "app/pin_entry_model.h"
#include "ui/plr_icons.h"

#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace plr {
namespace {

TEST(PLRIconsTest, EveryGlyphExistsInTheInstalledFont) {
    const QRawFont font(PLRIcons::fontPath(), 24);
    ASSERT_TRUE(font.isValid()) << PLRIcons::fontPath().toStdString();
    // This code point must be reported missing, which shows supportsCharacter can return false, so
    // the loop below cannot pass vacuously.
    ASSERT_FALSE(font.supportsCharacter(char32_t(0xE000 - 1))) << "the check can fail";
    for (const IconGlyph& entry : PLRIcons::table())
        EXPECT_TRUE(font.supportsCharacter(entry.codepoint)) << entry.symbol;
    EXPECT_EQ(PLRIcons::fontFamily(), "Material Icons");
}

struct NamedCase {
    const char* symbol;
    const char* material;
};

class PLRIconsNamesTest : public ::testing::TestWithParam<NamedCase> {};

TEST_P(PLRIconsNamesTest, SymbolDrawsTheMatchingMaterialGlyph) {
    const QString glyph = PLRIcons::glyph(QString::fromLatin1(GetParam().symbol));
    // toUcs4 counts code points, so each symbol must map to exactly one character whatever its
    // plane.
    ASSERT_EQ(glyph.toUcs4().size(), 1) << GetParam().symbol;
    bool found = false;
    for (const IconGlyph& entry : PLRIcons::table()) {
        // string_view compares the contents rather than the two char pointers.
        if (std::string_view(entry.symbol) == GetParam().symbol) {
            EXPECT_STREQ(entry.material, GetParam().material);
            EXPECT_EQ(glyph.toUcs4().first(), entry.codepoint);
            found = true;
        }
    }
    // found fails the case when no table row carries the symbol; every matching row is checked.
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Tabs, PLRIconsNamesTest,
                         ::testing::Values(NamedCase{"house.fill", "home"},
                                           NamedCase{"arrow.up.circle.fill", "arrow_circle_up"},
                                           NamedCase{"arrow.down.circle.fill", "arrow_circle_down"},
                                           NamedCase{"clock.fill", "schedule"},
                                           NamedCase{"qrcode.viewfinder", "qr_code_scanner"},
                                           NamedCase{"delete.left", "backspace"}));

TEST(PLRIconsTest, UnknownSymbolDrawsNothing) {
    // Both an unknown name and an empty name give an empty string rather than a fallback glyph.
    EXPECT_EQ(PLRIcons::glyph(QStringLiteral("no.such.symbol")), QString());
    EXPECT_EQ(PLRIcons::glyph(QString()), QString());
}

TEST(PLRIconsTest, EverySymbolTheViewsNameIsMapped) {
    // A symbol literal in any view, and the keypad's delete key.
    QSet<QString> used;
    // Captures the quoted text after "symbol:" with any spacing. For example, symbol: "lock.fill"
    // yields lock.fill; names built at run time are not seen.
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
    // Keypad symbols come from the model's key maps rather than from QML literals; keys with no
    // symbol are skipped.
    for (const QVariant& key : PinEntryModel::keys()) {
        const QString symbol = key.toMap().value(QStringLiteral("symbol")).toString();
        if (!symbol.isEmpty())
            used.insert(symbol);
    }
    // More than five files must be scanned and lock.fill must be found, so a wrong source path or
    // a regex that never matches fails instead of passing on an empty set.
    EXPECT_GT(viewCount, 5);
    EXPECT_TRUE(used.contains(QStringLiteral("lock.fill")));
    for (const QString& symbol : used)
        EXPECT_FALSE(PLRIcons::glyph(symbol).isEmpty()) << symbol.toStdString();
}

} // namespace
} // namespace plr
