import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// The connection in one line: a dot whose halo pulses while connected, and the peer count.
Rectangle {
    id: bar

    objectName: "syncStatusBar"
    implicitHeight: row.implicitHeight + 2 * Theme.spaceS
    radius: Theme.radiusS
    color: Theme.cell
    Accessible.role: Accessible.StaticText
    Accessible.name: status.text

    SyncStatusModel {
        id: status
    }

    // The halo steps a few times a second instead of every frame: an idle wallet should cost
    // next to nothing. It rests while no one is looking: the window hidden, minimised, or behind
    // the window the user is working in, as the desktop's own pulsing default buttons do.
    readonly property bool animating: status.pulse && bar.visible && Window.active
                                      && Window.visibility !== Window.Minimized
                                      && Window.visibility !== Window.Hidden
    readonly property real phase: status.phase

    Binding {
        target: status
        property: "animating"
        value: bar.animating
    }

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: Theme.spaceM
        anchors.rightMargin: Theme.spaceM
        spacing: Theme.spaceS

        Item {
            Layout.preferredWidth: Theme.haloSize
            Layout.preferredHeight: Theme.haloSize

            Rectangle {
                id: halo

                objectName: "syncHalo"
                readonly property real grown: 1 - (1 - bar.phase) * (1 - bar.phase)

                anchors.fill: parent
                radius: width / 2
                color: status.tint
                // A still halo while not connected.
                scale: status.pulse ? 1 + (Theme.haloGrowth - 1) * grown : 1
                opacity: Theme.haloOpacity * (status.pulse ? 1 - grown : 1)
            }
            Rectangle {
                anchors.centerIn: parent
                width: Theme.dotInner
                height: Theme.dotInner
                radius: width / 2
                color: status.tint
            }
        }
        AppText {
            objectName: "syncStatusText"
            Layout.fillWidth: true
            text: status.text
            color: status.tint
            font.pixelSize: Theme.fontLabel
            font.weight: Font.Medium
        }
    }
}
