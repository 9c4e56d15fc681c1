import QtQuick
import Pelorin
import Pelorin.Ui.Controls
import Pelorin.Screens.Access
import Pelorin.Screens.Wallet

// First-run flow until setup is complete, then the lock screen, then the main screen; over all of
// them, the account password dialog whenever the device owner must prove who they are.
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

        MainView {
            onLockRequested: rootModel.lock()
        }
    }

    // Made when first asked for, then kept.
    Loader {
        active: PelorinApp.passwordPrompt.active || item !== null
        sourceComponent: Item {
            PasswordDialog {
                readonly property var prompt: PelorinApp.passwordPrompt

                parent: root
                visible: prompt.active
                title: qsTr("Enter the password for %1").arg(prompt.userName)
                message: prompt.reason
                onSubmitted: password => prompt.submit(password)
                onCancelled: prompt.cancel()
            }
        }
    }
}
