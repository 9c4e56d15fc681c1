import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Access

// Recovery from the 12-word phrase, then PIN setup. `back()` returns to the intro; `finished()`
// comes when the PIN setup that follows is done.
Rectangle {
    id: root

    readonly property alias model: recover
    signal back()
    signal finished()

    objectName: "recoverWalletView"
    color: Theme.background

    // Covers whatever lies underneath: taps must not reach it.
    MouseArea {
        anchors.fill: parent
    }

    RecoverWalletModel {
        id: recover
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spaceXL
        spacing: Theme.spaceXL

        HeaderBar {
            title: qsTr("Recover Wallet")
            backName: "recoverBackButton"
            onBack: root.back()
        }

        AppText {
            Layout.fillWidth: true
            text: qsTr("Enter your 12-word recovery phrase")
            color: Theme.silver
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        GridLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            columns: 2
            rowSpacing: Theme.spaceM
            columnSpacing: Theme.spaceM

            Repeater {
                model: recover.wordLabels

                RowLayout {
                    required property int index
                    required property string modelData

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: Theme.spaceS

                    AppText {
                        Layout.preferredWidth: 26
                        text: modelData
                        color: Theme.silver
                        horizontalAlignment: Text.AlignRight
                    }
                    AppTextField {
                        objectName: "wordField" + index
                        Layout.fillWidth: true
                        text: recover.words[index]
                        placeholderText: qsTr("word")
                        Accessible.name: qsTr("Word %1").arg(modelData)
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        onTextEdited: recover.setWord(index, text)
                    }
                }
            }
        }

        AppText {
            objectName: "recoverError"
            Layout.fillWidth: true
            visible: recover.errorMsg !== ""
            text: recover.errorMsg
            color: Theme.red
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        PLRPrimaryButton {
            objectName: "recoverSubmitButton"
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            text: recover.submitTitle
            enabled: recover.canSubmit
            onClicked: recover.recoverWallet()
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Loader {
        anchors.fill: parent
        active: recover.goSetPin
        sourceComponent: SetPinView {
            onFinished: root.finished()
        }
    }
}
