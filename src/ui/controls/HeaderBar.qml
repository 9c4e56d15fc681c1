import QtQuick
import QtQuick.Layouts
import Pelorin.Ui

// A page's top bar: an optional back chevron on the left and the title centred.
Item {
    id: root

    property string title
    property bool showBack: true
    // objectName of the back button, for tests and the tour.
    property string backName: "backButton"
    signal back()

    Layout.fillWidth: true
    implicitHeight: Math.max(backButton.implicitHeight, titleText.implicitHeight)

    IconButton {
        id: backButton

        objectName: root.backName
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showBack
        symbol: "chevron.left"
        size: Theme.iconSmall
        label: qsTr("Back")
        onClicked: root.back()
    }
    AppText {
        id: titleText

        anchors.centerIn: parent
        text: root.title
        font.pixelSize: Theme.fontTitle
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
    }
}
