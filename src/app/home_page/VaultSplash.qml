import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The gate's splash while the launch runs or a vault opens: the brand, a
// ring and, while a vault opens, "Switching vault…" with its name.
Column {
    id: splash
    objectName: "vaultSplash"
    required property Item gate
    readonly property var app: gate.app
    readonly property var vault: gate.vault

    BrandHeader {
        anchors.horizontalCenter: parent.horizontalCenter
        app: splash.app
        iconSize: 96
    }
    Item { width: 1; height: 40 }
    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 20
        height: 20
        running: splash.gate.splash && visible
    }
    Item { width: 1; height: 18; visible: switching.visible }
    Text {
        id: switching
        objectName: "switchingText"
        visible: splash.vault !== null && !splash.vault.bootstrapping && splash.vault.switchingVaultLabel !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        text: splash.vault ? splash.vault.switchingText : ""
        opacity: 0.45
        font.pixelSize: 14
        font.family: splash.app ? splash.app.fontFamily : Qt.application.font.family
        color: splash.app ? splash.app.colors.onSurface : "black"
    }
    Item { width: 1; height: 6; visible: switching.visible }
    Text {
        objectName: "switchingLabel"
        visible: switching.visible
        anchors.horizontalCenter: parent.horizontalCenter
        text: splash.vault ? splash.vault.switchingVaultLabel : ""
        opacity: 0.32
        font.pixelSize: 12
        font.family: splash.app ? splash.app.fontFamily : Qt.application.font.family
        color: splash.app ? splash.app.colors.onSurface : "black"
    }
}
