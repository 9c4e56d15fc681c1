/*
 * Renders the lock screen under a German catalogue loaded from the test directory and checks that
 * both the QML texts and the model's error come out translated. A second test checks that a
 * language without a catalogue yields no translator.
 */
#include "access/pin_store.h"
#include "app/shell_fixture.h"
#include "app/translation.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTranslator>

namespace plr::testing {
namespace {

// Depth-first search of the visual item tree by objectName; returns null when no item matches.
QQuickItem* findNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findNamed(child, name))
            return found;
    return nullptr;
}

class TranslationTest : public ShellTest {
protected:
    // Removes the translator from the application before deleting it, so the application keeps no
    // pointer to the freed object. When no catalogue loaded, the pointer stays null and both steps
    // do nothing.
    void TearDown() override {
        if (translator_)
            QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    QTranslator* translator_ = nullptr;
};

// The lock screen under a German catalogue: the view's own texts and the model's message both
// come out translated.
TEST_F(TranslationTest, ALoadedCatalogueReachesTheRenderedViewAndItsModel) {
    // A stored PIN that differs from the six ones typed below, so the lock screen shows its
    // wrong-PIN message.
    PinStore(defaults()).save("024680");
    translator_ = installTranslation(*QCoreApplication::instance(), QLocale(QLocale::German),
                                     QStringLiteral(PLR_TEST_QM_DIR));
    ASSERT_TRUE(translator_) << "the test catalogue did not load from " PLR_TEST_QM_DIR;

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setSource(QUrl(QStringLiteral("qrc:/Pelorin/Screens/Access/LockView.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.resize(390, 844);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QQuickItem* root = view.rootObject();

    EXPECT_EQ(findNamed(root, "forgotPinButton")->property("text").toString(), "PIN vergessen?");
    for (char digit : std::string("111111")) {
        QQuickItem* key = findNamed(root, QStringLiteral("pinKey") + QChar(digit));
        ASSERT_TRUE(key);
        // Each click goes to the key's centre in scene coordinates, so the shown view receives it
        // as it would a user's tap.
        const QPointF centre = key->mapToScene(QPointF(key->width() / 2, key->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
    EXPECT_EQ(findNamed(root, "lockError")->property("text").toString(), "Falsche PIN");
}

TEST_F(TranslationTest, NoCatalogueForTheLanguageLeavesTheEnglishTexts) {
    EXPECT_EQ(installTranslation(*QCoreApplication::instance(), QLocale(QLocale::Japanese),
                                 QStringLiteral(PLR_TEST_QM_DIR)),
              nullptr);
}

} // namespace
} // namespace plr::testing
