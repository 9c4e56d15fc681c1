import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// Legal: the privacy policy and the terms of service as one scrolling document.
ToolsPage {
    id: root

    readonly property alias model: legal

    objectName: "legalView"
    title: qsTr("Legal")

    LegalModel {
        id: legal
    }

    component SectionHeader: AppText {
        width: parent.width
        color: Theme.gold
        font.pixelSize: Theme.fontCallout
        font.bold: true
        Accessible.role: Accessible.Heading
    }
    component Subheading: AppText {
        width: parent.width
        color: Theme.silver
        font.pixelSize: Theme.fontLabel
        wrapMode: Text.Wrap
    }
    component LegalItem: Rectangle {
        id: card

        required property int index
        required property var modelData

        width: parent.width
        implicitHeight: cardText.implicitHeight + 2 * Theme.spaceL
        radius: Theme.radiusM
        color: Theme.surface

        Column {
            id: cardText

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Theme.spaceL
            spacing: Theme.spaceS

            AppText {
                objectName: card.objectName + "Heading"
                width: parent.width
                text: card.modelData.heading
                font.pixelSize: Theme.fontCallout
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
            AppText {
                objectName: card.objectName + "Body"
                width: parent.width
                text: card.modelData.body
                color: Theme.silver
                font.pixelSize: Theme.fontFootnote
                wrapMode: Text.Wrap
            }
        }
    }

    // Positioners, not layouts, from here on: a wrapping text in a nested layout keeps the
    // height of its first, narrower pass and the next item lands on top of it.
    Column {
        Layout.fillWidth: true
        spacing: Theme.spaceXS

        AppText {
            width: parent.width
            text: qsTr("Privacy Policy & Terms")
            font.pixelSize: Theme.fontHeadline
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        AppText {
            objectName: "legalSubtitle"
            text: qsTr("Pelorin")
            color: Theme.textMuted
            font.pixelSize: Theme.fontFootnote
        }
    }

    Column {
        Layout.fillWidth: true
        spacing: Theme.spaceM

        SectionHeader {
            text: qsTr("PRIVACY POLICY")
        }
        Subheading {
            objectName: "legalDateLine"
            text: legal.dateLine
        }
        Repeater {
            model: legal.privacyItems

            LegalItem {
                objectName: "privacyItem" + index
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.hairline
        color: Theme.darkGray
    }

    Column {
        Layout.fillWidth: true
        spacing: Theme.spaceM

        SectionHeader {
            text: qsTr("TERMS OF SERVICE")
        }
        Repeater {
            model: legal.termsItems

            LegalItem {
                objectName: "termsItem" + index
            }
        }
    }

    Rectangle {
        objectName: "legalNotice"
        Layout.fillWidth: true
        implicitHeight: notice.implicitHeight + 2 * Theme.spaceL
        radius: Theme.radiusM
        color: Theme.panel
        border.color: Theme.darkGray
        border.width: Theme.hairline

        Column {
            id: notice

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Theme.spaceL
            spacing: Theme.spaceS

            AppText {
                text: qsTr("IMPORTANT NOTICE")
                color: Theme.gold
                font.pixelSize: Theme.fontLabel
                font.bold: true
            }
            AppText {
                width: parent.width
                text: legal.noticeText
                font.pixelSize: Theme.fontFootnote
                wrapMode: Text.Wrap
            }
        }
    }

    AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: legal.closingLine
        color: Theme.textMuted
        font.pixelSize: Theme.fontCaption
    }
}
