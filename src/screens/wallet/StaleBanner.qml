import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// A quiet line while the last balance or history refresh failed, so old figures never pass
// for current ones. A tap shows the error; the next good refresh takes it away.
T.AbstractButton {
    id: banner

    // Sized by its content, as the styled button is.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)

    required property HomeModel model
    property bool expanded: false

    objectName: "staleBanner"
    visible: model.stale
    implicitHeight: visible ? column.implicitHeight + 2 * Theme.spaceS : 0
    Accessible.role: Accessible.Button
    Accessible.name: model.staleText
    onClicked: expanded = !expanded
    onVisibleChanged: expanded = false

    background: Rectangle {
        radius: Theme.radiusS
        color: Theme.surface
    }

    contentItem: ColumnLayout {
        id: column

        spacing: Theme.spaceXS

        AppText {
            objectName: "staleText"
            Layout.fillWidth: true
            Layout.margins: Theme.spaceS
            Layout.bottomMargin: 0
            text: banner.model.staleText
            color: Theme.silver
            font.pixelSize: Theme.fontFootnote
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: "staleDetail"
            Layout.fillWidth: true
            Layout.margins: Theme.spaceS
            Layout.topMargin: 0
            visible: banner.expanded
            text: banner.model.staleDetail
            color: Theme.textMuted
            font.pixelSize: Theme.fontCaption
            wrapMode: Text.WordWrap
        }
    }
}
