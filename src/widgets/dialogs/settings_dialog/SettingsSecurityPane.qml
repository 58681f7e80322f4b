import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Locking and unlocking: last vault at start, clipboard, re-authentication,
// note passwords, re-locking and the recovery key.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12

    SettingsCard {
        theme: pane.theme
        title: pane.t("Security", "安全")
        SettingsLinkRow {
            objectName: "settingsVaultUnlockMode"
            theme: pane.theme
            iconName: "lock"
            title: pane.t("Vault Unlock Mode", "库解锁方式")
            subtitle: pane.t("Configure in Vault Center > Security", "在库中心 > 安全中配置")
            onClicked: pane.dialog.openVaultCenter()
        }
        SettingsSwitch {
            objectName: "settingsOpenLastVault"
            theme: pane.theme
            title: pane.t("Open last used vault on startup", "启动时打开上次使用的笔记库")
            subtitle: pane.t("When off, shows vault picker on startup", "关闭后启动时显示库选择界面")
            on: pane.s.openLastVaultOnLaunch
            onToggledTo: v => pane.dialog.set("openLastVaultOnLaunch", v)
        }
        SettingsNumber {
            objectName: "settingsClipboardSeconds"
            theme: pane.theme
            label: pane.t("Clear clipboard after N seconds (0=disabled)", "复制后 N 秒清除剪贴板（0=不清除）")
            initialText: String(pane.s.clearClipboardAfterSeconds)
            onEdited: text => pane.dialog.setIntText("clearClipboardAfterSeconds", text, 0)
        }
        SettingsSwitch {
            theme: pane.theme
            title: pane.t("Force re-authentication when switching vaults", "切换库时强制重新验证（忽略「记住本设备」）")
            on: pane.s.forceReauthOnSwitch
            onToggledTo: v => pane.dialog.set("forceReauthOnSwitch", v)
        }
        Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
        SettingsChoice {
            objectName: "settingsNpPolicy"
            theme: pane.theme
            title: pane.t("Remember note passwords", "笔记密码记住方式")
            subtitle: pane.t("When to require re-entering passwords after unlocking notes", "解锁笔记后，何时需要重新输入密码")
            boxWidth: 140
            options: [{ value: "session", label: pane.t("Until app closes", "关闭应用时") },
                      { value: "none", label: pane.t("On every switch", "切换笔记时") }]
            value: pane.s.npCachePolicy
            onChosen: v => pane.dialog.choose("npCachePolicy", v)
        }
        SettingsNumber {
            objectName: "settingsIdleMinutes"
            visible: pane.s.npCachePolicy === "session"
            theme: pane.theme
            label: pane.t("Auto re-lock after idle (min, 0=off)", "自动重新锁定（分钟，0=关闭）")
            initialText: String(pane.s.npIdleTimeoutMinutes)
            onEdited: text => pane.dialog.setIntText("npIdleTimeoutMinutes", text, 0)
        }
        DialogButton {
            objectName: "settingsRelockAll"
            theme: pane.theme
            kind: "text"
            iconName: "lock"
            text: pane.t("Re-lock All Notes", "重新锁定所有笔记")
            enabled: pane.dialog.canRelockNotes
            onClicked: pane.dialog.lockAllNotes()
        }
        Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
        Item {
            id: recoveryRow
            objectName: "settingsRecoveryRow"
            width: parent.width
            height: Math.max(56, recoveryTexts.implicitHeight + 16)
            // A key shown and put off ("Later") is no key the user holds.
            readonly property bool kept: pane.dialog.recoveryKeyState === "set"
            readonly property bool putOff: pane.dialog.recoveryKeyState === "unconfirmed"
            MaterialIcon {
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                name: recoveryRow.kept ? "check_circle" : "warning"
                size: 20
                color: recoveryRow.kept ? "#2E7D32" : "#F9A825"
            }
            Column {
                id: recoveryTexts
                x: 34
                width: parent.width - 34 - action.width - 8
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "settingsRecoveryStatus"
                    width: parent.width
                    text: recoveryRow.kept ? pane.t("Recovery key set", "恢复密钥已设置")
                          : recoveryRow.putOff ? pane.t("Recovery key not confirmed as saved", "恢复密钥尚未确认保存")
                          : pane.t("Recovery key not set (recommended)", "未设置恢复密钥（推荐设置）")
                    color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
                }
                Text {
                    visible: !recoveryRow.kept
                    width: parent.width
                    text: recoveryRow.putOff ? pane.t("The key was shown but not confirmed as kept: set up a new one and keep it safe",
                                                        "密钥已显示但未确认保存：请重新设置并妥善保管")
                          : pane.t("Forgetting your password means permanent data loss", "忘记密码将导致数据永久丢失")
                    color: pane.theme.onSurfaceVariant; font.pixelSize: 12; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
                }
            }
            DialogButton {
                id: action
                objectName: "settingsRecoveryButton"
                theme: pane.theme
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                kind: recoveryRow.kept ? "text" : "tonal"
                text: recoveryRow.kept ? pane.t("Regenerate", "重新生成") : pane.t("Set Up Recovery Key", "设置恢复密钥")
                onClicked: pane.dialog.setupRecoveryKey()
            }
        }
        Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
        SettingsLinkRow {
            objectName: "settingsVaultCenter"
            theme: pane.theme
            iconName: "dns"
            iconColor: pane.theme.primary
            trailingIcon: "open_in_new"
            title: pane.t("Vault Center", "库中心")
            subtitle: pane.dialog.vaultLabelText
            onClicked: pane.dialog.openVaultCenter()
        }
    }
}
