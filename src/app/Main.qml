import QtQuick
import QtQuick.Controls
import Pelorin

// The one window, phone-shaped, always dark.
ApplicationWindow {
    objectName: "appWindow"
    width: 390
    height: 844
    minimumWidth: 320
    minimumHeight: 640
    visible: true
    title: "Pelorin Wallet"
    color: "black"

    RootView {
        anchors.fill: parent
    }
}
