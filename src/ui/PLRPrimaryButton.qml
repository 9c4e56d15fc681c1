import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin

// Full-width action: bold black title on a gold fill.
Button {
    id: control

    Layout.fillWidth: true
    topPadding: 16
    bottomPadding: 16
    leftPadding: 16
    rightPadding: 16
    font.pixelSize: 16
    font.bold: true
    opacity: enabled ? 1.0 : 0.3

    contentItem: Text {
        text: control.text
        font: control.font
        color: "black"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 48
        radius: 12
        color: PLRColor.gold
    }
}
