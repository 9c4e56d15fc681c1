import QtQuick
import QtQuick.Templates as T
import Pelorin
import Pelorin.Ui

// The one window, phone-shaped, always dark. A template, not a styled control: the screens dress
// their own controls, so the style's libraries load only with a page that uses a styled one.
T.ApplicationWindow {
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
