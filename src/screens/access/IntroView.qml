import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Access

// First run: create a wallet or recover one; both end in PIN setup, which completes setup.
Rectangle {
    id: root

    readonly property alias model: intro

    objectName: "introView"
    color: Theme.background

    // Covers whatever lies underneath: taps must not reach it.
    MouseArea {
        anchors.fill: parent
    }

    IntroModel {
        id: intro
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spaceXXL
        spacing: Theme.spaceL

        Item {
            Layout.fillHeight: true
        }
        PLRCoinImage {
            Layout.alignment: Qt.AlignHCenter
            shadowColor: Qt.rgba(Theme.gold.r, Theme.gold.g, Theme.gold.b, 0.4)
        }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spaceS
            text: qsTr("Pelorin")
            font.pixelSize: Theme.fontDisplay
            font.bold: true
        }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("PLR Wallet")
        }
        Item {
            Layout.fillHeight: true
        }
        PLRPrimaryButton {
            objectName: "createWalletButton"
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Create New Wallet")
            onClicked: intro.createWallet()
        }
        PLRSecondaryButton {
            objectName: "recoverWalletButton"
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Recover Wallet")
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
