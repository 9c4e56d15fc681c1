import QtQuick
import QtQuick.Controls
import Pelorin.Ui

// A plain tappable text, as a link or a bar action.
AbstractButton {
    id: control

    property color tint: Theme.gold
    property int pixelSize: Theme.fontBody

    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Text {
        text: control.text
        color: control.tint
        font.pixelSize: control.pixelSize
    }
}
