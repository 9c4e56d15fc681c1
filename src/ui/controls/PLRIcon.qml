import QtQuick
import Pelorin.Ui

// A platform symbol name drawn with the icon font.
Text {
    property string symbol
    property real size: Theme.iconMedium

    text: PLRIcons.glyph(symbol)
    color: Theme.text
    font.family: PLRIcons.fontFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
