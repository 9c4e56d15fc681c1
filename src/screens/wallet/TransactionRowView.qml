import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// One history entry: direction badge, counterparty, date, early confirmations, signed amount.
// Every text and colour comes from the model's row; this only lays them out.
T.AbstractButton {
    id: row

    // Sized by its content, as the styled button is.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)

    required property int index
    required property string counterparty
    required property string date
    required property string status
    required property string amount
    required property string symbol
    required property color tint
    required property color statusTint

    implicitHeight: content.implicitHeight + 2 * Theme.spaceXS
    Accessible.role: Accessible.Button
    Accessible.name: amount + " " + counterparty + " " + date + " " + status

    background: Rectangle {
        color: row.down ? Theme.surface : "transparent"
    }

    contentItem: RowLayout {
        id: content

        spacing: Theme.spaceM

        Item {
            Layout.preferredWidth: Theme.badgeSize
            Layout.preferredHeight: Theme.badgeSize

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: row.tint
                opacity: Theme.badgeOpacity
            }
            PLRIcon {
                anchors.centerIn: parent
                symbol: row.symbol
                size: Theme.iconSmall
                color: row.tint
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceXXS

            AppText {
                Layout.fillWidth: true
                text: row.counterparty
                font.family: Theme.monoFamily
                font.pixelSize: Theme.fontFootnote
                elide: Text.ElideMiddle
            }
            AppText {
                text: row.date
                color: Theme.textMuted
                font.pixelSize: Theme.fontCaption
            }
            AppText {
                visible: row.status !== ""
                text: row.status
                color: row.statusTint
                font.pixelSize: Theme.fontCaption
            }
        }
        ColumnLayout {
            spacing: Theme.spaceXXS

            AppText {
                Layout.alignment: Qt.AlignRight
                text: row.amount
                color: row.tint
                font.family: Theme.monoFamily
                font.pixelSize: Theme.fontFootnote
                font.bold: true
            }
            AppText {
                Layout.alignment: Qt.AlignRight
                text: qsTr("PLR")
                color: Theme.textMuted
                font.pixelSize: Theme.fontCaption
            }
        }
    }
}
