import QtQuick
import Pelorin.Ui

// Six dots: filled for each digit entered, never the digits. Shakes left while `shake` is on.
Item {
    id: root

    property int count: 6
    property int filled: 0
    property bool shake: false

    implicitWidth: dots.implicitWidth
    implicitHeight: dots.implicitHeight
    Accessible.role: Accessible.Indicator
    Accessible.name: qsTr("%1 of %2 digits entered").arg(filled).arg(count)

    Row {
        id: dots

        objectName: "pinDots"
        spacing: Theme.spaceL

        transform: Translate {
            id: offset
        }

        Repeater {
            model: root.count

            Rectangle {
                required property int index

                objectName: "pinDot" + index
                width: Theme.dotSize
                height: Theme.dotSize
                radius: Theme.dotSize / 2
                color: index < root.filled ? Theme.gold : "transparent"
                border.color: Theme.gold
                border.width: Theme.hairline
            }
        }
    }

    states: State {
        name: "shaking"
        when: root.shake
        PropertyChanges {
            target: offset
            x: -8
        }
    }

    transitions: [
        Transition {
            to: "shaking"
            SequentialAnimation {
                // Three quick swings that end on the left, like a shaken head.
                NumberAnimation { target: offset; property: "x"; to: -8; duration: 60; easing.type: Easing.InOutQuad }
                NumberAnimation { target: offset; property: "x"; to: 0; duration: 60; easing.type: Easing.InOutQuad }
                NumberAnimation { target: offset; property: "x"; to: -8; duration: 60; easing.type: Easing.InOutQuad }
            }
        },
        Transition {
            from: "shaking"
            NumberAnimation { target: offset; property: "x"; duration: 350; easing.type: Easing.InOutQuad }
        }
    ]
}
