import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin

// Recovery from the 12-word phrase, then PIN setup. `back()` returns to the intro; `finished()`
// comes when the PIN setup that follows is done.
Rectangle {
    id: root

    readonly property alias model: recover
    signal back()
    signal finished()

    objectName: "recoverWalletView"
    color: "black"

    // Covers whatever lies underneath: taps must not reach it.
    MouseArea {
        anchors.fill: parent
    }

    RecoverWalletModel {
        id: recover
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20

        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(backButton.implicitHeight, title.implicitHeight)

            AbstractButton {
                id: backButton

                objectName: "recoverBackButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                padding: 4
                onClicked: root.back()
                contentItem: PLRIcon {
                    symbol: "chevron.left"
                    size: 18
                    font.weight: Font.DemiBold
                    color: PLRColor.gold
                }
            }
            Text {
                id: title

                anchors.centerIn: parent
                text: "Recover Wallet"
                color: "white"
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
        }

        Text {
            Layout.fillWidth: true
            text: "Enter your 12-word recovery phrase"
            color: PLRColor.silver
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            rowSpacing: 10
            columnSpacing: 12

            Repeater {
                model: recover.wordLabels

                RowLayout {
                    required property int index
                    required property string modelData

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 6

                    Text {
                        Layout.preferredWidth: 26
                        text: modelData
                        color: PLRColor.silver
                        font.pixelSize: 14
                        horizontalAlignment: Text.AlignRight
                    }
                    TextField {
                        objectName: "wordField" + index
                        Layout.fillWidth: true
                        text: recover.words[index]
                        placeholderText: "word"
                        placeholderTextColor: PLRColor.darkGray
                        color: "white"
                        font.pixelSize: 15
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        onTextEdited: recover.setWord(index, text)
                        background: Rectangle {
                            implicitHeight: 36
                            radius: 8
                            color: Qt.rgba(0.12, 0.12, 0.12, 1)
                        }
                    }
                }
            }
        }

        Text {
            objectName: "recoverError"
            Layout.fillWidth: true
            visible: recover.errorMsg !== ""
            text: recover.errorMsg
            color: PLRColor.red
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        PLRPrimaryButton {
            objectName: "recoverSubmitButton"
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
