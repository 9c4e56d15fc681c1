import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// The Receive tab: the wallet's address as a QR code and as text, its copy, and a new request.
Rectangle {
    id: root

    readonly property alias model: receive

    objectName: "receiveView"
    color: Theme.background

    ReceiveModel {
        id: receive
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spaceL
        spacing: 0

        HeaderBar {
            title: receive.title
            showBack: false
        }
        Item {
            Layout.fillHeight: true
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.readableWidth
            spacing: Theme.space3XL

            QRImage {
                objectName: "receiveQrCode"
                Layout.alignment: Qt.AlignHCenter
                visible: !receive.busy
                text: receive.address
                side: receive.qrSide
            }
            // While there is no address: the QR code's square, spinning.
            Item {
                Layout.alignment: Qt.AlignHCenter
                visible: receive.busy
                implicitWidth: receive.qrSide
                implicitHeight: receive.qrSide

                BusyIndicator {
                    objectName: "receiveBusy"
                    anchors.centerIn: parent
                    running: receive.busy
                    Accessible.name: qsTr("Waiting for an address")
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: !receive.busy
                spacing: Theme.spaceS

                AppText {
                    objectName: "receiveAddressText"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spaceL
                    Layout.rightMargin: Theme.spaceL
                    text: receive.address
                    font.family: Theme.monoFamily
                    font.pixelSize: Theme.fontFootnote
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                }
                Button {
                    id: copyButton

                    objectName: "copyAddressButton"
                    Layout.alignment: Qt.AlignHCenter
                    leftPadding: Theme.spaceXXL
                    rightPadding: Theme.spaceXXL
                    topPadding: Theme.spaceM
                    bottomPadding: Theme.spaceM
                    text: receive.copyText
                    Accessible.name: text
                    onClicked: receive.copyAddress()

                    contentItem: Row {
                        spacing: Theme.spaceS

                        PLRIcon {
                            objectName: "copyAddressSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: receive.copySymbol
                            size: Theme.iconSmall
                            color: Theme.onAccent
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: copyButton.text
                            color: Theme.onAccent
                            font.pixelSize: Theme.fontCallout
                            font.bold: true
                        }
                    }
                    background: Rectangle {
                        radius: Theme.radiusM
                        color: Theme.gold
                    }
                }
            }
            TextButton {
                objectName: "generateAddressButton"
                Layout.alignment: Qt.AlignHCenter
                text: receive.generateText
                pixelSize: Theme.fontCallout
                onClicked: receive.generateNewAddress()
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
