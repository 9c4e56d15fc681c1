import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin

// The numeric keypad. Cells come from the model; a tap hands the cell's text back.
Item {
    id: root

    property var keys: []
    signal keyPressed(string key)

    implicitWidth: grid.implicitWidth + 48
    implicitHeight: grid.implicitHeight

    GridLayout {
        id: grid

        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        columns: 3
        rowSpacing: 8
        columnSpacing: 8

        Repeater {
            model: root.keys

            AbstractButton {
                id: key

                required property var modelData

                objectName: modelData.name
                enabled: modelData.enabled
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 64
                onClicked: root.keyPressed(modelData.text)

                background: Rectangle {
                    radius: 8
                    color: key.modelData.enabled ? Qt.rgba(0.12, 0.12, 0.12, 1) : "transparent"
                }

                contentItem: Item {
                    Text {
                        anchors.centerIn: parent
                        visible: key.modelData.symbol === ""
                        text: key.modelData.text
                        color: "white"
                        font.pixelSize: 26
                        font.weight: Font.Medium
                    }
                    PLRIcon {
                        anchors.centerIn: parent
                        visible: key.modelData.symbol !== ""
                        symbol: key.modelData.symbol
                        size: 26
                        color: "white"
                    }
                }
            }
        }
    }
}
