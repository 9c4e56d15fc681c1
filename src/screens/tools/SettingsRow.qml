import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// One row of settings or the security center: the icon, the title with an optional note under
// it, the detail at the end, and a chevron where the row leads somewhere.
AbstractButton {
    id: row

    property string symbol
    property string title
    property string detail
    property string note
    property bool monoNote: false
    property bool leads: false

    leftPadding: Theme.spaceL
    rightPadding: Theme.spaceL
    topPadding: Theme.spaceM
    bottomPadding: Theme.spaceM
    // A row that leads somewhere but cannot now is dimmed; a row of facts is not.
    opacity: leads && !enabled ? Theme.disabledOpacity : 1
    Accessible.role: leads ? Accessible.Button : Accessible.StaticText
    Accessible.name: detail !== "" ? title + ", " + detail : title
    Accessible.description: note

    background: Rectangle {
        color: row.down ? Theme.surface : Theme.panel
    }

    contentItem: ColumnLayout {
        spacing: Theme.spaceXS

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM

            PLRIcon {
                Layout.preferredWidth: Theme.iconFrame
                symbol: row.symbol
                size: Theme.iconSmall
                color: Theme.gold
            }
            AppText {
                id: titleText

                Layout.fillWidth: true
                // The title keeps its words; a long detail gives way first.
                Layout.minimumWidth: Math.min(implicitWidth, row.availableWidth / 2)
                text: row.title
                elide: Text.ElideRight
            }
            AppText {
                objectName: row.objectName + "Detail"
                Layout.maximumWidth: row.availableWidth / 2
                visible: row.detail !== ""
                text: row.detail
                color: Theme.textMuted
                font.pixelSize: Theme.fontFootnote
                elide: Text.ElideRight
            }
            PLRIcon {
                visible: row.leads
                symbol: "chevron.right"
                size: Theme.fontLabel
                color: Theme.textMuted
            }
        }
        // Under the title and the detail alike, so a long text has the row's width.
        AppText {
            objectName: row.objectName + "Note"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.iconFrame + Theme.spaceM
            visible: row.note !== ""
            text: row.note
            color: Theme.silver
            font.pixelSize: row.monoNote ? Theme.fontCaption : Theme.fontFootnote
            font.family: row.monoNote ? Theme.monoFamily : row.font.family
            // A key has no spaces to break at.
            wrapMode: row.monoNote ? Text.WrapAnywhere : Text.WordWrap
        }
    }
}
