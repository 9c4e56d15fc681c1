#pragma once

#include <QtQml/qqmlextensionplugin.h>

// The app's QML modules are static libraries: a program that loads the views pulls in each
// module's plugin here. Include from exactly one source file of the program.
Q_IMPORT_QML_PLUGIN(PelorinPlugin)
Q_IMPORT_QML_PLUGIN(Pelorin_UiPlugin)
Q_IMPORT_QML_PLUGIN(Pelorin_Ui_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Pelorin_Screens_AccessPlugin)
Q_IMPORT_QML_PLUGIN(Pelorin_Screens_WalletPlugin)
Q_IMPORT_QML_PLUGIN(Pelorin_Screens_ToolsPlugin)
