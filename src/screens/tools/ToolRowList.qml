import QtQuick
import QtQuick.Controls
import Pelorin.Ui
import Pelorin.Ui.Controls

// Settings or security-center rows in titled sections, within a readable width.
ListView {
    id: list

    // A ToolRowsModel: settings or the security center.
    required property var rows

    clip: true
    model: rows
    boundsBehavior: Flickable.StopAtBounds
    readonly property real rowWidth: Math.min(width - 2 * Theme.spaceL, Theme.readableWidth)

    section.property: "section"
    section.delegate: AppText {
        required property string section

        x: (list.width - list.rowWidth) / 2
        width: list.rowWidth
        topPadding: Theme.spaceXL
        bottomPadding: Theme.spaceS
        leftPadding: Theme.spaceL
        text: section.toUpperCase()
        color: Theme.textMuted
        font.pixelSize: Theme.fontLabel
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
    }

    delegate: SettingsRow {
        required symbol
        required title
        required detail
        required note
        required monoNote
        required property string itemName
        required property string rowAction
        required property bool rowEnabled

        objectName: itemName
        x: (list.width - list.rowWidth) / 2
        width: list.rowWidth
        leads: rowAction !== ""
        enabled: rowEnabled
        onClicked: list.rows.activate(itemName)
    }

    footer: Item {
        height: Theme.space3XL
    }
}
