import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// The settings list: the tools with live details, biometric unlock, Change PIN and the server
// key. Rows that open a page ask for it with pageRequested().
Rectangle {
    id: page

    readonly property alias model: settings
    signal back()
    signal pageRequested(string page)

    objectName: "settingsView"
    color: Theme.background

    SettingsModel {
        id: settings

        onPageRequested: name => page.pageRequested(name)
        onForgetServerKeyRequested: forgetDialog.open()
    }

    // Back from a page it opened: a reader may have been plugged in, a key pinned.
    StackView.onActivated: settings.refresh()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        HeaderBar {
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: Theme.spaceL
            title: qsTr("Settings")
            backName: "settingsBackButton"
            onBack: page.back()
        }
        ToolRowList {
            objectName: "settingsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            rows: settings
        }
    }

    ForgetServerKeyDialog {
        id: forgetDialog

        model: settings.serverKey
    }
}
