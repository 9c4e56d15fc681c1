import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// One fact: a label and its value at the trailing end, which wraps when it is long. The value's
// objectName is the row's with "Value" added, for tests and the tour.
RowLayout {
    id: row

    property string label
    property string value

    Layout.fillWidth: true
    Layout.minimumHeight: Theme.buttonHeight
    spacing: Theme.spaceM
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    AppText {
        Layout.alignment: Qt.AlignVCenter
        visible: row.label !== ""
        text: row.label
    }
    AppText {
        objectName: row.objectName !== "" ? row.objectName + "Value" : ""
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: row.label !== "" ? Text.AlignRight : Text.AlignLeft
        text: row.value
        color: row.label !== "" ? Theme.silver : Theme.text
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
}
