import QtQuick
import QtQuick.Layouts
import Pelorin

// Choose a PIN: enter it, then again. Emits `finished()` once it is stored.
Rectangle {
    id: root

    readonly property alias model: pin
    signal finished()

    objectName: "setPinView"
    color: "black"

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
        spacing: 40

        Item {
            Layout.fillHeight: true
        }
        PLRIcon {
            Layout.alignment: Qt.AlignHCenter
            symbol: "lock.fill"
            size: 50
            color: PLRColor.gold
        }
        Text {
            objectName: "setPinMessage"
            Layout.alignment: Qt.AlignHCenter
            text: pin.message
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        PinDotRow {
            Layout.alignment: Qt.AlignHCenter
            count: pin.dotCount
            filled: pin.filledCount
            shake: pin.shake
        }
        PINPadView {
            Layout.fillWidth: true
            keys: pin.keys
            onKeyPressed: key => pin.pressKey(key)
        }
        Item {
            Layout.preferredHeight: 32
        }
    }
}
