import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// The Send tab: recipient, amount, a confirmation that shows exactly what will be sent, and the
// outcome of the last send (kept by the wallet, so it survives leaving this tab).
Rectangle {
    id: root

    readonly property alias model: send
    // The main screen's hand-over (payment link or scan); taken once, then prefillTaken() asks
    // the main screen to clear it.
    property string prefillAddress
    signal prefillTaken()
    signal scanRequested()

    objectName: "sendView"
    color: Theme.background

    SendModel {
        id: send

        prefillAddress: root.prefillAddress
        // After the binding that delivered it has settled: clearing the source at once would
        // re-enter that binding.
        onPrefillTaken: Qt.callLater(root.prefillTaken)
        onStageChanged: root.syncDialogs()
    }

    Component.onCompleted: {
        send.appear();
        syncDialogs();
    }

    onVisibleChanged: syncDialogs()

    // The dialogs follow the model, which owns every rule about when they show, while this tab
    // is the one shown: an outcome that arrives on another tab waits for the way back.
    function syncDialogs() {
        const confirmShown = visible && send.showConfirm;
        if (confirmShown && !confirmDialog.visible)
            confirmDialog.open();
        else if (!confirmShown && confirmDialog.visible)
            confirmDialog.close();
        const resultShown = visible && send.showResult;
        if (resultShown && !resultDialog.visible)
            resultDialog.open();
        else if (!resultShown && resultDialog.visible)
            resultDialog.close();
    }

    // A small captioned action with its symbol.
    component SmallAction: AbstractButton {
        id: action

        property string symbol
        property color tint: Theme.silver

        padding: Theme.spaceXS
        Accessible.role: Accessible.Button
        Accessible.name: text

        contentItem: Row {
            spacing: Theme.spaceXS

            PLRIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: action.symbol !== ""
                symbol: action.symbol
                size: Theme.iconSmall
                color: action.tint
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: action.text
                color: action.tint
                font.pixelSize: Theme.fontCaption
            }
        }
    }

    component SectionHeader: AppText {
        Layout.fillWidth: true
        color: Theme.textMuted
        font.pixelSize: Theme.fontCaption
        font.capitalization: Font.AllUppercase
        Accessible.role: Accessible.Heading
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + 2 * Theme.spaceXL
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: content

            x: (parent.width - width) / 2
            y: Theme.spaceXL
            width: Math.min(root.width - 2 * Theme.spaceXL, Theme.readableWidth)
            spacing: Theme.spaceL

            HeaderBar {
                title: qsTr("Send PLR")
                showBack: false
            }

            SectionHeader {
                text: qsTr("Recipient")
            }
            AppTextField {
                id: addressField

                objectName: "sendAddressField"
                Layout.fillWidth: true
                text: send.toAddress
                placeholderText: qsTr("PLR Address")
                font.family: "monospace"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextEdited: send.toAddress = text
            }
            RowLayout {
                Layout.fillWidth: true

                SmallAction {
                    objectName: "sendPasteButton"
                    text: qsTr("Paste")
                    symbol: "doc.on.clipboard"
                    onClicked: send.paste()
                }
                Item {
                    Layout.fillWidth: true
                }
                SmallAction {
                    objectName: "sendScanButton"
                    text: qsTr("Scan QR")
                    symbol: "qrcode.viewfinder"
                    onClicked: root.scanRequested()
                }
            }

            SectionHeader {
                text: qsTr("Amount")
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceM

                AppTextField {
                    id: amountField

                    objectName: "sendAmountField"
                    Layout.fillWidth: true
                    text: send.amountText
                    placeholderText: qsTr("0.00000000")
                    Accessible.name: qsTr("Amount")
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onTextEdited: send.amountText = text
                    onAccepted: send.requestSend()
                }
                AppText {
                    text: qsTr("PLR")
                    color: Theme.textMuted
                }
            }
            SmallAction {
                objectName: "sendMaxButton"
                visible: send.showSendMax
                text: send.sendMaxTitle
                tint: Theme.gold
                onClicked: send.sendMax()
            }

            PLRPrimaryButton {
                id: sendButton

                objectName: "sendButton"
                Layout.topMargin: Theme.spaceM
                enabled: send.sendEnabled
                text: send.isSending ? "" : qsTr("Send")
                Accessible.name: qsTr("Send")
                onClicked: send.requestSend()

                BusyIndicator {
                    objectName: "sendBusy"
                    anchors.centerIn: parent
                    height: parent.height - 2 * Theme.spaceS
                    width: height
                    visible: send.isSending
                    running: visible
                    Accessible.name: qsTr("Sending")
                }
            }
        }
    }

    // "Confirm Send": what it shows is what its Send sends. Enter sends, Esc cancels.
    Popup {
        id: confirmDialog

        parent: Overlay.overlay
        modal: true
        focus: true
        anchors.centerIn: parent
        width: Math.min(root.width - 2 * Theme.spaceXXL, Theme.readableWidth)
        padding: Theme.spaceXXL
        // Closed by the model only, so that hiding the tab cancels nothing.
        closePolicy: Popup.NoAutoClose
        onOpened: confirmContent.forceActiveFocus()

        Overlay.modal: Rectangle {
            color: Theme.scrim
        }
        background: Rectangle {
            radius: Theme.radiusM
            color: Theme.sheet
        }

        contentItem: ColumnLayout {
            id: confirmContent

            objectName: "confirmDialog"
            spacing: Theme.spaceL
            Keys.onReturnPressed: send.confirm()
            Keys.onEnterPressed: send.confirm()
            Keys.onEscapePressed: send.cancelConfirm()

            AppText {
                Layout.fillWidth: true
                text: qsTr("Confirm Send")
                font.pixelSize: Theme.fontTitle
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            AppText {
                objectName: "confirmMessage"
                Layout.fillWidth: true
                text: send.confirmMessage
                wrapMode: Text.WrapAnywhere
            }
            AppText {
                objectName: "confirmFeeNote"
                Layout.fillWidth: true
                visible: text !== ""
                text: send.confirmFeeNote
                color: Theme.gold
                font.pixelSize: Theme.fontFootnote
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceM

                PLRSecondaryButton {
                    objectName: "confirmCancelButton"
                    text: qsTr("Cancel")
                    onClicked: send.cancelConfirm()
                }
                PLRPrimaryButton {
                    objectName: "confirmSendButton"
                    text: qsTr("Send")
                    onClicked: send.confirm()
                }
            }
        }
    }

    // The outcome: "Sent!" with the id, "Error", or an unknown outcome. Enter or Esc is OK.
    Popup {
        id: resultDialog

        parent: Overlay.overlay
        modal: true
        focus: true
        anchors.centerIn: parent
        width: Math.min(root.width - 2 * Theme.spaceXXL, Theme.readableWidth)
        padding: Theme.spaceXXL
        closePolicy: Popup.NoAutoClose
        onOpened: resultContent.forceActiveFocus()

        Overlay.modal: Rectangle {
            color: Theme.scrim
        }
        background: Rectangle {
            radius: Theme.radiusM
            color: Theme.sheet
        }

        contentItem: ColumnLayout {
            id: resultContent

            objectName: "resultDialog"
            spacing: Theme.spaceL
            Keys.onReturnPressed: send.dismissResult()
            Keys.onEnterPressed: send.dismissResult()
            Keys.onEscapePressed: send.dismissResult()

            AppText {
                objectName: "resultTitle"
                Layout.fillWidth: true
                text: send.resultTitle
                font.pixelSize: Theme.fontTitle
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            // Selectable, so the id can be copied by hand as well.
            TextEdit {
                objectName: "resultMessage"
                Layout.fillWidth: true
                text: send.resultMessage
                readOnly: true
                selectByMouse: true
                color: Theme.text
                selectionColor: Theme.gold
                selectedTextColor: Theme.onAccent
                font.pixelSize: Theme.fontBody
                wrapMode: TextEdit.WrapAnywhere
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                objectName: "resultDetail"
                Layout.fillWidth: true
                visible: text !== ""
                text: send.resultDetail
                color: Theme.silver
                font.pixelSize: Theme.fontFootnote
                wrapMode: Text.WordWrap
            }
            SmallAction {
                objectName: "copyTxidButton"
                visible: send.resultTxid !== ""
                text: send.txidCopied ? qsTr("Copied") : qsTr("Copy Transaction ID")
                symbol: send.txidCopied ? "checkmark" : "doc.on.doc"
                tint: Theme.gold
                onClicked: send.copyTxid()
            }
            PLRPrimaryButton {
                objectName: "resultOkButton"
                text: qsTr("OK")
                onClicked: send.dismissResult()
            }
        }
    }
}
