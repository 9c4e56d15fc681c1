import QtQuick
import Pelorin.Ui

// The app's text: body size in the text colour unless a view says otherwise.
Text {
    color: Theme.text
    font.pixelSize: Theme.fontBody
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
