import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// Sync Status: blocks, progress and peers as the wallet last heard them. Each time it is shown
// it asks the node once for fresh figures; it does not poll.
ToolsPage {
    id: root

    readonly property alias model: sync

    objectName: "syncBlockchainView"
    title: qsTr("Sync Status")

    Component.onCompleted: if (visible) sync.appear()
    onVisibleChanged: if (visible) sync.appear()

    SyncModel {
        id: sync
    }

    FormSection {
        FormRow {
            objectName: "syncBlocksRow"
            label: qsTr("Blocks")
            value: sync.blocksText
        }
        FormRow {
            objectName: "syncProgressRow"
            label: qsTr("Sync Progress")
            value: sync.progressText
        }
        FormRow {
            objectName: "syncPeersRow"
            label: qsTr("Peers")
            value: sync.peersText
        }
        FormRow {
            objectName: "syncNetworkRow"
            label: qsTr("Network")
            value: sync.networkText
        }
    }
    AppText {
        objectName: "syncStatusLine"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spaceL
        Layout.rightMargin: Theme.spaceL
        text: sync.statusText
        color: Theme.textMuted
        font.pixelSize: Theme.fontFootnote
        wrapMode: Text.Wrap
    }
}
