import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Shapes
import QtMultimedia
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// The camera scanner: the preview fills the view, a dimmed surround frames the scan window, and
// on a desktop a picture file or a pasted image can be read instead. Reports one scanned text,
// or `cancelled` for "← Back". The camera runs only while this view exists.
Rectangle {
    id: root

    readonly property alias model: scanner
    signal scanned(string code)
    signal cancelled()

    objectName: "qrScannerView"
    color: Theme.background

    ScannerModel {
        id: scanner

        videoSink: preview.videoSink
        onScanned: code => root.scanned(code)
        onCancelled: root.cancelled()
    }

    Component.onCompleted: scanner.start()

    Shortcut {
        sequences: [StandardKey.Paste]
        onActivated: scanner.pasteImage()
    }
    Shortcut {
        sequence: "Escape"
        onActivated: scanner.back()
    }

    VideoOutput {
        id: preview

        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        visible: scanner.cameraRunning
    }

    AppText {
        objectName: "cameraUnavailableLabel"
        anchors.fill: parent
        visible: !scanner.cameraAvailable
        text: scanner.unavailableText
        color: Theme.textMuted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // The overlay follows every size change: the window is a share of the smaller side.
    Item {
        id: overlay

        readonly property real side: Math.min(width, height) * scanner.windowFraction
        readonly property real windowX: (width - side) / 2
        readonly property real windowY: (height - side) / 2
        readonly property real corner: Theme.radiusM
        readonly property real markLength: Theme.spaceXXL + Theme.spaceXS
        readonly property real markThickness: 2 * Theme.hairline

        objectName: "scannerOverlay"
        anchors.fill: parent

        Shape {
            anchors.fill: parent

            ShapePath {
                fillColor: Theme.scrim
                strokeWidth: -1
                fillRule: ShapePath.OddEvenFill

                PathSvg {
                    readonly property real l: overlay.windowX
                    readonly property real t: overlay.windowY
                    readonly property real r: overlay.windowX + overlay.side
                    readonly property real b: overlay.windowY + overlay.side
                    readonly property real c: overlay.corner
                    readonly property string arc: " A " + c + " " + c + " 0 0 1 "

                    path: "M 0 0 H " + overlay.width + " V " + overlay.height + " H 0 Z"
                          + " M " + (l + c) + " " + t + " H " + (r - c) + arc + r + " " + (t + c)
                          + " V " + (b - c) + arc + (r - c) + " " + b
                          + " H " + (l + c) + arc + l + " " + (b - c)
                          + " V " + (t + c) + arc + (l + c) + " " + t + " Z"
                }
            }
        }

        Repeater {
            model: 4

            Item {
                id: mark

                required property int index
                readonly property bool onLeft: index % 2 === 0
                readonly property bool onTop: index < 2

                x: onLeft ? overlay.windowX : overlay.windowX + overlay.side - overlay.markLength
                y: onTop ? overlay.windowY : overlay.windowY + overlay.side - overlay.markLength
                width: overlay.markLength
                height: overlay.markLength

                Rectangle {
                    width: parent.width
                    height: overlay.markThickness
                    y: mark.onTop ? 0 : parent.height - height
                    radius: Theme.hairline
                    color: Theme.silver
                }
                Rectangle {
                    width: overlay.markThickness
                    height: parent.height
                    x: mark.onLeft ? 0 : parent.width - width
                    radius: Theme.hairline
                    color: Theme.silver
                }
            }
        }

        AppText {
            objectName: "scannerInstruction"
            // Below the window, so the words never cover the code being aimed at.
            x: 0
            y: overlay.windowY + overlay.side + Theme.spaceXL
            width: overlay.width
            text: scanner.instructionText
            font.pixelSize: Theme.fontBody
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Button {
        id: backButton

        objectName: "scannerCloseButton"
        x: Theme.spaceL
        y: Theme.spaceM
        height: Theme.space4XL
        leftPadding: Theme.space3XL
        rightPadding: Theme.space3XL
        text: scanner.backText
        font.pixelSize: Theme.fontTitle
        font.weight: Font.DemiBold
        Accessible.name: qsTr("Back")
        onClicked: scanner.back()

        contentItem: Text {
            text: backButton.text
            font: backButton.font
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: Theme.radiusS
            color: Theme.scrim
        }
    }

    // A desktop user often holds the code as a screenshot or a saved picture.
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.space3XL
        spacing: Theme.spaceS

        AppText {
            objectName: "scannerMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            text: scanner.message
            color: Theme.silver
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spaceXL

            TextButton {
                objectName: "openImageButton"
                text: scanner.openImageText
                onClicked: picker.active = true
            }
            TextButton {
                objectName: "pasteImageButton"
                text: scanner.pasteImageText
                onClicked: scanner.pasteImage()
            }
        }
    }

    Loader {
        id: picker

        objectName: "imagePicker"
        active: false
        onLoaded: item.open()

        sourceComponent: FileDialog {
            title: scanner.openImageText
            nameFilters: [qsTr("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)")]
            onAccepted: {
                scanner.openImage(selectedFile)
                picker.active = false
            }
            onRejected: picker.active = false
        }
    }
}
