import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// What protects this wallet, as facts read from the device and the configuration.
Rectangle {
    id: page

    readonly property alias model: security
    signal back()
    signal pageRequested(string page)

    objectName: "securityCenterView"
    color: Theme.background

    SecurityCenterModel {
        id: security

        onPageRequested: name => page.pageRequested(name)
    }

    StackView.onActivated: security.reload()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        HeaderBar {
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: Theme.spaceL
            title: qsTr("Security Center")
            showBack: false

            IconButton {
                objectName: "securityCloseButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                symbol: "xmark"
                size: Theme.iconSmall
                tint: Theme.text
                label: qsTr("Close")
                onClicked: page.back()
            }
        }
        ToolRowList {
            objectName: "securityList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            rows: security
        }
    }
}
