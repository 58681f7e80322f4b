import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Whether reminders reach the desktop, and how much of a note they may show.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12

    SettingsCard {
        theme: pane.theme
        title: pane.t("Notifications", "通知")
        SettingsSwitch {
            objectName: "settingsSystemNotifications"
            theme: pane.theme
            title: pane.t("System notifications", "系统通知")
            subtitle: pane.t("Notifications do not contain note content", "通知不包含笔记内容，仅提示有提醒")
            on: pane.s.systemNotificationsEnabled
            onToggledTo: v => pane.dialog.set("systemNotificationsEnabled", v)
        }
        Item {
            width: parent.width
            height: promise.implicitHeight + 8
            MaterialIcon {
                x: 4
                y: 4
                name: "shield"
                size: 16
                color: pane.theme.primary
            }
            Text {
                id: promise
                x: 28
                y: 4
                width: parent.width - x - 4
                text: pane.t("System notifications only indicate you have a reminder. Note content is only shown after unlocking the app.",
                             "系统通知只提示你有提醒，不包含任何笔记内容。内容仅在应用解锁后显示。")
                color: pane.theme.onSurfaceVariant
                font.pixelSize: 12
                font.family: pane.theme.fontFamily
                wrapMode: Text.Wrap
            }
        }
        Column {
            objectName: "settingsNotificationPrivacy"
            visible: pane.s.systemNotificationsEnabled
            width: parent.width
            spacing: 2
            Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
            Text {
                topPadding: 8
                bottomPadding: 2
                text: pane.t("Notification privacy", "通知隐私等级")
                color: pane.theme.primary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.family: pane.theme.fontFamily
            }
            Repeater {
                model: [
                    { value: "strict", title: pane.t("Strict", "严格"),
                      subtitle: pane.t("Fixed message: \"You have a pending reminder\", no note info shown",
                                       "固定提示「你有一个待处理提醒」，不显示笔记信息") },
                    { value: "normal", title: pane.t("Normal", "标准"), subtitle: pane.t("Shows note title", "显示笔记标题") },
                    { value: "full", title: pane.t("Full", "完整"), subtitle: pane.t("Shows title and time", "显示标题和时间") }
                ]
                SettingsRadio {
                    required property var modelData
                    objectName: "settingsPrivacy_" + modelData.value
                    theme: pane.theme
                    title: modelData.title
                    subtitle: modelData.subtitle
                    selected: pane.s.notificationPrivacyLevel === modelData.value
                    onPicked: pane.dialog.choose("notificationPrivacyLevel", modelData.value)
                }
            }
        }
    }
}
