import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// One fact: a label and its value at the trailing end, which wraps when it is long. The value's
// objectName is the row's with "Value" added, for tests and the tour. Anchored rather than laid
// out: a wrapping text in a row layout keeps the height of its first, narrower pass.
Item {
    id: row

    property string label
    property string value

    Layout.fillWidth: true
    implicitHeight: Math.max(Theme.buttonHeight,
                             Math.max(labelText.implicitHeight, valueText.implicitHeight)
                             + 2 * Theme.spaceM)
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    AppText {
        id: labelText

        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: row.label !== ""
        text: row.label
    }
    AppText {
        id: valueText

        objectName: row.objectName !== "" ? row.objectName + "Value" : ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - (labelText.visible ? labelText.implicitWidth + Theme.spaceM : 0)
        horizontalAlignment: labelText.visible ? Text.AlignRight : Text.AlignLeft
        text: row.value
        color: labelText.visible ? Theme.silver : Theme.text
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
}
