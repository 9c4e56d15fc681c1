import QtQuick
import QtQuick.Layouts
import Pelorin.Ui
import Pelorin.Ui.Controls
import Pelorin.Screens.Tools

// PLR Price: a hand-set USD price, stored at once and used until the price file brings the next.
ToolsPage {
    id: root

    readonly property alias model: price

    objectName: "priceSettingView"
    title: qsTr("PLR Price")

    Component.onCompleted: price.appear()

    PriceSettingModel {
        id: price
    }

    FormSection {
        objectName: "priceSection"
        plain: true
        header: qsTr("PLR Price in USD")
        footer: qsTr("Set the current PLR/USD price to see fiat conversions on the home screen.")
                + " " + qsTr("The price the server publishes replaces it at the next refresh.")

        AppTextField {
            objectName: "priceField"
            Layout.fillWidth: true
            text: price.priceText
            placeholderText: qsTr("e.g. 0.15")
            Accessible.name: qsTr("PLR price in US dollars")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            maximumLength: 64
            onTextEdited: price.priceText = text
            onAccepted: price.save()
        }
        PLRPrimaryButton {
            objectName: "savePriceButton"
            text: qsTr("Save Price")
            onClicked: price.save()
        }
        RowLayout {
            objectName: "priceSaved"
            visible: price.saved
            spacing: Theme.spaceS

            PLRIcon {
                symbol: "checkmark.circle.fill"
                size: Theme.iconSmall
                color: Theme.green
            }
            AppText {
                text: qsTr("Saved!")
                color: Theme.green
            }
        }
        AppText {
            objectName: "priceError"
            Layout.fillWidth: true
            visible: price.errorText !== ""
            text: price.errorText
            color: Theme.red
            wrapMode: Text.Wrap
        }
    }
    FormSection {
        header: qsTr("Current")

        FormRow {
            objectName: "priceUsdRow"
            label: qsTr("PLR/USD")
            value: price.priceRowText
        }
        FormRow {
            objectName: "priceBalanceRow"
            label: qsTr("Your Balance Value")
            value: price.balanceValueText
        }
    }
}
