import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls

// One entry in full, from the row's own data: the whole id with a copy button, amount, fee
// where the node gave one, confirmations, date and address. Esc or Close closes it.
Popup {
    id: dialog

    property var details: ({})
    property bool copied: false

    function show(entry) {
        details = entry;
        copied = false;
        open();
    }

    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 2 * Theme.spaceL : Theme.readableWidth,
                    Theme.readableWidth)
    padding: Theme.spaceXL
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle {
        color: Theme.scrim
    }
    background: Rectangle {
        radius: Theme.radiusM
        color: Theme.sheet
    }

    contentItem: ColumnLayout {
        objectName: "transactionDetails"
        spacing: Theme.spaceM
        Keys.onReturnPressed: dialog.close()
        Keys.onEnterPressed: dialog.close()

        AppText {
            Layout.fillWidth: true
            text: qsTr("Transaction")
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        AppText {
            objectName: "detailsAmount"
            text: (dialog.details.amount || "") + " " + qsTr("PLR")
            color: dialog.details.tint || Theme.text
            font.family: Theme.monoFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: Theme.spaceM
            rowSpacing: Theme.spaceS

            AppText {
                text: qsTr("Date")
                color: Theme.textMuted
                font.pixelSize: Theme.fontFootnote
            }
            AppText {
                Layout.fillWidth: true
                text: dialog.details.date || ""
                font.pixelSize: Theme.fontFootnote
            }
            AppText {
                text: qsTr("Confirmations")
                color: Theme.textMuted
                font.pixelSize: Theme.fontFootnote
            }
            AppText {
                objectName: "detailsConfirmations"
                Layout.fillWidth: true
                text: dialog.details.confirmationsText || ""
                font.pixelSize: Theme.fontFootnote
            }
            AppText {
                visible: (dialog.details.fee || "") !== ""
                text: qsTr("Fee")
                color: Theme.textMuted
                font.pixelSize: Theme.fontFootnote
            }
            AppText {
                objectName: "detailsFee"
                visible: (dialog.details.fee || "") !== ""
                Layout.fillWidth: true
                text: (dialog.details.fee || "") + " " + qsTr("PLR")
                font.pixelSize: Theme.fontFootnote
            }
            AppText {
                visible: (dialog.details.address || "") !== ""
                text: qsTr("Address")
                color: Theme.textMuted
                font.pixelSize: Theme.fontFootnote
            }
            AppText {
                objectName: "detailsAddress"
                visible: (dialog.details.address || "") !== ""
                Layout.fillWidth: true
                text: dialog.details.address || ""
                font.family: Theme.monoFamily
                font.pixelSize: Theme.fontFootnote
                wrapMode: Text.WrapAnywhere
            }
        }
        AppText {
            text: qsTr("Transaction ID")
            color: Theme.textMuted
            font.pixelSize: Theme.fontFootnote
        }
        TextEdit {
            objectName: "detailsTxid"
            Layout.fillWidth: true
            text: dialog.details.txid || ""
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            color: Theme.text
            selectionColor: Theme.darkGray
            font.family: Theme.monoFamily
            font.pixelSize: Theme.fontFootnote
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceL

            TextButton {
                objectName: "copyTxidButton"
                text: dialog.copied ? qsTr("Copied!") : qsTr("Copy ID")
                onClicked: {
                    Clipboard.setText(dialog.details.txid || "");
                    dialog.copied = true;
                }
            }
            Item {
                Layout.fillWidth: true
            }
            TextButton {
                objectName: "closeDetailsButton"
                text: qsTr("Close")
                onClicked: dialog.close()
            }
        }
    }
}
