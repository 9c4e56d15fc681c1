/*
 * Builds the wallet's privacy policy and terms of service as lists of translated heading and body
 * pairs for QML, plus a few fixed lines around them. Both lists are filled once, in the
 * constructor, from the server host in the configuration, which is written into the sections that
 * name the node operator. The properties are constant, so the texts keep the host the model was
 * created with even if the configuration changes later.
 */
#include "screens/tools/legal_model.h"

#include "platform/config.h"
#include "screens/tools/node_facts.h"

#include <QVariantMap>

namespace plr {
namespace {

// QML sees each QVariantMap as an object, so a delegate reads item.heading and item.body.
QVariantMap item(const QString& heading, const QString& body) {
    // The two keys are the names the header documents for each item; renaming one here means
    // renaming it wherever the items are read.
    return {{QStringLiteral("heading"), heading}, {QStringLiteral("body"), body}};
}

} // namespace

// Delegates with the running app's configuration. Where there is no core that is an empty Config,
// whose empty host leads to the generic wording below.
LegalModel::LegalModel(QObject* parent) : LegalModel(nodefacts::appConfig(), parent) {}

// Only the host is copied out before build, so the Config need not outlive the model.
LegalModel::LegalModel(const Config& config, QObject* parent) : QObject(parent) {
    // Only the host is shown; the port is not part of any text.
    const QString node = QString::fromStdString(config.proxyHost);
    // Every %1 in the texts gets this one name, so a missing host gives, for example, "run by the
    // operator of the configured server".
    build(node.isEmpty() ? tr("the configured server") : node);
}

QString LegalModel::dateLine() const {
    // The bullet between the two parts is a Unicode escape, and the whole line goes to translation
    // as one string.
    return tr("Last Updated: March 2026  \u2022  Effective: March 1, 2026");
}

// The risk notice stands apart from the numbered sections and names no server.
QString LegalModel::noticeText() const {
    // A new string on each call; because the property is constant, QML reads it once per model.
    return tr("PLR, like every digital currency, can lose much or all of its value, and a payment "
              "once sent cannot be called back. Nothing in this app is investment advice. Keep "
              "in a server-held wallet only what you can afford to lose.");
}

// Constant like the other lines, so QML reads it once.
QString LegalModel::closingLine() const {
    return tr("\u00a9 2026 Pelorin. All rights reserved.");
}

// Called only from the constructor; a second call would replace both lists wholesale.
void LegalModel::build(const QString& node) {
    // The section numbers are part of each translated heading, not counted by code, so adding or
    // removing an item means renumbering the later headings by hand. The host is put in with arg
    // after tr, so translators see the %1 placeholder and can move it within their sentence; here
    // it appears in sections 1 and 12.
    privacy_ = {
        item(tr("1. Information We Collect"),
             tr("Pelorin is a thin client: your wallet lives on a full node run by the operator "
                "of %1, not on this device. To show and move your coins the app sends that node "
                "every wallet request together with this device's id. The node operator can "
                "therefore see your balances, your addresses, your whole transaction history, "
                "the IP address you connect from, your device id and when you use the app. On "
                "this device the app keeps a PIN verifier, the node credentials, the recovery "
                "phrase you typed, if any, and your settings.")
                 .arg(node)),
        item(tr("2. How We Use Your Information"),
             tr("The node uses your requests to run your wallet: to report balances and "
                "history, make addresses, send the payments you confirm and import the keys you "
                "give it. The app uses what it keeps on the device to unlock, to connect and to "
                "show your figures. The app has no analytics and reports nothing about you "
                "anywhere else.")),
        item(tr("3. We Do Not Sell Your Data"),
             tr("The app sells nothing and contains no advertising or tracking code. What the "
                "operator of the node does with what it can see is governed by that operator's "
                "own policy, which you should read before you trust it with your coins.")),
        item(tr("4. We Do Not Disclose Your Data"),
             tr("The app sends your data to the configured node and nowhere else. Payments you "
                "send are broadcast to the PLR network and, as on every public blockchain, their "
                "amounts and addresses can be seen by anyone, for good.")),
        item(tr("5. Exchange Privacy"),
             tr("Pelorin is not an exchange: it does not buy or sell coins or hold money. Prices "
                "shown come from a price file on the node's server or from your own entry; they "
                "are estimates, not offers.")),
        item(tr("6. Data Security"),
             tr("Your private keys live on the server, in the node's wallet, not on this device: "
                "whoever controls that server or its credentials can spend your coins. The "
                "connection to the node is encrypted and the server's key is pinned, so another "
                "server cannot pose as it. The six-digit PIN locks this app on this device; it "
                "is stored only as a salted verifier. The PIN does not encrypt your keys, does "
                "not protect the wallet on the server, and cannot stop the node operator, or "
                "anyone holding the node credentials, from spending.")),
        item(tr("7. Data Retention"),
             tr("The node keeps your wallet, addresses and history for as long as its operator "
                "keeps them; this app cannot delete them. What the app keeps on this device stays "
                "until you remove the app's profile.")),
        item(tr("8. Your Rights"),
             tr("You may ask the node's operator what it holds about you and ask it to delete "
                "it, subject to the law where you live. You can move your coins at any time to a "
                "wallet whose keys you hold yourself.")),
        item(tr("9. Cookies"), tr("The app uses no cookies and no web trackers.")),
        item(tr("10. Children's Privacy"),
             tr("The app is not meant for children and asks no one's age. A child's wallet on "
                "the node is seen by its operator like any other.")),
        item(tr("11. Changes to This Policy"),
             tr("A new version of the app may change this policy; the date above tells which "
                "version you are reading.")),
        item(tr("12. Contact"),
             tr("Questions about what the node holds go to its operator (%1). Questions about "
                "the app go to its publisher through the support link in the menu, where one is "
                "configured.")
                 .arg(node)),
    };
    // Built like the privacy list, with the host in sections 3 and 12; section 3 is the one that
    // says which server currently holds the wallet.
    terms_ = {
        item(tr("1. Acceptance of Terms"),
             tr("By using Pelorin you accept these terms. If you do not accept them, do not use "
                "the app.")),
        item(tr("2. Eligibility"),
             tr("You must be of legal age where you live and allowed there to hold and send "
                "digital currency.")),
        item(tr("3. About Pelorin (PLR)"),
             tr("PLR is a digital currency with its own blockchain. Pelorin Wallet is a thin "
                "client: it shows and moves coins held in a wallet on a full node that a server "
                "operator runs, currently %1.")
                 .arg(node)),
        item(tr("4. Content and Information"),
             tr("Balances, history and sync figures are what the node reports; prices are "
                "estimates. Check an important figure before you rely on it.")),
        item(tr("5. Trading and Exchange"),
             tr("The app offers no trading or exchange. A payment you confirm is final: once the "
                "network has it, it cannot be reversed.")),
        item(tr("6. Intellectual Property"),
             tr("The app's name, logo and code belong to their authors. Using the app gives you "
                "no rights in them beyond using it.")),
        item(tr("7. Prohibited Conduct"),
             tr("Do not use the app for anything unlawful, to attack the node or the network, "
                "or to reach wallets that are not yours.")),
        item(tr("8. Disclaimer of Warranties"),
             tr("The app is provided as is, without warranty of any kind. The server may be "
                "unavailable, slow or wrong, and keys held on a server can be lost or taken if "
                "the server is lost or broken into.")),
        item(tr("9. Limitation of Liability"),
             tr("As far as the law allows, the authors are not liable for coins lost through a "
                "wrong address or amount, through the server or its operator, or through a "
                "compromised device.")),
        item(tr("10. Changes to Terms"),
             tr("A new version of the app may change these terms; using it after a change means "
                "you accept them.")),
        item(tr("11. Governing Law"),
             tr("These terms are governed by the law of the place where the app's publisher is "
                "established, without taking away any protection the law where you live gives "
                "you.")),
        item(tr("12. Contact"),
             tr("Write to the app's publisher through the support link in the menu, where one "
                "is configured, or to the operator of %1 about your wallet on the node.")
                 .arg(node)),
    };
}

} // namespace plr
