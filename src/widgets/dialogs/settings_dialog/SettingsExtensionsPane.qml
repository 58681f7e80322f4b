import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Developer tools: the storage format and the end of developer mode.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12

    SettingsCard {
        theme: pane.theme
        title: pane.t("Extensions & Tools", "扩展与工具")
        SettingsSwitch {
            theme: pane.theme
            enabled: false
            title: pane.t("Primary JSON Storage", "Primary JSON 存储")
            subtitle: pane.t("Enabled: Notes saved as Primary JSON", "已启用：笔记保存为 Primary JSON")
            on: true
        }
        Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
        DialogButton { objectName: "settingsDisableDevMode"; theme: pane.theme; kind: "outlined"; iconName: "developer_mode"; text: pane.t("Disable Developer Mode", "关闭开发者模式"); onClicked: pane.dialog.disableDeveloperMode() }
    }
}
