import QtQuick
import Pelorin

// A platform symbol name drawn with the icon font.
Text {
    property string symbol
    property real size: 24

    text: PLRIcons.glyph(symbol)
    font.family: PLRIcons.fontFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
