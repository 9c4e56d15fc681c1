import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin

// The lock screen. Emits `unlocked()` once, by PIN or biometrics.
Rectangle {
    id: root

    readonly property alias model: lock
    signal unlocked()

    objectName: "lockView"
    color: "black"

    // Covers whatever lies underneath: taps must not reach it.
    MouseArea {
        anchors.fill: parent
    }

    LockModel {
        id: lock

        onUnlockedChanged: root.unlocked()
    }

    Component.onCompleted: lock.appear()

    ColumnLayout {
        anchors.fill: parent
        anchors.bottomMargin: 32
        spacing: 40

        Item {
            Layout.fillHeight: true
        }
        PLRIcon {
            Layout.alignment: Qt.AlignHCenter
            symbol: "circle.hexagongrid.fill"
            size: 50
            color: PLRColor.gold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "My PLR Wallet"
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        PinDotRow {
            Layout.alignment: Qt.AlignHCenter
            count: lock.dotCount
            filled: lock.filledCount
            shake: lock.shake
        }
        Text {
            objectName: "lockError"
            Layout.alignment: Qt.AlignHCenter
            visible: lock.error !== ""
            text: lock.error
            color: PLRColor.red
            font.pixelSize: 12
        }
        PINPadView {
            Layout.fillWidth: true
            keys: lock.keys
            onKeyPressed: key => lock.pressKey(key)
        }
        AbstractButton {
            objectName: "biometricButton"
            Layout.alignment: Qt.AlignHCenter
            onClicked: lock.biometricAuth()
            contentItem: PLRIcon {
                symbol: "faceid"
                size: 28
                color: PLRColor.gold
            }
        }
        AbstractButton {
            objectName: "forgotPinButton"
            Layout.alignment: Qt.AlignHCenter
            onClicked: lock.resetWithDeviceAuth()
            contentItem: Text {
                text: "Forgot PIN?"
                color: PLRColor.silver
                font.pixelSize: 13
            }
        }
    }
}
