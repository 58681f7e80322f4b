import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Theme mode, theme colour and language, and whether the window's place is kept.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12
    SettingsCard {
        theme: pane.theme
        title: pane.t("Appearance & Language", "外观和语言")
        Item {
            width: parent.width
            height: 44
            Text { anchors.verticalCenter: parent.verticalCenter; text: pane.t("Theme Mode", "主题模式"); color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    objectName: "settingsThemeModeName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: pane.dialog.themeMode === "light" ? pane.t("Light", "浅色") : pane.dialog.themeMode === "dark" ? pane.t("Dark", "深色") : pane.t("System", "跟随系统")
                    color: pane.theme.onSurfaceVariant; font.pixelSize: 13; font.family: pane.theme.fontFamily
                }
                Rectangle {
                    objectName: "settingsThemeMode"
                    width: 34; height: 34; radius: 17
                    color: modeHover.hovered ? pane.theme.alpha(pane.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: pane.dialog.themeMode === "light" ? "light_mode" : pane.dialog.themeMode === "dark" ? "dark_mode" : "brightness_auto"
                        size: 20; color: pane.theme.primary
                    }
                    HoverHandler { id: modeHover }
                    TapHandler { onTapped: pane.dialog.toggleThemeMode() }
                }
            }
        }
        Text { text: pane.t("Theme Color", "主题色"); color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: pane.dialog.swatches
                delegate: Rectangle {
                    id: swatch
                    required property color modelData
                    required property int index
                    readonly property bool current: pane.dialog.colorToHex(modelData) === pane.dialog.colorToHex(pane.dialog.seedColor)
                    objectName: "settingsSwatch_" + index
                    width: 30; height: 30; radius: 15
                    color: modelData
                    border.width: current ? 3 : 0
                    border.color: pane.theme.primary
                    MaterialIcon { anchors.centerIn: parent; visible: swatch.current; name: "check"; size: 16; color: pane.dialog.lightSwatch(swatch.modelData) ? "black" : "white" }
                    TapHandler { onTapped: pane.dialog.pickSeed(swatch.modelData) }
                }
            }
            Rectangle {
                objectName: "settingsCustomColor"
                visible: pane.dialog.canPickCustomColor
                width: 30; height: 30; radius: 15
                color: "transparent"
                border.width: 1.5
                border.color: pane.theme.onSurfaceVariant
                MaterialIcon { anchors.centerIn: parent; name: "palette"; size: 16; color: pane.theme.onSurfaceVariant }
                TapHandler { onTapped: pane.dialog.pickCustomColor() }
            }
        }
        SettingsChoice {
            objectName: "settingsLanguage"
            visible: !pane.dialog.languageLocked
            theme: pane.theme
            title: pane.t("Language", "语言")
            options: [{ value: "system", label: pane.t("System Default", "跟随系统") }, { value: "zh", label: pane.t("Chinese", "中文") }, { value: "en", label: "English" }]
            value: pane.s.locale
            onChosen: v => pane.dialog.choose("locale", v)
        }
    }
    SettingsCard {
        theme: pane.theme
        title: pane.t("Remember window layout", "记忆窗口布局")
        SettingsSwitch {
            objectName: "settingsRememberWindowLayout"
            theme: pane.theme
            title: pane.t("Remember window layout", "记忆窗口布局")
            subtitle: pane.t("Restore window position and size on startup", "启动时恢复上次关闭的窗口位置和大小")
            on: pane.s.rememberWindowLayout
            onToggledTo: v => pane.dialog.set("rememberWindowLayout", v)
        }
    }
}
