import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Access
import Pelorin.Screens.Tools

// Change PIN: the current PIN first, then the PIN setup of the first run, then a word that it
// is done.
Rectangle {
    id: root

    readonly property alias model: change
    signal back()

    objectName: "changePinView"
    color: Theme.background

    // Covers whatever lies underneath: taps must not reach it.
    MouseArea {
        anchors.fill: parent
    }

    ChangePinModel {
        id: change
    }

    HeaderBar {
        id: header

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Theme.spaceL
        width: Math.min(parent.width - 2 * Theme.spaceL, Theme.readableWidth)
        title: qsTr("Change PIN")
        backName: "changePinBackButton"
        onBack: root.back()
    }

    ColumnLayout {
        objectName: "changePinVerify"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.space3XL
        visible: change.stage === ChangePinModel.Verify
        spacing: Theme.space4XL

        Item {
            Layout.fillHeight: true
        }
        PLRIcon {
            Layout.alignment: Qt.AlignHCenter
            symbol: "lock.rotation"
            size: Theme.iconLarge
            color: Theme.gold
        }
        AppText {
            objectName: "changePinMessage"
            Layout.alignment: Qt.AlignHCenter
            text: change.message
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }
        PinDotRow {
            Layout.alignment: Qt.AlignHCenter
            count: change.dotCount
            filled: change.filledCount
            shake: change.shake
        }
        AppText {
            objectName: "changePinError"
            Layout.alignment: Qt.AlignHCenter
            visible: change.error !== ""
            text: change.error
            color: Theme.red
            font.pixelSize: Theme.fontFootnote
        }
        AppText {
            objectName: "changePinWait"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: Theme.readableWidth
            visible: change.waiting
            text: change.waitText
            color: Theme.silver
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontFootnote
        }
        PINPadView {
            enabled: !change.waiting
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            keys: change.keys
            onKeyPressed: key => change.pressKey(key)
        }
    }

    // The first run's PIN setup, as it is: it stores the new PIN over the old one.
    Loader {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: change.stage === ChangePinModel.Choose
        sourceComponent: SetPinView {
            onFinished: change.pinChosen()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spaceXXL, Theme.readableWidth)
        visible: change.stage === ChangePinModel.Done
        spacing: Theme.spaceXXL

        PLRIcon {
            Layout.alignment: Qt.AlignHCenter
            symbol: "checkmark.circle.fill"
            size: Theme.iconLarge
            color: Theme.green
        }
        AppText {
            objectName: "changePinDone"
            Layout.alignment: Qt.AlignHCenter
            text: change.message
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }
        PLRPrimaryButton {
            objectName: "changePinDoneButton"
            text: qsTr("Done")
            onClicked: root.back()
        }
    }
}
