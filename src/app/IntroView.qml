import QtQuick
import QtQuick.Layouts
import Pelorin

// First run: create a wallet or recover one; both end in PIN setup, which completes setup.
Rectangle {
    id: root

    readonly property alias model: intro

    objectName: "introView"
    color: "black"

    // Covers whatever lies underneath: taps must not reach it.
    MouseArea {
        anchors.fill: parent
    }

    IntroModel {
        id: intro
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Item {
            Layout.fillHeight: true
        }
        PLRCoinImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 130
            Layout.preferredHeight: 130
            shadowColor: Qt.rgba(PLRColor.gold.r, PLRColor.gold.g, PLRColor.gold.b, 0.4)
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: "Pelorin"
            color: "white"
            font.pixelSize: 26
            font.bold: true
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "PLR Wallet"
            color: "white"
            font.pixelSize: 14
        }
        Item {
            Layout.fillHeight: true
        }
        PLRPrimaryButton {
            objectName: "createWalletButton"
            text: "Create New Wallet"
            onClicked: intro.createWallet()
        }
        PLRSecondaryButton {
            objectName: "recoverWalletButton"
            text: "Recover Wallet"
            onClicked: intro.recoverWallet()
        }
    }

    Loader {
        anchors.fill: parent
        active: intro.goRecover
        sourceComponent: RecoverWalletView {
            onBack: intro.closeRecovery()
            onFinished: intro.completeSetup()
        }
    }

    Loader {
        anchors.fill: parent
        active: intro.goSetup
        sourceComponent: SetPinView {
            onFinished: intro.completeSetup()
        }
    }
}
