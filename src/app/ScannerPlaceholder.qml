import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin

// The scanner sheet until the camera scanner exists: it can only be closed.
Item {
    id: root

    signal dismissed()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)

        MouseArea {
            anchors.fill: parent
            onClicked: root.dismissed()
        }
    }

    Rectangle {
        objectName: "scannerSheet"
        anchors.fill: parent
        anchors.topMargin: 48
        radius: 12
        color: Qt.rgba(0.11, 0.11, 0.12, 1)

        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 16

            AbstractButton {
                objectName: "scannerCloseButton"
                Layout.alignment: Qt.AlignRight
                onClicked: root.dismissed()
                contentItem: Text {
                    text: "Close"
                    color: PLRColor.gold
                    font.pixelSize: 17
                }
            }
            Item {
                Layout.fillHeight: true
            }
            PLRIcon {
                Layout.alignment: Qt.AlignHCenter
                symbol: "qrcode.viewfinder"
                size: 64
                color: PLRColor.gold
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Scan QR Code"
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
