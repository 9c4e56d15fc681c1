import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Wallet
import Pelorin.Screens.Tools

// The tab screen. Polls the node while it exists; Scan opens the scanner over Send. The side
// menu opens over it, and the tools pages over everything.
Rectangle {
    id: root

    readonly property alias model: mainModel
    // The side menu's Lock Wallet.
    signal lockRequested()

    objectName: "mainView"
    color: Theme.background

    MainViewModel {
        id: mainModel
    }

    Component.onCompleted: mainModel.appear()
    Component.onDestruction: mainModel.disappear()

    // A mouse cannot pull to refresh: the desktop's keys do it, and switch tabs.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        onActivated: mainModel.refresh()
    }
    Repeater {
        model: mainModel.tabs

        Item {
            id: tabKey

            required property int tab

            Shortcut {
                sequence: "Ctrl+" + (tabKey.tab + 1)
                onActivated: mainModel.selectedTab = tabKey.tab
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: mainModel.selectedTab

            HomeView {
                sideMenuAvailable: true
                onSideMenuRequested: sideMenu.open()
            }
            // Pages other than Home are made on first visit, then kept, so the start costs only
            // what Home needs. A link or a scan selects Send, which makes it. Not through
            // StackLayout's attached properties: Qt 6.4 never frees those, a few objects lost on
            // every unlock.
            Loader {
                active: mainModel.selectedTab === MainViewModel.Send || item !== null
                sourceComponent: SendView {
                    objectName: "sendPage"
                    prefillAddress: mainModel.scannedAddress
                    onPrefillTaken: mainModel.scannedAddress = ""
                    onScanRequested: mainModel.selectedTab = MainViewModel.Scan
                }
            }
            Loader {
                active: mainModel.selectedTab === MainViewModel.Receive || item !== null
                sourceComponent: ReceiveView {
                }
            }
            Loader {
                active: mainModel.selectedTab === MainViewModel.History || item !== null
                sourceComponent: HistoryView {
                }
            }
        }

        Rectangle {
            objectName: "tabBar"
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.tabBarHeight
            color: Theme.bar

            // On a wide window the tabs stay within a readable width, centred.
            RowLayout {
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.bottomMargin: Theme.spaceXS
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, Theme.readableWidth)
                spacing: 0

                Repeater {
                    model: mainModel.tabs

                    T.AbstractButton {
                        id: tabButton

                        // Sized by its content, as the styled button is.
                        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                                implicitContentWidth + leftPadding + rightPadding)
                        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                                 implicitContentHeight + topPadding + bottomPadding)

                        required property int tab
                        required property string title
                        required property string symbol
                        required property string itemName
                        readonly property color tint: mainModel.selectedTab === tab
                                                      ? Theme.gold : Theme.textMuted

                        objectName: itemName
                        // Equal shares whatever the titles' widths.
                        Layout.preferredWidth: 1
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Accessible.role: Accessible.PageTab
                        Accessible.name: title
                        onClicked: mainModel.selectedTab = tab

                        contentItem: Column {
                            topPadding: Theme.spaceS
                            spacing: Theme.spaceXXS

                            PLRIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                symbol: tabButton.symbol
                                size: Theme.iconMedium
                                color: tabButton.tint
                            }
                            AppText {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tabButton.title
                                color: tabButton.tint
                                font.pixelSize: Theme.fontCaption
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
            }
        }
    }

    ScannerSheet {
        anchors.fill: parent
        visible: mainModel.showScanner
        onScanned: code => mainModel.handleScan(code)
        onDismissed: mainModel.dismissScanner()
    }

    // Made on first opening, then kept: Home's start pays nothing for the menu and its pages.
    Loader {
        id: sideMenu

        function open() {
            active = true;
            item.open();
        }

        anchors.fill: parent
        active: false
        sourceComponent: SideMenuView {
            onTabRequested: tab => mainModel.selectedTab = tab
            onLockRequested: root.lockRequested()
        }
    }
}
