import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Pelorin.Ui

// The numeric keypad. Cells come from the model; a tap hands the cell's text back.
Item {
    id: root

    property var keys: []
    signal keyPressed(string key)

    implicitWidth: grid.implicitWidth + 2 * Theme.spaceXXL
    implicitHeight: grid.implicitHeight

    GridLayout {
        id: grid

        anchors.fill: parent
        anchors.leftMargin: Theme.spaceXXL
        anchors.rightMargin: Theme.spaceXXL
        columns: 3
        rowSpacing: Theme.spaceS
        columnSpacing: Theme.spaceS

        Repeater {
            model: root.keys

            T.AbstractButton {
                id: key

                // Sized by its content, as the styled button is.
                implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                        implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                         implicitContentHeight + topPadding + bottomPadding)

                required property var modelData

                objectName: modelData.name
                enabled: modelData.enabled
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: Theme.keyHeight
                onClicked: root.keyPressed(modelData.text)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label

                background: Rectangle {
                    radius: Theme.radiusS
                    color: key.modelData.enabled ? Theme.surface : "transparent"
                }

                contentItem: Item {
                    Text {
                        anchors.centerIn: parent
                        visible: key.modelData.symbol === ""
                        text: key.modelData.text
                        color: Theme.text
                        font.pixelSize: Theme.fontDisplay
                        font.weight: Font.Medium
                    }
                    PLRIcon {
                        anchors.centerIn: parent
                        visible: key.modelData.symbol !== ""
                        symbol: key.modelData.symbol
                        size: Theme.iconMedium
                        color: Theme.text
                    }
                }
            }
        }
    }
}
