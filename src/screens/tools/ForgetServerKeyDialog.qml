import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// Confirms forgetting the pinned server key, showing the key: Enter forgets, Esc keeps it.
Popup {
    id: dialog

    required property ServerKeyModel model

    function confirm() {
        if (!model.canForget)
            return;
        close();
        model.forget();
    }

    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 2 * Theme.spaceXXL : Theme.readableWidth,
                    Theme.readableWidth)
    padding: Theme.spaceXXL
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: model.reload()
    // Enter and Esc reach the dialog's content, not the page behind it.
    onOpened: contentItem.forceActiveFocus()

    Overlay.modal: Rectangle {
        color: Theme.scrim
    }
    background: Rectangle {
        radius: Theme.radiusM
        color: Theme.sheet
    }

    contentItem: ColumnLayout {
        // The popup itself is no item; tests and the tour find the dialog by its content.
        objectName: "forgetServerKeyDialog"
        spacing: Theme.spaceL
        Keys.onReturnPressed: dialog.confirm()
        Keys.onEnterPressed: dialog.confirm()

        AppText {
            Layout.fillWidth: true
            text: dialog.model.canForget ? qsTr("Forget server key?") : qsTr("Server key")
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
        }
        AppText {
            objectName: "forgetServerKeyMessage"
            Layout.fillWidth: true
            text: dialog.model.message
            color: Theme.silver
            wrapMode: Text.WordWrap
        }
        Rectangle {
            Layout.fillWidth: true
            visible: dialog.model.pin !== ""
            implicitHeight: pinText.implicitHeight + 2 * Theme.spaceM
            radius: Theme.radiusS
            color: Theme.background

            AppText {
                id: pinText

                objectName: "forgetServerKeyPin"
                anchors.fill: parent
                anchors.margins: Theme.spaceM
                text: dialog.model.pin
                font.family: Theme.monoFamily
                font.pixelSize: Theme.fontFootnote
                wrapMode: Text.WrapAnywhere
                Accessible.name: qsTr("Pinned key %1").arg(text)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM

            PLRSecondaryButton {
                objectName: "forgetServerKeyCancelButton"
                text: dialog.model.canForget ? qsTr("Keep") : qsTr("Close")
                onClicked: dialog.close()
            }
            PLRPrimaryButton {
                objectName: "forgetServerKeyConfirmButton"
                visible: dialog.model.canForget
                text: qsTr("Forget")
                onClicked: dialog.confirm()
            }
        }
    }
}
