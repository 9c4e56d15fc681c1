import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// Stands in for the home dashboard: the balance as the node reports it.
Rectangle {
    id: page

    required property PlaceholderPagesModel model

    objectName: "homePage"
    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spaceXXL, Theme.readableWidth)
        spacing: Theme.spaceM

        AppText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Balance")
            color: Theme.silver
        }
        AppText {
            objectName: "homeBalance"
            Layout.alignment: Qt.AlignHCenter
            text: page.model.balanceText
            font.pixelSize: Theme.fontHero
            font.bold: true
        }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            visible: text !== ""
            text: page.model.pendingText
            color: Theme.silver
        }
        AppText {
            objectName: "homeError"
            Layout.fillWidth: true
            visible: text !== ""
            text: page.model.errorText
            color: Theme.red
            font.pixelSize: Theme.fontFootnote
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
