import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// Nodes: the proxy this wallet talks to and its peer count, the configured DNS seeds (shown, never
// resolved) and the network's parameters. Each time it is shown it asks the node once for its
// peer count.
ToolsPage {
    id: root

    readonly property alias model: nodes

    objectName: "nodesView"
    title: qsTr("Nodes")

    Component.onCompleted: if (visible) nodes.appear()
    onVisibleChanged: if (visible) nodes.appear()

    NodesModel {
        id: nodes
    }

    FormSection {
        header: qsTr("PLR Node (RPC)")

        FormRow {
            objectName: "nodeAddressRow"
            label: qsTr("Address")
            value: nodes.addressText
        }
        FormRow {
            objectName: "nodePeersRow"
            label: qsTr("Connected Peers")
            value: nodes.peersText
        }
    }
    FormSection {
        header: qsTr("DNS Seeds")

        Repeater {
            model: nodes.dnsSeeds

            FormRow {
                required property int index
                required property string modelData

                objectName: "dnsSeedRow" + index
                value: modelData
            }
        }
        FormRow {
            objectName: "dnsSeedNoneRow"
            visible: nodes.dnsSeeds.length === 0
            value: qsTr("None configured")
        }
    }
    FormSection {
        objectName: "networkParameters"
        header: qsTr("Network Parameters")
        footer: nodes.parametersNote

        FormRow {
            objectName: "nodeNetworkRow"
            label: qsTr("Network")
            value: nodes.networkText
        }
        FormRow {
            objectName: "nodePortRow"
            label: qsTr("Port")
            value: nodes.portText
        }
        FormRow {
            objectName: "nodeMagicRow"
            label: qsTr("Magic Bytes")
            value: nodes.magicText
        }
        FormRow {
            objectName: "nodeProtocolRow"
            label: qsTr("Protocol")
            value: nodes.protocolText
        }
    }
}
