import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet

// Every transaction the wallet holds, newest first. Pull down (or F5) to fetch the list again;
// a row opens its details; "Export…" writes the list as CSV.
Rectangle {
    id: page

    readonly property alias model: history

    objectName: "historyView"
    color: Theme.background

    HistoryModel {
        id: history
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: Theme.spaceM
        spacing: Theme.spaceS

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(page.width - 2 * Theme.spaceL, Theme.readableWidth)
            implicitHeight: title.implicitHeight

            AppText {
                id: title

                anchors.centerIn: parent
                text: qsTr("History")
                font.pixelSize: Theme.fontTitle
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            TextButton {
                objectName: "exportButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !history.empty
                text: qsTr("Export…")
                pixelSize: Theme.fontFootnote
                onClicked: exportDialog.active = true
            }
        }

        ListView {
            id: list

            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !history.empty
            clip: true
            model: history
            boundsBehavior: Flickable.DragOverBounds
            // A pull past this many pixels at the top asks for the list again.
            readonly property real pullDistance: Theme.space4XL * 2
            onDragEnded: if (contentY - originY < -pullDistance) history.refresh()

            delegate: Item {
                id: slot

                required property int index
                required property var model

                width: ListView.view.width
                implicitHeight: rowView.implicitHeight + divider.height

                TransactionRowView {
                    id: rowView

                    objectName: "historyRow" + slot.index
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 2 * Theme.spaceL, Theme.readableWidth)
                    index: slot.index
                    counterparty: slot.model.counterparty
                    date: slot.model.date
                    status: slot.model.status
                    amount: slot.model.amount
                    symbol: slot.model.symbol
                    tint: slot.model.tint
                    statusTint: slot.model.statusTint
                    onClicked: details.show(history.details(slot.index))
                }
                Rectangle {
                    id: divider

                    anchors.bottom: parent.bottom
                    anchors.left: rowView.left
                    anchors.right: rowView.right
                    height: Theme.divider
                    color: Theme.surface
                }
            }
        }

        ColumnLayout {
            objectName: "historyEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: history.empty
            spacing: Theme.spaceM

            Item {
                Layout.fillHeight: true
            }
            PLRIcon {
                Layout.alignment: Qt.AlignHCenter
                symbol: "clock.badge.xmark"
                size: Theme.iconLarge
                color: Theme.textMuted
            }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("No transactions yet")
                color: Theme.textMuted
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }

    TransactionDetailsView {
        id: details
    }

    // Made when first asked for, from its own file: the dialog machinery (QtQuick.Dialogs)
    // costs memory most people never use.
    Loader {
        id: exportDialog

        active: false
        source: active ? "ExportDialog.qml" : ""
        onLoaded: item.open()
    }
    Connections {
        target: exportDialog.item
        ignoreUnknownSignals: true

        function onAccepted() {
            const failure = history.exportCsv(exportDialog.item.selectedFile);
            exportResult.text = failure === "" ? qsTr("History exported.") : failure;
            exportResult.visible = true;
            exportResultTimer.restart();
            exportDialog.active = false;
        }
        function onRejected() {
            exportDialog.active = false;
        }
    }

    AppText {
        id: exportResult

        objectName: "exportResult"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spaceL
        visible: false
        color: Theme.silver
        font.pixelSize: Theme.fontFootnote
    }
    Timer {
        id: exportResultTimer

        interval: 4000
        onTriggered: exportResult.visible = false
    }
}
