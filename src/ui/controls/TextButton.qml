import QtQuick
import QtQuick.Templates as T
import Pelorin.Ui

// A plain tappable text, as a link or a bar action.
T.AbstractButton {
    id: control

    // Sized by its content, as the styled button is.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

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
