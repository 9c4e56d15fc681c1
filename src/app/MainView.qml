import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin

// The tab screen. Polls the node while it exists; Scan opens the scanner over Send.
Rectangle {
    id: root

    readonly property alias model: mainModel

    objectName: "mainView"
    color: "black"

    MainViewModel {
        id: mainModel
    }

    PlaceholderPagesModel {
        id: pages
    }

    Component.onCompleted: mainModel.appear()
    Component.onDestruction: mainModel.disappear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: mainModel.selectedTab

            HomePlaceholder {
                model: pages
            }
            PlaceholderPage {
                objectName: "sendPage"
                title: "Send"
                detail: mainModel.scannedAddress
            }
            PlaceholderPage {
                objectName: "receivePage"
                title: "Receive"
                detail: pages.receiveText
            }
            PlaceholderPage {
                objectName: "historyPage"
                title: "History"
                detail: pages.historyText
            }
        }

        Rectangle {
            objectName: "tabBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            color: Qt.rgba(0.06, 0.06, 0.06, 1)

            RowLayout {
                anchors.fill: parent
                anchors.bottomMargin: 4
                spacing: 0

                Repeater {
                    model: mainModel.tabs

                    AbstractButton {
                        id: tabButton

                        required property int tab
                        required property string title
                        required property string symbol
                        required property string itemName
                        readonly property color tint: mainModel.selectedTab === tab
                                                      ? PLRColor.gold : "#8e8e93"

                        objectName: itemName
                        // Equal shares whatever the titles' widths.
                        Layout.preferredWidth: 1
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        onClicked: mainModel.selectedTab = tab

                        contentItem: Column {
                            topPadding: 6
                            spacing: 2

                            PLRIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                symbol: tabButton.symbol
                                size: 26
                                color: tabButton.tint
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tabButton.title
                                color: tabButton.tint
                                font.pixelSize: 10
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
            }
        }
    }

    ScannerPlaceholder {
        anchors.fill: parent
        visible: mainModel.showScanner
        onDismissed: mainModel.dismissScanner()
    }
}
