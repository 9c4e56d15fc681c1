import QtQuick
import QtQuick.Layouts
import Pelorin

// Stands in for the home dashboard: the balance as the node reports it.
Rectangle {
    id: page

    required property PlaceholderPagesModel model

    objectName: "homePage"
    color: "black"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Balance"
            color: PLRColor.silver
            font.pixelSize: 15
        }
        Text {
            objectName: "homeBalance"
            Layout.alignment: Qt.AlignHCenter
            text: page.model.balanceText
            color: "white"
            font.pixelSize: 30
            font.bold: true
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            visible: text !== ""
            text: page.model.pendingText
            color: PLRColor.silver
            font.pixelSize: 14
        }
        Text {
            objectName: "homeError"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 320
            visible: text !== ""
            text: page.model.errorText
            color: PLRColor.red
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
