import QtQuick
import QtQuick.Controls
import Pelorin.Ui

// A tappable symbol. `label` is what a screen reader announces.
AbstractButton {
    id: control

    property string symbol
    property string label
    property real size: Theme.iconMedium
    property color tint: Theme.gold

    padding: Theme.spaceXS
    Accessible.role: Accessible.Button
    Accessible.name: label

    contentItem: PLRIcon {
        symbol: control.symbol
        size: control.size
        color: control.tint
    }
}
