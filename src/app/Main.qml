import QtQuick
import QtQuick.Controls
import Pelorin
import Pelorin.Ui

// The one window, phone-shaped, always dark.
ApplicationWindow {
    objectName: "appWindow"
    width: 390
    height: 844
    minimumWidth: 360
    minimumHeight: 640
    visible: true
    title: qsTr("Pelorin Wallet")
    color: Theme.background

    RootView {
        anchors.fill: parent
    }
}
