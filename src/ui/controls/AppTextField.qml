import QtQuick
import QtQuick.Controls
import Pelorin.Ui

// A single-line field, on the raised surface unless its ground calls for another fill.
TextField {
    id: field

    property color fill: Theme.surface

    color: Theme.text
    placeholderTextColor: Theme.darkGray
    font.pixelSize: Theme.fontBody
    Accessible.name: placeholderText

    background: Rectangle {
        implicitHeight: Theme.fieldHeight
        radius: Theme.radiusS
        color: field.fill
    }
}
