import QtQuick
import Tessik

// What the page shows while no vault is open: the launch splash while the
// launch runs, the switching splash while a vault opens, else the brand and
// the welcome screen, whose choices go to the page's vault part.
Item {
    id: gate
    objectName: "vaultGate"
    property NotesApp app
    property HomePageState page
    readonly property var vault: page ? page.part("vault") : null
    readonly property bool splash: vault !== null && (vault.bootstrapping || vault.switchingVaultLabel !== "")

    VaultWelcomeScreenState {
        id: welcomeState
        language: gate.app ? gate.app.localeName : ""
        vaultsRoot: gate.vault ? gate.vault.vaultsRoot : ""
        recentVaults: gate.vault ? gate.vault.recentVaults : []
        compact: true
        exampleAvailable: gate.page !== null && gate.page.demoVaultAvailable && gate.page.part("import") !== null
        cloudAvailable: gate.page !== null && gate.page.part("sync") !== null
        onCreateRequested: (name, path) => gate.vault.createVaultAt(name, path)
        onOpenRecentRequested: path => gate.vault.openRecentVault(path)
        onOpenOtherRequested: gate.vault.switchVault()
        onOpenExampleRequested: gate.page.part("import").openExampleLibrary()
        onSyncFromCloudRequested: gate.page.part("sync").syncFromCloud()
    }
    // The welcome takes the theme it was made with; the saved one is loaded
    // after it, and the user may change it later.
    Connections {
        target: gate.app
        function onThemeChanged() { welcomeState.refreshTheme() }
    }

    BrandedBackground { anchors.fill: parent; app: gate.app }

    Flickable {
        objectName: "welcomeArea"
        visible: !gate.splash
        anchors.fill: parent
        contentHeight: column.height + 64
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: Math.min(480, gate.width - 32)
            x: (gate.width - width) / 2
            y: Math.max(32, (gate.height - height) / 2 - 24)
            spacing: 20
            BrandHeader {
                anchors.horizontalCenter: parent.horizontalCenter
                app: gate.app
                iconSize: 72
            }
            VaultWelcomeScreen {
                width: parent.width
                welcome: welcomeState
            }
        }
    }

    // The launch and switching splashes: the brand, a ring and, while a
    // vault opens, "Switching vault…" with its name.
    // Made only for a shown window: a start with no vault to reopen shows
    // the window with the welcome, and never draws the splash. Loaded from
    // its own file, so the welcome's start never loads the controls its ring
    // needs.
    Loader {
        id: splashLoader
        readonly property bool wanted: gate.splash && gate.Window.window !== null && gate.Window.window.visible
        anchors.centerIn: parent
        onWantedChanged: update()
        Component.onCompleted: update()
        function update() {
            if (!wanted)
                source = ""
            else if (source.toString() === "")
                setSource(Qt.resolvedUrl("VaultSplash.qml"), { gate: gate })
        }
    }
}
