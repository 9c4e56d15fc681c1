import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// The side menu over the main screen, and the tools pages it opens over everything. A page
// opened from the menu leaves the menu open underneath; Esc closes the top page, then the menu.
Item {
    id: root

    readonly property alias model: menu
    readonly property alias pages: stack
    // Close the menu and show this main tab.
    signal tabRequested(int tab)
    signal lockRequested()

    function open() {
        menu.showing = true;
    }

    function openPage(name) {
        const page = pageComponents[name];
        if (page)
            stack.push(page);
    }

    // StackView keeps its last page on pop().
    function closePage() {
        if (stack.depth > 1)
            stack.pop();
        else
            stack.clear();
    }

    readonly property var pageComponents: ({
            "settings": settingsPage,
            "security": securityPage,
            "changePin": changePinPage,
            "sync": syncPage,
            "nodes": nodesPage,
            "import": importPage,
            "price": pricePage,
            "about": aboutPage,
            "legal": legalPage
        })

    SideMenuModel {
        id: menu

        onTabRequested: tab => root.tabRequested(tab)
        onLockRequested: root.lockRequested()
        onPageRequested: name => root.openPage(name)
    }

    Shortcut {
        sequence: "Esc"
        enabled: stack.depth > 0 || menu.showing
        onActivated: {
            if (stack.depth > 0)
                stack.currentItem.back();
            else
                menu.showing = false;
        }
    }

    // The main screen dims behind the menu; a tap there closes it.
    Rectangle {
        objectName: "sideMenuScrim"
        anchors.fill: parent
        visible: menu.showing
        color: Theme.scrim

        MouseArea {
            anchors.fill: parent
            onClicked: menu.showing = false
        }
    }

    Rectangle {
        objectName: "sideMenu"
        width: Math.min(root.width - Theme.space3XL * 2, Theme.sideMenuWidth)
        height: root.height
        visible: menu.showing
        color: Theme.drawer

        // Taps in the panel stay in it.
        MouseArea {
            anchors.fill: parent
        }

        ListView {
            id: rows

            objectName: "sideMenuList"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: menu

            header: ColumnLayout {
                width: rows.width
                spacing: Theme.spaceS

                Item {
                    Layout.preferredHeight: Theme.spaceXL
                }
                PLRCoinImage {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Theme.coinSmall
                    Layout.preferredHeight: Theme.coinSmall
                    shadowColor: Theme.goldGlow
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("PelorinCore v1")
                    Accessible.role: Accessible.Heading
                }
                AppText {
                    objectName: "sideMenuBalance"
                    Layout.alignment: Qt.AlignHCenter
                    text: menu.balanceText
                    font.family: Theme.monoFamily
                    font.pixelSize: Theme.fontFootnote
                }
                AppText {
                    objectName: "sideMenuAddress"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spaceL
                    Layout.rightMargin: Theme.spaceL
                    text: menu.addressText
                    color: Theme.textMuted
                    font.family: Theme.monoFamily
                    font.pixelSize: Theme.fontCaption
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Item {
                    Layout.preferredHeight: Theme.spaceS
                }
            }

            section.property: "section"
            section.delegate: AppText {
                required property string section

                width: rows.width
                leftPadding: Theme.spaceXL
                topPadding: Theme.spaceL
                bottomPadding: Theme.spaceXS
                text: section
                color: Theme.textMuted
                font.pixelSize: Theme.fontCaption
                font.bold: true
                Accessible.role: Accessible.Heading
            }

            delegate: AbstractButton {
                id: menuRow

                required property string symbol
                required property string title
                required property string itemName

                objectName: itemName
                width: rows.width
                leftPadding: Theme.spaceXL
                rightPadding: Theme.spaceXL
                topPadding: Theme.spaceM
                bottomPadding: Theme.spaceM
                Accessible.role: Accessible.Button
                Accessible.name: title
                onClicked: menu.activate(itemName)

                background: Rectangle {
                    color: menuRow.down ? Theme.surface : Theme.drawer
                }
                contentItem: RowLayout {
                    spacing: Theme.spaceM

                    PLRIcon {
                        Layout.preferredWidth: Theme.iconFrame
                        symbol: menuRow.symbol
                        size: Theme.iconSmall
                        color: Theme.gold
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: menuRow.title
                        elide: Text.ElideRight
                    }
                    PLRIcon {
                        symbol: "chevron.right"
                        size: Theme.fontLabel
                        color: Theme.textMuted
                    }
                }
            }

            footer: Item {
                height: Theme.space3XL
            }
        }
    }

    // Pages cover the whole window, as sheets would; each asks for the way back with back().
    Rectangle {
        anchors.fill: parent
        visible: stack.depth > 0
        color: Theme.background

        MouseArea {
            anchors.fill: parent
        }

        StackView {
            id: stack

            objectName: "toolPages"
            anchors.fill: parent
            // Pages swap at once: nothing to wait for before the next tap.
            pushEnter: null
            pushExit: null
            popEnter: null
            popExit: null
            replaceEnter: null
            replaceExit: null
        }
    }

    Component {
        id: settingsPage

        SettingsView {
            onBack: root.closePage()
            onPageRequested: name => root.openPage(name)
        }
    }
    Component {
        id: securityPage

        SecurityCenterView {
            onBack: root.closePage()
            onPageRequested: name => root.openPage(name)
        }
    }
    Component {
        id: changePinPage

        ChangePinView {
            onBack: root.closePage()
        }
    }
    Component {
        id: syncPage

        SyncBlockchainView {
            onBack: root.closePage()
        }
    }
    Component {
        id: nodesPage

        NodesView {
            onBack: root.closePage()
        }
    }
    Component {
        id: importPage

        ImportView {
            onBack: root.closePage()
        }
    }
    Component {
        id: pricePage

        PriceSettingView {
            onBack: root.closePage()
        }
    }
    Component {
        id: aboutPage

        AboutView {
            onBack: root.closePage()
        }
    }
    Component {
        id: legalPage

        LegalView {
            onBack: root.closePage()
        }
    }
}
