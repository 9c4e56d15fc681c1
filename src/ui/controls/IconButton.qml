import QtQuick
import QtQuick.Templates as T
import Pelorin.Ui

// A tappable symbol. `label` is what a screen reader announces.
T.AbstractButton {
    id: control

    // Sized by its content, as the styled button is.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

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
