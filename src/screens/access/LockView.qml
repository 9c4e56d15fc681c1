import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Access

// The lock screen. Emits `unlocked()` once, by PIN or biometrics.
Rectangle {
    id: root

    readonly property alias model: lock
    signal unlocked()

    objectName: "lockView"
    color: Theme.background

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
        anchors.bottomMargin: Theme.space3XL
        spacing: Theme.space4XL

        Item {
            Layout.fillHeight: true
        }
        PLRIcon {
            Layout.alignment: Qt.AlignHCenter
            symbol: "circle.hexagongrid.fill"
            size: Theme.iconLarge
            color: Theme.gold
        }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("My PLR Wallet")
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }
        PinDotRow {
            Layout.alignment: Qt.AlignHCenter
            count: lock.dotCount
            filled: lock.filledCount
            shake: lock.shake
        }
        AppText {
            objectName: "lockError"
            Layout.alignment: Qt.AlignHCenter
            visible: lock.error !== ""
            text: lock.error
            color: Theme.red
            font.pixelSize: Theme.fontFootnote
        }
        AppText {
            objectName: "lockWait"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: Theme.readableWidth
            visible: lock.waiting
            text: lock.waitText
            color: Theme.silver
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontFootnote
        }
        PINPadView {
            enabled: !lock.waiting
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            keys: lock.keys
            onKeyPressed: key => lock.pressKey(key)
        }
        IconButton {
            objectName: "biometricButton"
            Layout.alignment: Qt.AlignHCenter
            symbol: "faceid"
            size: Theme.iconMedium
            label: qsTr("Unlock with biometrics")
            onClicked: lock.biometricAuth()
        }
        TextButton {
            objectName: "forgotPinButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Forgot PIN?")
            tint: Theme.silver
            pixelSize: Theme.fontFootnote
            onClicked: lock.resetWithDeviceAuth()
        }
    }
}
