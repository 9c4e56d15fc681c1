import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui

// Full-width action: bold gold title inside a gold outline.
Button {
    id: control

    Layout.fillWidth: true
    padding: Theme.spaceL
    font.pixelSize: Theme.fontButton
    font.bold: true
    opacity: enabled ? 1.0 : Theme.disabledOpacity
    Accessible.name: text

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.gold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: Theme.buttonHeight
        radius: Theme.radiusM
        color: "transparent"
        border.color: Theme.gold
        border.width: Theme.hairline
    }
}
