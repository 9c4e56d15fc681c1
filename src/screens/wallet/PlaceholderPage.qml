import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// A tab whose screen is not built yet.
Rectangle {
    id: page

    property string title
    property string detail

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spaceXXL, Theme.readableWidth)
        spacing: Theme.spaceM

        AppText {
            Layout.alignment: Qt.AlignHCenter
            text: page.title
            font.pixelSize: Theme.fontHeadline
            font.bold: true
            Accessible.role: Accessible.Heading
        }
        AppText {
            Layout.fillWidth: true
            visible: text !== ""
            text: page.detail
            color: Theme.silver
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
        }
    }
}
