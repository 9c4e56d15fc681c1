// The tools pages as a person meets them: the real QML rendered headless over a stand-in node,
// pressed by objectName.
#include "tools_fixture.h"

#include <QQmlProperty>
#include <QSysInfo>

namespace plr::testing {
namespace {

using ToolsViews = ToolsTest;

// The page files that the EveryPage tests run against; the instantiation below runs each EveryPage
// test once per entry, with the file name as its parameter.
const char* const kPages[] = {"SyncBlockchainView.qml", "NodesView.qml", "ImportView.qml",
                              "PriceSettingView.qml",   "AboutView.qml", "LegalView.qml"};

// Adds a page file name as the gtest parameter on top of the tools fixture, so one test body
// covers every page in kPages.
class EveryPage : public ToolsTest, public ::testing::WithParamInterface<const char*> {};

// Each way of leaving must raise the page's back signal exactly once: the spy reads 1 after the
// button and 2 after Escape.
TEST_P(EveryPage, GoesBackByItsButtonAndByEsc) {
    QQuickItem* page = show(GetParam());
    ASSERT_TRUE(page);
    QSignalSpy back(page, SIGNAL(back()));
    ASSERT_TRUE(click("backButton"));
    EXPECT_EQ(back.count(), 1);
    // Escape is sent to the window as a whole, so the page is given active focus first; this way
    // the key reaches the page and not whichever item took focus from the button click.
    page->forceActiveFocus();
    QTest::keyClick(&ui->view, Qt::Key_Escape);
    EXPECT_EQ(back.count(), 2);
}

TEST_P(EveryPage, FitsAPhoneAndStaysReadableOnADesktop) {
    // Each page is tried at a phone size and at a desktop size, and it is shown afresh for each
    // size.
    for (const QSize size : {QSize(360, 640), QSize(1280, 800)}) {
        QQuickItem* page = show(GetParam(), size);
        ASSERT_TRUE(page);
        ui->settle();
        auto* flick = find("toolsPageFlick");
        ASSERT_TRUE(flick);
        // The first child of the Flickable's content item is taken as the page's column; the
        // checks below depend on that child order.
        QQuickItem* column = flick->property("contentItem").value<QQuickItem*>()->childItems()[0];
        EXPECT_LE(column->width(), 600);
        EXPECT_LE(column->x() + column->width(), size.width());
        // Centring allows one pixel for rounding: a 600-wide column in the 1280-wide window must
        // sit with x within 1 of 340.
        EXPECT_NEAR(column->x(), (size.width() - column->width()) / 2, 1) << "centred";
        // A content width equal to the Flickable's own width leaves nothing to scroll sideways.
        EXPECT_EQ(flick->property("contentWidth").toReal(), flick->width()) << "no side scroll";
        expectNoOverlaps();
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryPage, ::testing::ValuesIn(kPages));

TEST_F(ToolsViews, SyncStatusShowsTheNodesFiguresAfterOneAsk) {
    show("SyncBlockchainView.qml");
    settle();
    // Showing the page must ask the node exactly once, and every figure below comes from that one
    // answer.
    EXPECT_EQ(node.count("getblockchaininfo"), 1u);
    EXPECT_EQ(value("syncBlocksRow"), "812");
    EXPECT_EQ(value("syncProgressRow"), "100.00%");
    EXPECT_EQ(value("syncPeersRow"), "5");
    EXPECT_EQ(value("syncNetworkRow"), "Regtest");
    EXPECT_EQ(text("syncStatusLine"), "Up to date with the network.");

    // Changes the node's reply so that the second fetch shows figures different from the first.
    node.answer("getblockchaininfo", {{"chain", "main"},
                                      {"blocks", 1200},
                                      {"headers", 5000},
                                      {"bestblockhash", "00"},
                                      {"verificationprogress", 0.99874}});
    // The second fetch is started through the state directly, not through the page, and settle
    // lets it land before the rows are read.
    state().fetchChainInfo();
    settle();
    EXPECT_EQ(value("syncBlocksRow"), "1200");
    // Progress is shown as a percentage with two decimals: 0.99874 becomes 99.874, which shows as
    // 99.87%.
    EXPECT_EQ(value("syncProgressRow"), "99.87%");
    // The node's chain name "main" must show as "Mainnet", just as the first answer showed as
    // "Regtest".
    EXPECT_EQ(value("syncNetworkRow"), "Mainnet");
}

TEST_F(ToolsViews, NodesShowsTheConfiguredProxyAndSeedsAndAsksEachTimeItOpens) {
    // The proxy port is pointed at the test server before the page is built, so the address row
    // must read back that server's host and port.
    config.proxyPort = server.port();
    show("NodesView.qml");
    settle();
    // Showing the page a second time must ask the node again, so getnetworkinfo is counted twice,
    // once per showing.
    show("NodesView.qml");
    settle();
    EXPECT_EQ(node.count("getnetworkinfo"), 2u);
    EXPECT_EQ(value("nodeAddressRow"),
              QString::fromStdString(server.host()) + ":" + QString::number(server.port()));
    EXPECT_NE(value("nodeAddressRow"), QString::fromStdString(server.host()) + ":8444");
    EXPECT_EQ(value("nodePeersRow"), "5");
    EXPECT_EQ(value("dnsSeedRow0"), "seed.pelorin.example");
    EXPECT_EQ(value("dnsSeedRow1"), "dnsseed.pelorin.example");
    // While seeds are configured, the placeholder row must not exist at all.
    EXPECT_FALSE(find("dnsSeedNoneRow"));
    EXPECT_EQ(value("nodePortRow"), "8096");
    EXPECT_EQ(value("nodeMagicRow"), "0xC1A2B4DD");
    EXPECT_EQ(value("nodeProtocolRow"), "Pelorin P2P");

    // The network comes from the node, once it has said.
    EXPECT_EQ(value("nodeNetworkRow"), "—");
    state().fetchChainInfo();
    settle();
    EXPECT_EQ(value("nodeNetworkRow"), "Regtest");
    // The footer sets the fixed main-network parameters above against the network the node
    // reported, so it reads this way only once chain info has arrived.
    EXPECT_EQ(text("networkParametersFooter"),
              "These are the parameters of the PLR main network; this node runs on Regtest.");
}

TEST_F(ToolsViews, NoSeedsConfiguredSaysSo) {
    // The seeds are cleared before the page is built, so it has no seed rows from the start and
    // must show the placeholder in their place.
    config.dnsSeeds.clear();
    show("NodesView.qml");
    EXPECT_FALSE(find("dnsSeedRow0"));
    EXPECT_EQ(value("dnsSeedNoneRow"), "None configured");
}

TEST_F(ToolsViews, PriceSavesOnlyANumberAndSavedGoesAwayOnEveryEdit) {
    theApp();
    // The stored price is set before the page is shown, so the field and the USD row start filled:
    // 0.15 reads "0.15" in the field and carries six decimals in the row.
    state().setPlrPriceUSD(0.15);
    show("PriceSettingView.qml");
    EXPECT_EQ(text("priceField"), "0.15");
    EXPECT_EQ(value("priceUsdRow"), "$0.150000");
    EXPECT_FALSE(find("priceSaved"));

    ASSERT_TRUE(click("priceField"));
    // Ctrl+A selects the whole field, so the typed "0.2" replaces the old value instead of being
    // added to it.
    QTest::keyClick(&ui->view, Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("0.2"))
        QTest::keyClick(&ui->view, c);
    // Saving must show the notice, store 0.2 in the state, and update the USD row to $0.200000.
    ASSERT_TRUE(click("savePriceButton"));
    EXPECT_TRUE(find("priceSaved"));
    EXPECT_EQ(state().plrPriceUSD(), 0.2);
    EXPECT_EQ(value("priceUsdRow"), "$0.200000");

    ASSERT_TRUE(click("priceField"));
    QTest::keyClick(&ui->view, Qt::Key_End);
    QTest::keyClick(&ui->view, Qt::Key_X); // "0.2x"
    EXPECT_FALSE(find("priceSaved")) << "an edit takes it away";
    // Return tries to save "0.2x"; the save must be refused, so no notice shows and the stored
    // price stays 0.2.
    QTest::keyClick(&ui->view, Qt::Key_Return);
    EXPECT_FALSE(find("priceSaved"));
    EXPECT_EQ(text("priceError"), "Not a number");
    expectNoOverlaps();
    EXPECT_EQ(state().plrPriceUSD(), 0.2);

    // Backspace takes the field back to "0.2", which must clear the error, and Return then saves
    // just as the button does.
    QTest::keyClick(&ui->view, Qt::Key_Backspace);
    EXPECT_FALSE(find("priceError"));
    QTest::keyClick(&ui->view, Qt::Key_Return);
    EXPECT_TRUE(find("priceSaved"));
}

TEST_F(ToolsViews, ImportMasksTheKeyRefusesUndoAndWipesItAfterASuccess) {
    // The node is set to answer importprivkey with a null result and no error, which the page must
    // treat as success.
    node.raw("importprivkey", 200, R"({"result":null,"error":null,"id":1})");
    show("ImportView.qml");
    QQuickItem* field = find("importKeyField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("echoMode").toInt(), 2) << "TextInput.Password";
    // The import button must start disabled while the key field is empty.
    EXPECT_FALSE(find("importButton")->isEnabled());

    typeInto("importKeyField", "cKey1");
    // Five characters typed must show as five mask characters, none of which reveal the key.
    EXPECT_EQ(field->property("displayText").toString().size(), 5);
    EXPECT_NE(field->property("displayText").toString(), "cKey1");
    QTest::keyClick(&ui->view, Qt::Key_Backspace);
    // Backspace leaves "cKey", and Ctrl+Z must not bring the removed character back.
    QTest::keyClick(&ui->view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text("importKeyField"), "cKey") << "no undo on the key field";

    ASSERT_TRUE(click("importButton"));
    // The node's reply comes later, so the test waits for the success message rather than checking
    // at once.
    ASSERT_TRUE(eventually([&] { return text("importMessage") == "Key imported successfully"; }));
    EXPECT_EQ(text("importMessageDetail"),
              "Payments this key received before now appear only after the node rescans the "
              "chain. Payments from now on count at once.");
    EXPECT_EQ(text("importKeyField"), "");
    expectNoOverlaps();
    ASSERT_TRUE(click("importKeyField"));
    QTest::keyClick(&ui->view, Qt::Key_Z, Qt::ControlModifier);
    // Both undo and redo are tried after the wipe, so that neither one can restore the key that
    // was imported.
    QTest::keyClick(&ui->view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text("importKeyField"), "") << "an undo cannot bring the key back";
}

TEST_F(ToolsViews, AnInvalidKeyShowsTheNodesErrorAndStaysToBeCorrected) {
    // The node rejects importprivkey with code -5 and a message; the page must show that message
    // after an "RPC Error: " prefix.
    node.fail("importprivkey", -5, "Invalid private key encoding");
    show("ImportView.qml");
    typeInto("importKeyField", "bad");
    QTest::keyClick(&ui->view, Qt::Key_Return);
    ASSERT_TRUE(eventually(
        [&] { return text("importMessage") == "RPC Error: Invalid private key encoding"; }));
    // A failure shows no rescan note; that note belongs only to a success.
    EXPECT_FALSE(find("importMessageDetail"));
    expectNoOverlaps();
    // The typed key stays in the field and the button stays enabled, so the user can correct the
    // key and send it again.
    EXPECT_EQ(text("importKeyField"), "bad");
    EXPECT_TRUE(find("importButton")->isEnabled());
}

TEST_F(ToolsViews, LeavingTheImportPageWipesTheKey) {
    QQuickItem* page = show("ImportView.qml");
    typeInto("importKeyField", "cKey");
    // The key is also checked on the page's model object, so the wipe has to reach the model and
    // not only the text field.
    auto* model = page->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    // Hiding the page stands in for leaving it, and when it is shown again the field must come
    // back empty as well.
    page->setVisible(false);
    EXPECT_EQ(model->property("privKey").toString(), "");
    page->setVisible(true);
    EXPECT_EQ(text("importKeyField"), "");
}

TEST_F(ToolsViews, ImportSendsOnceWhileTheNodeWorks) {
    // The reply is a success, but it is held until node.release(), so the page stays busy while
    // the test tries to send a second time.
    node.raw("importprivkey", 200, R"({"result":null,"error":null,"id":1})");
    node.hold("importprivkey");
    show("ImportView.qml");
    typeInto("importKeyField", "cKey");
    ASSERT_TRUE(click("importButton"));
    EXPECT_TRUE(find("importBusy"));
    // While the page is busy the button press must fail, and the Return that follows must not send
    // either; in the end the node counts exactly one importprivkey.
    EXPECT_FALSE(click("importButton"));
    QTest::keyClick(&ui->view, Qt::Key_Return);
    node.release();
    ASSERT_TRUE(eventually([&] { return text("importMessage") == "Key imported successfully"; }));
    EXPECT_EQ(node.count("importprivkey"), 1u);
}

TEST_F(ToolsViews, AboutNamesTheRealSystemNetworkAndNode) {
    show("AboutView.qml");
    EXPECT_EQ(value("aboutCoinRow"), "PelorinCore v1");
    EXPECT_EQ(value("aboutTickerRow"), "PLR");
    EXPECT_EQ(value("aboutNodeRow"),
              QString::fromStdString(server.host()) + ":" + QString::number(server.port()));
    // The network row shows a dash until chain info has been fetched, and after that it names the
    // network.
    EXPECT_EQ(value("aboutNetworkRow"), "—");
    state().fetchChainInfo();
    settle();
    EXPECT_EQ(value("aboutNetworkRow"), "Regtest");

    QQuickItem* platform = find("aboutPlatformRow");
    ASSERT_TRUE(platform);
    // The platform row's label is read from its own property, apart from its value.
    EXPECT_EQ(platform->property("label").toString(), "Linux App");
    EXPECT_EQ(value("aboutPlatformRow"), "1.0.0");
    // Only the start of the system row is compared with the host's product name, so anything the
    // row adds after that is ignored.
    EXPECT_TRUE(value("aboutSystemRow").startsWith(QSysInfo::prettyProductName()));
}

TEST_F(ToolsViews, LegalHasEveryHeadingInOrder) {
    show("LegalView.qml");
    const QStringList privacy = {"1. Information We Collect",
                                 "2. How We Use Your Information",
                                 "3. We Do Not Sell Your Data",
                                 "4. We Do Not Disclose Your Data",
                                 "5. Exchange Privacy",
                                 "6. Data Security",
                                 "7. Data Retention",
                                 "8. Your Rights",
                                 "9. Cookies",
                                 "10. Children's Privacy",
                                 "11. Changes to This Policy",
                                 "12. Contact"};
    const QStringList terms = {"1. Acceptance of Terms",     "2. Eligibility",
                               "3. About Pelorin (PLR)",     "4. Content and Information",
                               "5. Trading and Exchange",    "6. Intellectual Property",
                               "7. Prohibited Conduct",      "8. Disclaimer of Warranties",
                               "9. Limitation of Liability", "10. Changes to Terms",
                               "11. Governing Law",          "12. Contact"};
    // Index i picks item i from each list, and that item's heading starts with number i+1.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(text("privacyItem" + QString::number(i) + "Heading"), privacy[i]);
        EXPECT_EQ(text("termsItem" + QString::number(i) + "Heading"), terms[i]);
    }
    // No item with index 12 may exist, so the privacy section holds exactly twelve items.
    EXPECT_FALSE(find("privacyItem12"));
    EXPECT_EQ(text("legalSubtitle"), "Pelorin");
    EXPECT_EQ(text("legalDateLine"), "Last Updated: March 2026  •  Effective: March 1, 2026");
}

// What a thin-client wallet must say plainly, and where.
struct LegalFact {
    // Index of the privacy item whose body must hold the words: 0 is the item headed "1.
    // Information We Collect" and 5 the item headed "6. Data Security".
    int item;
    // A phrase that must appear word for word in that item's body.
    const char* words;
};
// Lets gtest print a case as its quoted phrase in test names and failure output, instead of as raw
// bytes.
void PrintTo(const LegalFact& c, std::ostream* out) {
    *out << '"' << c.words << '"';
}

// Parameterised by LegalFact, so each required phrase runs as a test case of its own.
class LegalSays : public ToolsTest, public ::testing::WithParamInterface<LegalFact> {};

TEST_P(LegalSays, ThePlainFacts) {
    show("LegalView.qml");
    const QString body = text("privacyItem" + QString::number(GetParam().item) + "Body");
    // On failure the whole body is printed, so the missing phrase can be compared with what the
    // page actually says.
    EXPECT_TRUE(body.contains(QString::fromUtf8(GetParam().words))) << body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Facts, LegalSays,
    ::testing::Values(LegalFact{0, "node operator can therefore see your balances"},
                      LegalFact{0, "your addresses"},
                      LegalFact{0, "your whole transaction history"},
                      LegalFact{0, "the IP address you connect from"},
                      LegalFact{0, "your device id"},
                      LegalFact{0, "run by the operator of 127.0.0.1"},
                      LegalFact{5, "Your private keys live on the server"},
                      LegalFact{5, "The six-digit PIN locks this app on this device"},
                      LegalFact{5, "The PIN does not encrypt your keys, does not protect the "
                                   "wallet on the server"}));

} // namespace
} // namespace plr::testing
