import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// Import Key: one WIF key handed to the node wallet. The key is masked, kept out of the field's
// undo history and the clipboard, and wiped after a success and whenever the page goes.
ToolsPage {
    id: root

    readonly property alias model: importer

    objectName: "importView"
    title: qsTr("Import Key")

    onVisibleChanged: if (!visible) importer.leave()
    Component.onDestruction: importer.leave()

    ImportModel {
        id: importer
    }

    FormSection {
        plain: true
        header: qsTr("Private Key")
        footer: qsTr("The key goes straight to your wallet on the node and is not kept on this "
                     + "device. Whoever runs the node can spend what the key holds.")

        AppTextField {
            id: keyField

            objectName: "importKeyField"
            Layout.fillWidth: true
            text: importer.privKey
            placeholderText: qsTr("Enter WIF private key")
            Accessible.name: qsTr("Private key")
            echoMode: TextInput.Password
            font.family: Theme.monoFamily
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhHiddenText | Qt.ImhNoAutoUppercase
                              | Qt.ImhNoPredictiveText
            onTextEdited: importer.privKey = text
            onAccepted: importer.importKey()
            // An undo would bring back a key the page has wiped.
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Undo) || event.matches(StandardKey.Redo))
                    event.accepted = true;
            }
        }
    }
    FormSection {
        plain: true
        header: qsTr("Label (optional)")

        AppTextField {
            objectName: "importLabelField"
            Layout.fillWidth: true
            text: importer.label
            placeholderText: qsTr("Label")
            onTextEdited: importer.label = text
            onAccepted: importer.importKey()
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceM

        PLRPrimaryButton {
            objectName: "importButton"
            enabled: importer.canImport
            text: importer.isImporting ? "" : qsTr("Import")
            Accessible.name: qsTr("Import")
            onClicked: importer.importKey()

            BusyIndicator {
                objectName: "importBusy"
                anchors.centerIn: parent
                height: parent.height - 2 * Theme.spaceS
                width: height
                visible: importer.isImporting
                running: visible
                Accessible.name: qsTr("Importing")
            }
        }
        AppText {
            objectName: "importMessage"
            Layout.fillWidth: true
            visible: importer.message !== ""
            text: importer.message
            color: Theme.silver
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "importMessageDetail"
            Layout.fillWidth: true
            visible: importer.messageDetail !== ""
            text: importer.messageDetail
            color: Theme.textMuted
            font.pixelSize: Theme.fontFootnote
            wrapMode: Text.Wrap
        }
    }
}
