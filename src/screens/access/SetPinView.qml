import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Access

// Choose a PIN: enter it, then again. Emits `finished()` once it is stored.
Rectangle {
    id: root

    readonly property alias model: pin
    signal finished()

    objectName: "setPinView"
    color: Theme.background

    // Covers whatever lies underneath: taps must not reach it.
    MouseArea {
        anchors.fill: parent
    }

    SetPinModel {
        id: pin

        onFinished: root.finished()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.space4XL

        Item {
            Layout.fillHeight: true
        }
        PLRIcon {
            Layout.alignment: Qt.AlignHCenter
            symbol: "lock.fill"
            size: Theme.iconLarge
            color: Theme.gold
        }
        AppText {
            objectName: "setPinMessage"
            Layout.alignment: Qt.AlignHCenter
            text: pin.message
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }
        PinDotRow {
            Layout.alignment: Qt.AlignHCenter
            count: pin.dotCount
            filled: pin.filledCount
            shake: pin.shake
        }
        AppText {
            objectName: "setPinError"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spaceXXL
            Layout.rightMargin: Theme.spaceXXL
            visible: pin.error !== ""
            text: pin.error
            color: Theme.red
            font.pixelSize: Theme.fontFootnote
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        PINPadView {
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            keys: pin.keys
            onKeyPressed: key => pin.pressKey(key)
        }
        Item {
            Layout.preferredHeight: Theme.space3XL
        }
    }
}
