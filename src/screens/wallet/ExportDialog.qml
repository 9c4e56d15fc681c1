import QtQuick
import QtQuick.Dialogs

// Where the history's CSV goes.
FileDialog {
    title: qsTr("Export history")
    fileMode: FileDialog.SaveFile
    defaultSuffix: "csv"
    nameFilters: [qsTr("CSV files (*.csv)")]
}
