import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// The scanner sheet until the camera scanner exists: it can only be closed.
Item {
    id: root

    signal dismissed()

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim

        MouseArea {
            anchors.fill: parent
            onClicked: root.dismissed()
        }
    }

    Rectangle {
        objectName: "scannerSheet"
        anchors.fill: parent
        anchors.topMargin: Theme.space4XL + Theme.spaceS
        radius: Theme.radiusM
        color: Theme.sheet

        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Theme.spaceXL
            spacing: Theme.spaceL

            TextButton {
                objectName: "scannerCloseButton"
                Layout.alignment: Qt.AlignRight
                text: qsTr("Close")
                pixelSize: Theme.fontTitle
                onClicked: root.dismissed()
            }
            Item {
                Layout.fillHeight: true
            }
            PLRIcon {
                Layout.alignment: Qt.AlignHCenter
                symbol: "qrcode.viewfinder"
                size: Theme.iconHuge
                color: Theme.gold
            }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Scan QR Code")
                font.pixelSize: Theme.fontHeadline
                font.bold: true
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
