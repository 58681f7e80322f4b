import QtQuick
import Tessik

// The main window's page: the screen for the current state (the launch
// unlock form, the vault gate or the main content) and the quit dialog.
Item {
    id: home
    objectName: "homePage"
    required property NotesApp app
    required property HomePageState page
    readonly property string screen: page.screen
    // Set once the first screen is up, so only changes of screen fade.
    property bool fading: false

    // Everything under the dialogs; frosted panels blur this, never themselves.
    readonly property alias backdrop: content
    Item {
        id: content
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            color: home.app.colors.surface
            Behavior on color { ColorAnimation { duration: 200 } }
        }

        // The screens, above the keychain notice when there is one.
        Item {
            id: screenArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: notice.visible ? notice.top : parent.bottom

        // Made from its file when asked for: a start that needs no password
        // would otherwise compile the form and its buttons before its first frame.
        ScreenLayer {
            id: unlockLoader
            screen: home.screen
            fading: home.fading
            objectName: "unlockScreenLoader"
            name: "unlock"
            readonly property var request: home.page.launchUnlock
            active: (shown || opacity > 0) && request !== null
            onActiveChanged: showForm()
            Component.onCompleted: showForm()
            onRequestChanged: if (item && request !== null) item.request = request
            function showForm() {
                if (!active)
                    source = ""
                else if (source.toString() === "")
                    setSource(Qt.resolvedUrl("launch_unlock/BootstrapUnlockScreen.qml"), { app: home.app, request: request })
            }
        }

        // Other subsystems point the gate and the main screen at their views;
        // each view gets the application and the page.
        Repeater {
            model: ["gate", "main"]
            delegate: ScreenLayer {
                required property string modelData
                screen: home.screen
                fading: home.fading
                objectName: modelData === "gate" ? "screenLoader" : "mainScreenLoader"
                name: modelData
                // The main frame is made hidden, a slice at a time, while a
                // vault's key is derived: the vault's first frame then only
                // fills it. Not a frame still fading out, which goes as before.
                readonly property bool ahead: modelData === "main" && home.page.screens.mainViewAhead
                property bool madeAhead: false
                onAheadChanged: madeAhead = ahead && !active
                active: shown || opacity > 0 || madeAhead
                asynchronous: madeAhead && !shown
                // Handed over as the view is made: set after it, its texts
                // were first laid out, each loading a face, in the default font.
                readonly property url view: active ? home.page.screens.viewFor(modelData) : ""
                onViewChanged: showView()
                Component.onCompleted: { showView(); reportShown() }
                // What waits for the vault's window (a locked note's prompt)
                // comes once this screen has faded in whole.
                onOpacityChanged: reportShown()
                onShownChanged: reportShown()
                function reportShown() { if (shown && opacity >= 1) home.page.screens.screenShown(modelData) }
                // A second setSource of the same view would make it again.
                function showView() {
                    if (view.toString() === source.toString())
                        return
                    if (view.toString() === "")
                        source = ""
                    else
                        setSource(view, { app: home.app, page: home.page })
                }
            }
        }
        }

        Text {
            id: notice
            objectName: "keychainNotice"
            visible: text.length > 0
            topPadding: 6
            text: home.app.keychainNotice
            color: home.app.colors.onSurfaceVariant
            font.pixelSize: 12
            font.family: home.app.fontFamily
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
        }
    }

    // Reminders that have just fired, over the whole page, under the drop overlay.
    ReminderFloatingPanel {
        app: home.app
        model: home.page.part("reminders") ? home.page.part("reminders").floatingPanel : null
    }

    // Files dragged onto the window, with the overlay over every screen.
    ImportDropLayer {
        anchors.fill: parent
        z: 1
        app: home.app
        importer: home.page.part("import")
    }

    // The page's one snack bar: every part's short messages. Over the
    // window's dialogs too, under the quit question: a dialog's own result
    // (the vault center's repairs) is told while it stays open, enlarged over
    // the whole window as well.
    Rectangle {
        id: snack
        objectName: "snackBar"
        parent: home.Window.window ? home.Window.window.contentItem : home
        z: 3e5 - 1
        readonly property var model: home.page.snack
        readonly property string text: model ? model.text : ""
        readonly property string actionLabel: model ? model.actionLabel : ""
        visible: text.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: Math.min(snackRow.implicitWidth + 40, parent.width - 32)
        height: snackRow.implicitHeight + 24
        radius: 8
        color: home.app.colors.inverseSurface
        Row {
            id: snackRow
            anchors.centerIn: parent
            spacing: 16
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                TintedIcon {
                    objectName: "snackIcon"
                    visible: name.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    name: snack.model ? snack.model.icon : ""
                    color: home.app.colors.inverseOnSurface
                }
                Text {
                    id: snackLabel
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, snack.parent.width - 72 - (snackAction.visible ? snackAction.width + 16 : 0)
                                                   - (snack.model && snack.model.icon.length > 0 ? 28 : 0))
                    wrapMode: Text.Wrap
                    text: snack.text
                    color: home.app.colors.inverseOnSurface
                    font.pixelSize: 14
                    font.family: home.app.fontFamily
                }
            }
            Text {
                id: snackAction
                objectName: "snackAction"
                visible: snack.actionLabel.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: snack.actionLabel
                color: home.app.colors.inversePrimary
                font.pixelSize: 14
                // Bold only with a label: laid out empty, a bold face would
                // be loaded before the first frame for a text no one sees.
                font.bold: snack.actionLabel.length > 0
                font.family: home.app.fontFamily
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    // By name, not by a script reading Qt's enumerations (MainWindow.qml).
                    cursorShape: "PointingHandCursor"
                    onClicked: snack.model.pressAction()
                }
            }
        }
    }

    // The floating chat, over the page and its dialogs' backdrop but under
    // the snack bar; made only while it is on screen.
    AiChatLayerState { id: chatLayerState }
    Loader {
        objectName: "aiChatLayerLoader"
        parent: home.Window.window ? home.Window.window.contentItem : home
        z: 2e5
        anchors.fill: parent
        active: chatLayerState.showing
        sourceComponent: AiChatLayer { app: home.app; state: chatLayerState }
    }

    QuitDialog {
        // Over the window's dialogs too: a quit asked while one is open
        // (a vault's password) is answered here, and they hold what lies
        // beneath them.
        parent: home.Window.window ? home.Window.window.contentItem : home
        z: 3e5
        anchors.fill: parent
        app: home.app
        controller: home.page.quitDialog
    }

    Component.onCompleted: {
        const vault = page.part("vault")
        if (vault) vault.setDialogContext(home)
        const keys = page.part("keys")
        if (keys) keys.attachWindow(home.Window.window)
        fading = true
        page.pageReady()
    }
}
