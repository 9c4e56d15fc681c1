import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// A group of a page: an optional header, its rows on a rounded card (or on the page itself when
// `plain`, for fields that bring their own fill), and an optional footer.
ColumnLayout {
    id: section

    property string header
    property string footer
    property bool plain: false
    default property alias rows: inner.data

    Layout.fillWidth: true
    spacing: Theme.spaceS

    AppText {
        Layout.fillWidth: true
        Layout.leftMargin: section.plain ? 0 : Theme.spaceL
        visible: section.header !== ""
        text: section.header
        color: Theme.textMuted
        font.pixelSize: Theme.fontCaption
        font.capitalization: Font.AllUppercase
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + (section.plain ? 0 : 2 * Theme.spaceS)
        radius: Theme.radiusM
        color: section.plain ? Theme.background : Theme.cell

        ColumnLayout {
            id: inner

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: section.plain ? 0 : Theme.spaceL
            anchors.rightMargin: section.plain ? 0 : Theme.spaceL
            spacing: section.plain ? Theme.spaceM : 0
        }
    }
    AppText {
        objectName: section.objectName !== "" ? section.objectName + "Footer" : ""
        Layout.fillWidth: true
        Layout.leftMargin: section.plain ? 0 : Theme.spaceL
        Layout.rightMargin: section.plain ? 0 : Theme.spaceL
        visible: section.footer !== ""
        text: section.footer
        color: Theme.textMuted
        font.pixelSize: Theme.fontFootnote
        wrapMode: Text.Wrap
    }
}
