import QtQuick

// A page the side menu opens; it asks for the way back with back().
Item {
    objectName: "priceSettingView"

    signal back()
}
