import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// About: the coin, the network and node this wallet really uses, and the app on the system it
// runs on.
ToolsPage {
    id: root

    readonly property alias model: about

    objectName: "aboutView"
    title: qsTr("About")

    AboutModel {
        id: about
    }

    FormSection {
        FormRow {
            objectName: "aboutCoinRow"
            label: qsTr("Coin")
            value: about.coinText
        }
        FormRow {
            objectName: "aboutTickerRow"
            label: qsTr("Ticker")
            value: about.tickerText
        }
        FormRow {
            objectName: "aboutNetworkRow"
            label: qsTr("Network")
            value: about.networkText
        }
        FormRow {
            objectName: "aboutNodeRow"
            label: qsTr("Node")
            value: about.nodeText
        }
    }
    FormSection {
        FormRow {
            objectName: "aboutPlatformRow"
            label: about.platformLabel
            value: about.versionText
        }
        FormRow {
            objectName: "aboutSystemRow"
            label: qsTr("System")
            value: about.systemText
        }
    }
}
