import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// The dashboard: balance card, the balance in twelve currencies, the connection, and the 20
// newest transactions. Pull down (or F5) to refresh every figure.
Rectangle {
    id: page

    readonly property alias model: home
    // Whoever shows Home with a side menu turns its button on.
    property bool sideMenuAvailable: false
    signal sideMenuRequested()

    objectName: "homeView"
    color: Theme.background

    HomeModel {
        id: home
    }
    HistoryModel {
        id: recent

        limit: 20
    }

    Rectangle {
        id: header

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        implicitHeight: headerRow.implicitHeight + 2 * Theme.spaceM
        color: Theme.panel

        RowLayout {
            id: headerRow

            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.spaceL, Theme.readableWidth)

            IconButton {
                objectName: "sideMenuButton"
                visible: page.sideMenuAvailable
                symbol: "line.3.horizontal"
                size: Theme.iconSmall
                tint: Theme.text
                label: qsTr("Menu")
                onClicked: page.sideMenuRequested()
            }
            Item {
                Layout.fillWidth: true
            }
            AppText {
                text: qsTr("PelorinCore v1")
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            Item {
                Layout.fillWidth: true
            }
            PLRIcon {
                symbol: "bitcoinsign.circle"
                size: Theme.iconSmall
                color: Theme.gold
                Accessible.ignored: true
            }
        }
    }

    ListView {
        id: list

        objectName: "homeList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: recent
        boundsBehavior: Flickable.DragOverBounds
        readonly property real pullDistance: Theme.space4XL * 2
        readonly property real contentWidth: Math.min(width - 2 * Theme.spaceL, Theme.readableWidth)
        onDragEnded: if (contentY - originY < -pullDistance) home.refresh()

        header: Column {
            width: list.width
            spacing: Theme.spaceS
            topPadding: Theme.spaceS

            StaleBanner {
                anchors.horizontalCenter: parent.horizontalCenter
                width: list.contentWidth
                model: home
            }

            Rectangle {
                objectName: "balanceCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: list.contentWidth
                implicitHeight: card.implicitHeight + 2 * Theme.spaceXL
                radius: Theme.radiusM
                color: Theme.panel

                ColumnLayout {
                    id: card

                    anchors.centerIn: parent
                    width: parent.width - 2 * Theme.spaceL
                    spacing: Theme.spaceS

                    PLRCoinImage {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: Theme.coinSize
                        Layout.preferredHeight: Theme.coinSize
                        shadowColor: Theme.goldGlow
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: card.width
                        visible: home.receiveAddress !== ""
                        spacing: Theme.spaceXS

                        AppText {
                            objectName: "homeAddress"
                            Layout.fillWidth: true
                            Layout.maximumWidth: card.width - copyButton.width - Theme.spaceXS
                            text: home.receiveAddress
                            color: Theme.gold
                            font.pixelSize: Theme.fontSubhead
                            font.bold: true
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Theme.fontSubhead / 2
                            elide: Text.ElideMiddle
                            horizontalAlignment: Text.AlignHCenter
                        }
                        IconButton {
                            id: copyButton

                            objectName: "copyAddressButton"
                            symbol: home.addressCopied ? "checkmark.circle.fill" : "doc.on.doc"
                            tint: home.addressCopied ? Theme.green : Theme.gold
                            size: Theme.iconSmall
                            label: home.addressCopied ? qsTr("Address copied") : qsTr("Copy address")
                            onClicked: home.copyAddress()
                        }
                    }
                    AppText {
                        objectName: "homeBalance"
                        Layout.alignment: Qt.AlignHCenter
                        text: home.balanceText
                        color: Theme.gold
                        font.pixelSize: Theme.fontDisplay
                        font.bold: true
                    }
                    AppText {
                        objectName: "homeFiatLine"
                        Layout.alignment: Qt.AlignHCenter
                        visible: home.showFiatLine
                        text: home.fiatLineText
                        color: Theme.silver
                        font.pixelSize: Theme.fontFootnote
                    }
                    AppText {
                        objectName: "homePending"
                        Layout.alignment: Qt.AlignHCenter
                        visible: home.showPending
                        text: home.pendingText
                        color: Theme.gold
                        opacity: Theme.pendingOpacity
                        font.pixelSize: Theme.fontSubhead
                    }
                }
            }

            FiatGridView {
                anchors.horizontalCenter: parent.horizontalCenter
                width: list.contentWidth
            }

            SyncStatusBar {
                anchors.horizontalCenter: parent.horizontalCenter
                width: list.contentWidth
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: list.contentWidth
                implicitHeight: sectionHeader.implicitHeight + 2 * Theme.spaceM
                color: Theme.panelLow

                RowLayout {
                    id: sectionHeader

                    anchors.fill: parent
                    anchors.leftMargin: Theme.spaceL
                    anchors.rightMargin: Theme.spaceL

                    AppText {
                        text: qsTr("TRANSACTIONS")
                        color: Theme.silver
                        font.pixelSize: Theme.fontLabel
                        font.weight: Font.DemiBold
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    AppText {
                        objectName: "homeTransactionCount"
                        text: home.transactionCountText
                        color: Theme.darkGray
                        font.pixelSize: Theme.fontLabel
                    }
                }
            }
        }

        delegate: Rectangle {
            id: slot

            required property int index
            required property var model

            x: (list.width - width) / 2
            width: list.contentWidth
            implicitHeight: rowView.implicitHeight + Theme.divider
            color: Theme.panelLow

            TransactionRowView {
                id: rowView

                objectName: "homeRow" + slot.index
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: Theme.spaceL
                anchors.rightMargin: Theme.spaceL
                index: slot.index
                counterparty: slot.model.counterparty
                date: slot.model.date
                status: slot.model.status
                amount: slot.model.amount
                symbol: slot.model.symbol
                tint: slot.model.tint
                statusTint: slot.model.statusTint
                onClicked: details.show(recent.details(slot.index))
            }
            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: rowView.left
                anchors.right: rowView.right
                height: Theme.divider
                color: Theme.surface
            }
        }

        footer: Rectangle {
            x: (list.width - width) / 2
            width: list.contentWidth
            visible: recent.empty
            implicitHeight: recent.empty ? emptyState.implicitHeight + 2 * Theme.space4XL : 0
            color: Theme.panelLow

            Column {
                id: emptyState

                objectName: "homeEmpty"
                anchors.centerIn: parent
                spacing: Theme.spaceS

                PLRIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    symbol: "tray"
                    size: Theme.iconMedium
                    color: Theme.darkGray
                }
                AppText {
                    text: qsTr("No transactions yet")
                    color: Theme.silver
                    font.pixelSize: Theme.fontCallout
                }
            }
        }
    }

    // Made on the first row opened, then kept.
    Loader {
        id: details

        function show(entry) {
            active = true;
            item.dialog.show(entry);
        }

        anchors.fill: parent
        active: false
        sourceComponent: Item {
            readonly property alias dialog: dialog

            TransactionDetailsView {
                id: dialog
            }
        }
    }
}
