import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// A page the side menu or settings open: its title with the way back, and a column of readable
// width that scrolls. Esc goes back too.
Rectangle {
    id: page

    property string title
    default property alias content: column.data
    signal back()

    color: Theme.background
    focus: true
    Keys.onEscapePressed: page.back()

    Flickable {
        id: flick

        objectName: "toolsPageFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.spaceXL
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column

            x: (flick.width - width) / 2
            y: Theme.spaceXL
            width: Math.min(flick.width - 2 * Theme.spaceXL, Theme.readableWidth)
            spacing: Theme.spaceXL

            HeaderBar {
                title: page.title
                onBack: page.back()
            }
        }
    }
}
