import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// A page the side menu or settings open: its title with the way back, which stays in place, and
// under it a column of readable width that scrolls. Esc goes back too.
Rectangle {
    id: page

    property string title
    default property alias content: column.data
    readonly property real contentWidth: Math.min(page.width - 2 * Theme.spaceXL,
                                                  Theme.readableWidth)
    signal back()

    color: Theme.background
    focus: true
    Keys.onEscapePressed: page.back()

    Item {
        id: top

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: header.implicitHeight + Theme.spaceXL + Theme.spaceS

        HeaderBar {
            id: header

            x: (page.width - width) / 2
            y: Theme.spaceXL
            width: page.contentWidth
            title: page.title
            onBack: page.back()
        }
    }

    Flickable {
        id: flick

        objectName: "toolsPageFlick"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + Theme.spaceS + Theme.spaceXL
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column

            x: (flick.width - width) / 2
            y: Theme.spaceS
            width: page.contentWidth
            spacing: Theme.spaceXL
        }
    }
}
