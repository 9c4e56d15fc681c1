#include "app/payment_link.h"
#include "app/pelorin_app.h"
#include "state/wallet_core.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace plr::testing {
namespace {

struct LinkCase {
    const char* link;
    const char* address; // "" : the link changes nothing
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << '"' << c.link << '"';
}

class PaymentLinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PaymentLinkTable, YieldsTheAddress) {
    EXPECT_EQ(paymentLinkAddress(QString::fromUtf8(GetParam().link)).toStdString(),
              GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Links, PaymentLinkTable,
    ::testing::Values(
        // The four rows of the documented table.
        LinkCase{"pelorin://TAbc?amount=2", "TAbc"}, LinkCase{"PELORIN:TAbc?amount=2", "TAbc"},
        LinkCase{"pelorin:TAbc", "TAbc"}, LinkCase{"pelorin:?amount=2", ""},
        // The host keeps its case, which a URL parser would lower.
        LinkCase{"Pelorin://TMixedCase9", "TMixedCase9"},
        LinkCase{"pelorin://TAbc/extra/path", "TAbc"},
        // No host: the path without its surrounding slashes.
        LinkCase{"pelorin:///TAbc/", "TAbc"}, LinkCase{"pelorin:////TAbc//?amount=1", "TAbc"},
        LinkCase{"pelorin://?amount=2", ""}, LinkCase{"pelorin://", ""},
        // Only the first "?" splits; a fragment is not special after "pelorin:".
        LinkCase{"pelorin:TAbc?a=1?b=2", "TAbc"}, LinkCase{"pelorin:TAbc#x", "TAbc#x"},
        LinkCase{"pelorin:", ""},
        // Anything else is taken as it is, unvalidated.
        LinkCase{"TAbc", "TAbc"}, LinkCase{"bitcoin:1xyz?amount=1", "bitcoin:1xyz?amount=1"},
        LinkCase{"pelorinTAbc", "pelorinTAbc"}, LinkCase{"", ""}));

TEST(PendingAddress, ALinkBecomesThePendingAddressAndAnEmptyOneChangesNothing) {
    PelorinApp app(nullptr);
    QSignalSpy changed(&app, &PelorinApp::pendingSendAddressChanged);
    app.openLink("pelorin:TFirst");
    app.openLink("pelorin:?amount=2");
    app.openLink("");
    EXPECT_EQ(app.pendingSendAddress(), "TFirst");
    EXPECT_EQ(changed.count(), 1);
}

TEST(PendingAddress, TheLaterOfTwoLinksWins) {
    PelorinApp app(nullptr);
    app.openLink("pelorin:TFirst");
    app.openLink("pelorin://TSecond?amount=1");
    EXPECT_EQ(app.pendingSendAddress(), "TSecond");
}

} // namespace
} // namespace plr::testing
