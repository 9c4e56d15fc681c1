import QtQuick
import QtQuick.Shapes
import Pelorin.Ui

// The coin artwork, or, when the asset is missing, a plain struck face: "PLR" over
// "ORRERY" and "MINT" on a grey disc. An optional soft glow sits behind it.
Item {
    id: root

    property url source: PLRAssets.coinImage
    readonly property bool hasImage: PLRAssets.exists(source)
    property color shadowColor: "transparent"
    property real shadowRadius: 14

    implicitWidth: 130
    implicitHeight: 130
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("PLR coin")

    Shape {
        id: glow

        readonly property real radius: root.width / 2 + root.shadowRadius

        anchors.centerIn: parent
        width: radius * 2
        height: radius * 2
        visible: root.shadowColor.a > 0

        ShapePath {
            strokeColor: "transparent"
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: glow.radius
                centerY: glow.radius
                centerRadius: glow.radius
                focalX: glow.radius
                focalY: glow.radius
                GradientStop { position: 0; color: root.shadowColor }
                GradientStop { position: (root.width / 2) / glow.radius * 0.92; color: root.shadowColor }
                GradientStop { position: 1; color: "transparent" }
            }
            PathAngleArc {
                centerX: glow.radius
                centerY: glow.radius
                radiusX: glow.radius
                radiusY: glow.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
    }

    Image {
        objectName: "coinArtwork"
        anchors.fill: parent
        visible: root.hasImage
        source: root.hasImage ? root.source : ""
        // Rasterised at twice the size so that it stays crisp on dense screens.
        sourceSize.width: Math.ceil(width * 2)
        sourceSize.height: Math.ceil(height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    Item {
        objectName: "coinFallbackFace"
        anchors.fill: parent
        visible: !root.hasImage

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: "transparent"
                strokeWidth: -1
                fillGradient: RadialGradient {
                    centerX: 0
                    centerY: 0
                    centerRadius: 110 * root.width / 130
                    focalX: 0
                    focalY: 0
                    focalRadius: 10 * root.width / 130
                    GradientStop { position: 0; color: Qt.rgba(0.95, 0.95, 0.95, 1) }
                    GradientStop { position: 0.5; color: Qt.rgba(0.65, 0.65, 0.65, 1) }
                    GradientStop { position: 1; color: Qt.rgba(0.35, 0.35, 0.35, 1) }
                }
                PathAngleArc {
                    centerX: root.width / 2
                    centerY: root.height / 2
                    radiusX: root.width / 2
                    radiusY: root.height / 2
                    startAngle: 0
                    sweepAngle: 360
                }
            }
        }

        Column {
            anchors.centerIn: parent

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "PLR"
                color: Theme.onAccent
                opacity: 0.75
                font.pixelSize: 28
                font.weight: Font.Black
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "ORRERY"
                color: Theme.onAccent
                opacity: 0.6
                font.pixelSize: 8
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "MINT"
                color: Theme.onAccent
                opacity: 0.6
                font.pixelSize: 8
                font.bold: true
            }
        }
    }
}
