import QtQuick
import Pelorin
import Pelorin.Screens.Access
import Pelorin.Screens.Wallet

// First-run flow until setup is complete, then the lock screen, then the main screen.
Item {
    id: root

    readonly property alias model: rootModel

    objectName: "rootView"

    RootViewModel {
        id: rootModel
    }

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (rootModel.route) {
            case RootViewModel.Intro:
                return introScreen;
            case RootViewModel.Lock:
                return lockScreen;
            default:
                return mainScreen;
            }
        }
    }

    Component {
        id: introScreen

        IntroView {}
    }

    Component {
        id: lockScreen

        LockView {
            onUnlocked: rootModel.unlock()
        }
    }

    Component {
        id: mainScreen

        MainView {}
    }
}
