/*
 * Checks the theme in three ways: the WCAG contrast of each text-and-ground pairing the views use,
 * a scan of screen QML for literal colours and pixel sizes, and headless renders of shared
 * controls to check their pixel colours and the coin image fallback.
 */
#include "ui/theme.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace plr {
namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& colour) {
    // The WCAG 2 linearisation of one sRGB channel; white gives 1 in each channel and luminance 1,
    // and black gives 0.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of the arguments does not matter; the ratio runs from 1 to 21, and white on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct ContrastCase {
    const char* name;
    // Pointers to members, so each case names two Theme fields that the test reads from a fresh
    // Theme with .*.
    const QColor Theme::*ink;
    const QColor Theme::*ground;
};

class ThemeContrastTest : public ::testing::TestWithParam<ContrastCase> {};

// Every pairing the views draw stays readable: at least 4.5:1, the bar for body text.
TEST_P(ThemeContrastTest, TextStaysReadableOnItsGround) {
    // A default-constructed Theme, so its default colours are the ones tested.
    const Theme theme;
    const double ratio = contrast(theme.*GetParam().ink, theme.*GetParam().ground);
    EXPECT_GE(ratio, 4.5) << GetParam().name << " is " << ratio << ":1";
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ThemeContrastTest,
    ::testing::Values(ContrastCase{"TextOnBackground", &Theme::text, &Theme::background},
                      ContrastCase{"MutedOnBar", &Theme::textMuted, &Theme::bar},
                      ContrastCase{"MutedOnBackground", &Theme::textMuted, &Theme::background},
                      ContrastCase{"SilverOnBackground", &Theme::silver, &Theme::background},
                      ContrastCase{"GoldOnBackground", &Theme::gold, &Theme::background},
                      ContrastCase{"GoldOnSheet", &Theme::gold, &Theme::sheet},
                      ContrastCase{"RedOnBackground", &Theme::red, &Theme::background},
                      ContrastCase{"TextOnSurface", &Theme::text, &Theme::surface},
                      ContrastCase{"OnAccentOnGold", &Theme::onAccent, &Theme::gold}),
    [](const auto& info) { return std::string(info.param.name); });

// Screens take every colour and size from the theme; a literal slips past review easily.
TEST(ThemeTest, ScreensHoldNoLiteralColourOrTextSize) {
    // Matches color: or border.color: followed by a string literal other than "transparent", or by
    // Qt.rgba. color: "#fff" fails, while color: "transparent" and color: Theme.gold pass.
    const QRegularExpression literalColour(
        QStringLiteral(R"(\b(color|border\.color)\s*:\s*("(?!transparent")|Qt\.rgba))"));
    // Only a digit right after pixelSize: counts, so pixelSize: Theme.something passes.
    const QRegularExpression literalSize(QStringLiteral(R"(\bpixelSize\s*:\s*\d)"));
    QDirIterator files(QStringLiteral(PLR_SOURCE_DIR "/src/screens"), {QStringLiteral("*.qml")},
                       QDir::Files, QDirIterator::Subdirectories);
    int views = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++views;
        // Scanned line by line so a failure can report file:line and the offending text.
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_FALSE(literalColour.match(lines[i]).hasMatch())
                << file.fileName().toStdString() << ":" << i + 1 << ": " << lines[i].toStdString();
            EXPECT_FALSE(literalSize.match(lines[i]).hasMatch())
                << file.fileName().toStdString() << ":" << i + 1 << ": " << lines[i].toStdString();
        }
    }
    // Guards against an empty scan passing with nothing checked.
    EXPECT_GT(views, 5);
}

// The shared controls, rendered headless.
class ControlsTest : public ::testing::Test {
protected:
    std::unique_ptr<QQuickItem> load(const QByteArray& qml) {
        // Lets the engine find the Pelorin.Ui modules in the compiled resources.
        engine_.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine_);
        // Prefixes the imports every snippet needs; the qrc URL gives the component a base to
        // resolve relative paths.
        component.setData("import QtQuick\nimport Pelorin.Ui\nimport Pelorin.Ui.Controls\n" + qml,
                          QUrl(QStringLiteral("qrc:/ControlsCheck.qml")));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        // A null item fails the test and prints the QML compile errors.
        EXPECT_TRUE(item) << component.errorString().toStdString();
        return item;
    }

    QImage render(QQuickItem& item) {
        view_.setResizeMode(QQuickView::SizeViewToRootObject);
        item.setParentItem(view_.contentItem());
        view_.resize(int(item.width()), int(item.height()));
        view_.show();
        // The grab is taken only after the window is exposed; before that the image can be blank.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
        return view_.grabWindow();
    }

    QQmlEngine engine_;
    QQuickView view_;
};

TEST_F(ControlsTest, PrimaryButtonDrawsOnAccentInkOnAGoldFill) {
    auto button = load("PLRPrimaryButton { width: 200; height: 48; text: \"MMMMMMMM\" }");
    ASSERT_TRUE(button);
    const QImage image = render(*button);
    const Theme theme;
    // Away from the rounded corners the fill is gold; somewhere in the middle the title's ink.
    EXPECT_EQ(QColor(image.pixel(20, 24)).rgb(), theme.gold.rgb());
    bool ink = false;
    // Scans the middle row from x = 60 to 139 for one exact onAccent pixel; antialiased text edges
    // are blends, so a single exact pixel suffices.
    for (int x = 60; x < 140 && !ink; ++x)
        ink = QColor(image.pixel(x, 24)).rgb() == theme.onAccent.rgb();
    EXPECT_TRUE(ink);
}

TEST_F(ControlsTest, CoinShowsTheArtworkOrTheStruckFaceWhenItIsMissing) {
    auto root =
        load("Item {\n"
             "  PLRCoinImage { objectName: \"present\" }\n"
             "  PLRCoinImage { objectName: \"missing\"; source: \"qrc:/no/CoinImage.svg\" }\n"
             "}\n");
    ASSERT_TRUE(root);
    auto* present = root->findChild<QQuickItem*>(QStringLiteral("present"));
    auto* missing = root->findChild<QQuickItem*>(QStringLiteral("missing"));
    ASSERT_TRUE(present && missing);

    auto* artwork = present->findChild<QQuickItem*>(QStringLiteral("coinArtwork"));
    ASSERT_TRUE(artwork);
    EXPECT_TRUE(artwork->isVisible());
    // Status 1 is Image.Ready in QtQuick's Image status values.
    EXPECT_EQ(artwork->property("status").toInt(), 1) << "Image.Ready";
    EXPECT_FALSE(present->findChild<QQuickItem*>(QStringLiteral("coinFallbackFace"))->isVisible());

    // With a source that does not exist, the artwork is hidden and the fallback face is shown
    // instead.
    EXPECT_FALSE(missing->findChild<QQuickItem*>(QStringLiteral("coinArtwork"))->isVisible());
    EXPECT_TRUE(missing->findChild<QQuickItem*>(QStringLiteral("coinFallbackFace"))->isVisible());
}

} // namespace
} // namespace plr
