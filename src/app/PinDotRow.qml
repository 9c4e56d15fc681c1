import QtQuick
import Pelorin

// Six dots: filled for each digit entered, never the digits. Shakes left while `shake` is on.
Item {
    id: root

    property int count: 6
    property int filled: 0
    property bool shake: false

    implicitWidth: dots.implicitWidth
    implicitHeight: dots.implicitHeight

    Row {
        id: dots

        objectName: "pinDots"
        spacing: 16

        transform: Translate {
            id: offset
        }

        Repeater {
            model: root.count

            Rectangle {
                required property int index

                objectName: "pinDot" + index
                width: 14
                height: 14
                radius: 7
                color: index < root.filled ? PLRColor.gold : "transparent"
                border.color: PLRColor.gold
                border.width: 1.5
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
