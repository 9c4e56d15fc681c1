import QtQuick
import QtQuick.Layouts
import Pelorin

// A tab whose screen is not built yet.
Rectangle {
    id: page

    property string title
    property string detail

    color: "black"

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: page.title
            color: "white"
            font.pixelSize: 22
            font.bold: true
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: page.detail
            color: PLRColor.silver
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
        }
    }
}
