import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// The balance in every currency of the rate table: four equal columns with hairline gaps.
Rectangle {
    id: grid

    objectName: "fiatGrid"
    color: Theme.surface
    implicitHeight: cells.implicitHeight

    FiatGridModel {
        id: rates
    }

    GridLayout {
        id: cells

        anchors.left: parent.left
        anchors.right: parent.right
        columns: 4
        columnSpacing: Theme.gridGap
        rowSpacing: Theme.gridGap

        Repeater {
            model: rates

            Rectangle {
                id: cell

                required property string code
                required property string value

                objectName: "fiatCell_" + code
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: cellText.implicitHeight + 2 * Theme.spaceS
                color: Theme.cell
                Accessible.role: Accessible.StaticText
                Accessible.name: code + " " + value

                Column {
                    id: cellText

                    anchors.centerIn: parent
                    width: parent.width - 2 * Theme.spaceXS
                    spacing: Theme.spaceXXS

                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: cell.code
                        color: Theme.silver
                        font.pixelSize: Theme.fontLabel
                        font.weight: Font.DemiBold
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: cell.value
                        font.pixelSize: Theme.fontFootnote
                        font.weight: Font.Medium
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Theme.fontCaption - 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
