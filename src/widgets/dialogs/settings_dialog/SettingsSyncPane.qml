import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The sync account: WebDAV address, user and keychain password with a
// connection test (and a self-signed certificate the user may trust), the
// Jianguoyun account for settings that name it, the external folder and the
// decoration switch.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    readonly property var sync: dialog.sync
    readonly property string provider: s.syncProvider
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12

    component PasswordRow: Column {
        id: pwdRow
        property bool jianguoyun: false
        width: parent ? parent.width : 400
        spacing: 6
        DialogField {
            objectName: "settingsSyncPassword"
            theme: pane.theme
            width: parent.width
            label: pane.sync.passwordSaved ? pane.t("Password (saved in system keychain)", "密码（已保存在本机安全区）")
                                           : (pwdRow.jianguoyun ? pane.t("App Password", "应用密码") : pane.t("Password", "密码"))
            hint: pane.sync.passwordSaved ? pane.t("Leave empty to keep, enter new to update", "留空不变，输入新密码可更新")
                                          : pane.t("Enter and click Save on the right", "输入后点击右侧「保存」")
            masked: pane.sync.passwordObscured
            maskToggle: true
            maskToggleTooltip: pane.sync.passwordObscured ? pane.t("Show password", "显示密码") : pane.t("Hide password", "隐藏密码")
            onMaskToggled: pane.sync.toggleObscured()
            text: pane.sync.password
            onEdited: pane.sync.password = text
        }
        Row {
            spacing: 8
            DialogButton { objectName: "settingsSyncSave"; theme: pane.theme; kind: "filled"; iconName: "save"; text: pane.t("Save", "保存"); onClicked: pane.sync.save() }
            DialogButton { objectName: "settingsSyncClear"; theme: pane.theme; iconName: "delete"; text: pane.t("Clear", "清空"); enabled: pane.sync.passwordSaved; onClicked: pane.sync.clear() }
        }
    }

    component TestRow: Column {
        width: parent ? parent.width : 400
        spacing: 6
        Row {
            spacing: 8
            BusyRing { visible: pane.sync.testing; width: 20; height: 20; color: pane.theme.primary }
            DialogButton {
                objectName: "settingsSyncTest"
                visible: !pane.sync.testing
                theme: pane.theme; kind: "outlined"; iconName: "network_check"
                text: pane.t("Test Connection", "测试连接")
                onClicked: pane.sync.test()
            }
        }
        Row {
            objectName: "settingsSyncResult"
            visible: pane.sync.testResult.length > 0
            width: parent.width
            spacing: 6
            MaterialIcon { name: pane.sync.testResult === "ok" ? "check_circle" : "error"; size: 16; color: pane.sync.testResult === "ok" ? "#2E7D32" : pane.theme.error }
            Text {
                objectName: "settingsSyncResultText"
                width: parent.width - 24
                text: pane.sync.testResult === "ok" ? pane.t("Connection successful! WebDAV server is working", "连接成功！WebDAV 服务器正常") : pane.sync.testResult
                color: pane.sync.testResult === "ok" ? "#2E7D32" : pane.theme.error
                font.pixelSize: 13; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
            }
        }
        Column {
            visible: pane.sync.untrustedFingerprint.length > 0
            width: parent.width
            spacing: 4
            Text {
                width: parent.width
                text: pane.t("The server's certificate is not trusted. If you recognise this SHA-256 fingerprint, trust it for this address:",
                             "服务器证书不受信任。若你认得这个 SHA-256 指纹，可为此地址信任它：")
                color: pane.theme.onSurface; font.pixelSize: 12; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
            }
            TextEdit { objectName: "settingsSyncUntrusted"; readOnly: true; selectByMouse: true; width: parent.width; text: pane.sync.untrustedFingerprint; font.family: "monospace"; font.pixelSize: 11; color: pane.theme.onSurface; wrapMode: Text.WrapAnywhere }
            DialogButton { objectName: "settingsSyncTrust"; theme: pane.theme; kind: "outlined"; iconName: "verified_user"; text: pane.t("Trust this certificate", "信任此证书"); onClicked: pane.sync.trustCertificate() }
        }
        Column {
            visible: pane.sync.pinnedFingerprint.length > 0
            width: parent.width
            spacing: 2
            Text { text: pane.t("Trusted certificate (SHA-256):", "已信任的证书（SHA-256）："); color: pane.theme.onSurfaceVariant; font.pixelSize: 12; font.family: pane.theme.fontFamily }
            TextEdit { objectName: "settingsSyncPinned"; readOnly: true; selectByMouse: true; width: parent.width; text: pane.sync.pinnedFingerprint; font.family: "monospace"; font.pixelSize: 11; color: pane.theme.onSurfaceVariant; wrapMode: Text.WrapAnywhere }
            DialogButton { objectName: "settingsSyncForget"; theme: pane.theme; text: pane.t("Forget certificate", "取消信任证书"); onClicked: pane.sync.forgetCertificate() }
        }
    }

    SettingsCard {
        theme: pane.theme
        title: pane.t("Sync (WebDAV)", "同步（WebDAV）")
        Row {
            spacing: 6
            MaterialIcon { name: "info"; size: 16; color: pane.theme.primary }
            Text { text: pane.t("Sync is configured per vault. Enable it in Vault Center.", "同步按库配置，请在库中心启用"); color: pane.theme.primary; font.pixelSize: 13; font.family: pane.theme.fontFamily }
        }
        SettingsChoice {
            objectName: "settingsSyncProvider"
            theme: pane.theme
            title: pane.t("Provider", "服务商")
            boxWidth: 220
            options: [{ value: "webdav", label: pane.t("WebDAV (Home/NAS)", "WebDAV（家庭网络/NAS）") },
                      { value: "local_folder", label: pane.t("External Folder", "外部文件夹") }]
            value: pane.provider
            onChosen: v => pane.sync.chooseProvider(v)
        }
        Column {
            objectName: "settingsWebdavRows"
            visible: pane.provider === "webdav"
            width: parent.width
            spacing: 8
            UrlInputField {
                objectName: "settingsWebdavUrl"
                theme: pane.theme
                width: parent.width
                label: pane.t("WebDAV URL", "WebDAV 地址")
                initialValue: pane.s.webdavUrl
                onUrlChanged: url => pane.sync.editUrl(url)
            }
            DialogField {
                objectName: "settingsWebdavUser"
                theme: pane.theme
                width: parent.width
                label: pane.t("Username", "用户名")
                text: pane.s.webdavUser
                onEdited: pane.sync.editUser(text)
            }
            PasswordRow {}
            Text {
                width: parent.width
                text: pane.t("Note: Password is stored in system keychain. Use HTTPS WebDAV recommended.", "说明：密码存放在本机系统安全区；不同库分别记录。建议使用 HTTPS 的 WebDAV。")
                color: pane.theme.onSurfaceVariant; font.pixelSize: 12; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
            }
            TestRow {}
        }
        Column {
            visible: pane.provider === "jianguoyun"
            width: parent.width
            spacing: 8
            DialogField {
                objectName: "settingsJianguoyunUser"
                theme: pane.theme
                width: parent.width
                label: pane.t("Jianguoyun Account (Email)", "坚果云账号（邮箱）")
                text: pane.s.jianguoyunUser
                onEdited: pane.sync.editJianguoyunUser(text)
            }
            PasswordRow { jianguoyun: true }
            Text {
                width: parent.width
                text: pane.t("Create an app password in Jianguoyun: Settings → Security → Third-party Apps", "请在坚果云网页端 → 设置 → 安全选项 → 第三方应用管理 中创建应用密码")
                color: pane.theme.onSurfaceVariant; font.pixelSize: 12; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
            }
            DialogButton { objectName: "settingsJianguoyunOpen"; theme: pane.theme; iconName: "open_in_new"; text: pane.t("Open Jianguoyun Settings", "打开坚果云设置"); onClicked: pane.sync.openJianguoyunSettings() }
            TestRow {}
        }
        SettingsSwitch {
            objectName: "settingsDecorationSync"
            theme: pane.theme
            title: pane.t("Sync decoration images across devices", "装饰图片跨设备同步")
            subtitle: pane.t("User decorations inserted into notes sync across devices. Unused stash items stay local to protect privacy.", "插入笔记的用户装饰自动跨设备同步。素材库未使用的图片不会跨设备，以保护隐私。")
            on: pane.s.enableDecorationSync
            onToggledTo: v => pane.dialog.set("enableDecorationSync", v)
        }
        Column {
            objectName: "settingsLocalFolderRows"
            visible: pane.provider === "local_folder"
            width: parent.width
            spacing: 8
            Text { width: parent.width; text: pane.t("Select a sync folder (any cloud-synced directory, NAS, USB drive, etc.)", "选择同步目录（支持任意云盘映射目录、NAS、U盘等）"); color: pane.theme.onSurfaceVariant; font.pixelSize: 12; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap }
            Row {
                width: parent.width
                spacing: 8
                DialogField {
                    id: folderField
                    objectName: "settingsLocalFolder"
                    theme: pane.theme
                    width: parent.width - browse.width - 8
                    label: pane.t("Sync folder path", "同步目录路径")
                    text: pane.s.localFolderPath
                    onEdited: pane.sync.editLocalFolder(text)
                }
                DialogButton { id: browse; theme: pane.theme; iconName: "folder"; text: pane.t("Browse...", "浏览..."); onClicked: pane.sync.browseLocalFolder() }
            }
            Text { width: parent.width; text: pane.t("Supports multi-device sync. Avoid editing the same vault simultaneously.", "支持多设备同步。建议避免同时编辑同一库。"); color: pane.theme.onSurfaceVariant; font.pixelSize: 12; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap }
        }
    }
}
