import QtQuick
import Pelorin.Ui

// A QR code of `text` on its own light card: the code fills `side` x `side` at the largest whole
// number of pixels per module that fits, centred and never smoothed, so every module stays a
// sharp square. The card adds `padding` around it.
Rectangle {
    id: root

    property string text
    property int side
    property int padding: Theme.spaceL
    readonly property int modules: QRCode.modules(text)

    implicitWidth: side + 2 * padding
    implicitHeight: implicitWidth
    radius: Theme.radiusM
    color: QRCode.light

    Image {
        objectName: "qrCodeImage"
        anchors.centerIn: parent
        width: root.modules > 0 ? Math.floor(root.side / root.modules) * root.modules : 0
        height: width
        source: QRCode.source(root.text)
        smooth: false
        mipmap: false
        fillMode: Image.Stretch
        Accessible.role: Accessible.Graphic
        Accessible.name: qsTr("QR code of %1").arg(root.text)
    }
}
