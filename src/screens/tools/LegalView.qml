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
        Layout.fillWidth: true
        color: Theme.gold
        font.pixelSize: Theme.fontCallout
        font.bold: true
        Accessible.role: Accessible.Heading
    }
    component Subheading: AppText {
        Layout.fillWidth: true
        color: Theme.silver
        font.pixelSize: Theme.fontLabel
        wrapMode: Text.Wrap
    }
    component LegalItem: Rectangle {
        id: card

        required property int index
        required property var modelData

        Layout.fillWidth: true
        implicitHeight: cardText.implicitHeight + 2 * Theme.spaceL
        radius: Theme.radiusM
        color: Theme.surface

        ColumnLayout {
            id: cardText

            anchors.fill: parent
            anchors.margins: Theme.spaceL
            spacing: Theme.spaceS

            AppText {
                objectName: card.objectName + "Heading"
                Layout.fillWidth: true
                text: card.modelData.heading
                font.pixelSize: Theme.fontCallout
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
            AppText {
                objectName: card.objectName + "Body"
                Layout.fillWidth: true
                text: card.modelData.body
                color: Theme.silver
                font.pixelSize: Theme.fontFootnote
                wrapMode: Text.Wrap
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceXS

        AppText {
            Layout.fillWidth: true
            text: qsTr("Privacy Policy & Terms")
            font.pixelSize: Theme.fontHeadline
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        AppText {
            text: qsTr("Pelorin")
            color: Theme.textMuted
            font.pixelSize: Theme.fontFootnote
        }
    }

    ColumnLayout {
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

    ColumnLayout {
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

        ColumnLayout {
            id: notice

            anchors.fill: parent
            anchors.margins: Theme.spaceL
            spacing: Theme.spaceS

            AppText {
                text: qsTr("IMPORTANT NOTICE")
                color: Theme.gold
                font.pixelSize: Theme.fontLabel
                font.bold: true
            }
            AppText {
                Layout.fillWidth: true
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
