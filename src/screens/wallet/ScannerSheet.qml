import QtQuick
import Pelorin.Screens.Wallet

// The scanner as a full-window sheet. Its presenter decides when it shows; each showing gets a
// fresh scanner (which can deliver one text), and hiding the sheet destroys it, which stops the
// camera. After a scan or "← Back" the sheet closes itself.
Item {
    id: root

    signal scanned(string code)
    signal dismissed()

    // The camera stops at once, not when the view's deletion gets round to it.
    function close() {
        if (content.item)
            content.item.model.close()
        content.active = false
    }

    objectName: "scannerSheet"
    onVisibleChanged: {
        if (visible)
            content.active = true
        else
            close()
    }
    Component.onCompleted: content.active = visible

    // Nothing under the sheet takes a tap.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Loader {
        id: content

        anchors.fill: parent
        active: false
        focus: true

        // By file, not inline: the camera's QML (Qt Multimedia) loads only when scanning.
        source: active ? "QRScannerView.qml" : ""
    }
    Connections {
        target: content.item
        ignoreUnknownSignals: true

        function onScanned(code) {
            root.scanned(code);
            root.close();
        }
        function onCancelled() {
            root.dismissed();
            root.close();
        }
    }
}
