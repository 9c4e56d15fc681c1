import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui

// Asks for a password in the app's own dialog: Enter submits, Esc cancels.
Popup {
    id: dialog

    property string title
    property string message
    signal submitted(string password)
    signal cancelled()

    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 2 * Theme.spaceXXL : Theme.readableWidth,
                    Theme.readableWidth)
    padding: Theme.spaceXXL
    closePolicy: Popup.CloseOnEscape
    // Every way of closing other than submitting (Esc, Cancel) cancels.
    property bool answered: false

    onOpened: {
        answered = false;
        field.text = "";
        field.forceActiveFocus();
    }
    onClosed: if (!answered) cancelled()

    function submit() {
        if (field.text === "")
            return;
        answered = true;
        const password = field.text;
        field.text = "";
        close();
        submitted(password);
    }

    Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    background: Rectangle {
        radius: Theme.radiusM
        color: Theme.sheet
    }

    contentItem: ColumnLayout {
        // The popup itself is no item; tests and the tour find the dialog by its content.
        objectName: "passwordDialog"
        spacing: Theme.spaceL

        AppText {
            Layout.fillWidth: true
            text: dialog.title
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
        }
        AppText {
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.message
            color: Theme.silver
            wrapMode: Text.WordWrap
        }
        AppTextField {
            id: field

            objectName: "passwordField"
            // The sheet is as dark as the raised surface: the field sinks instead.
            fill: Theme.background
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: qsTr("Password")
            inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: dialog.submit()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM

            PLRSecondaryButton {
                objectName: "passwordCancelButton"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            PLRPrimaryButton {
                objectName: "passwordSubmitButton"
                text: qsTr("Continue")
                enabled: field.text !== ""
                onClicked: dialog.submit()
            }
        }
    }
}
