import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Ways out of the settings center; each closes it first, so its
// destination opens over the home page.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12
    SettingsCard {
        theme: pane.theme
        title: pane.t("Help", "帮助 / Help")
        Repeater {
            model: [{ tile: "userGuide", icon: "menu_book", label: pane.t("User Guide", "用户手册") },
                    { tile: "shortcuts", icon: "keyboard", label: pane.t("Keyboard Shortcuts", "快捷键速查") },
                    { tile: "vaultCenter", icon: "dns", label: pane.t("Vault Center", "库中心") },
                    { tile: "about", icon: "info", label: pane.t("About", "关于"), divided: true }]
            delegate: AbstractButton {
                required property var modelData
                objectName: "settingsHelp_" + modelData.tile
                width: parent.width
                height: modelData.divided ? 57 : 48
                topPadding: modelData.divided ? 9 : 0
                Rectangle { visible: !!parent.modelData.divided; y: 4; width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
                onClicked: pane.dialog.openHelpTile(modelData.tile)
                contentItem: Item {
                    MaterialIcon { x: 4; anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 20; color: pane.theme.onSurfaceVariant }
                    Text { x: 34; anchors.verticalCenter: parent.verticalCenter; text: modelData.label; color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily }
                }
            }
        }
    }
}
