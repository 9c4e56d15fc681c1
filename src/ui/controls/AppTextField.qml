import QtQuick
import QtQuick.Controls
import Pelorin.Ui

// A single-line field on the raised surface.
TextField {
    color: Theme.text
    placeholderTextColor: Theme.darkGray
    font.pixelSize: Theme.fontBody
    Accessible.name: placeholderText

    background: Rectangle {
        implicitHeight: Theme.fieldHeight
        radius: Theme.radiusS
        color: Theme.surface
    }
}
