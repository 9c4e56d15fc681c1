#include "app/qml_modules.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// GoogleTest inside a headless Qt application, as the app runs its models and views, with every
// QML module of the app available.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
