import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The daily ZIP backup of the open vault, and the sticker library's own
// backup: the library lives on this machine only, outside every vault.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12

    SettingsCard {
        theme: pane.theme
        title: pane.t("Notes vault", "笔记库")
        SettingsSwitch {
            objectName: "settingsAutoBackup"
            theme: pane.theme
            title: pane.t("Daily auto backup", "每日自动备份")
            on: pane.s.autoBackupEnabled
            onToggledTo: v => pane.dialog.set("autoBackupEnabled", v)
        }
        Item {
            width: parent.width
            height: 40
            Text {
                objectName: "settingsBackupTime"
                anchors.verticalCenter: parent.verticalCenter
                text: pane.t("Time: ", "时间：") + pane.dialog.backupTimeText
                color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily
            }
            DialogButton {
                objectName: "settingsSelectTime"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                theme: pane.theme
                iconName: "schedule"
                text: pane.t("Select Time", "选择时间")
                enabled: pane.s.autoBackupEnabled
                onClicked: { hourBox.value = pane.s.autoBackupHour; minuteBox.value = pane.s.autoBackupMinute; timePopup.open() }
            }
            Popup {
                id: timePopup
                x: parent.width - width
                y: parent.height
                modal: true
                padding: 14
                background: Rectangle { radius: 12; color: pane.theme.surface; border.width: 1; border.color: pane.theme.alpha(pane.theme.onSurface, 0.12) }
                contentItem: Column {
                    spacing: 10
                    Row {
                        spacing: 8
                        SpinBox { id: hourBox; from: 0; to: 23; editable: true; objectName: "settingsHourBox" }
                        Text { text: ":"; anchors.verticalCenter: parent.verticalCenter; color: pane.theme.onSurface }
                        SpinBox { id: minuteBox; from: 0; to: 59; editable: true; objectName: "settingsMinuteBox" }
                    }
                    Row {
                        spacing: 8
                        DialogButton { theme: pane.theme; text: pane.t("Cancel", "取消"); onClicked: timePopup.close() }
                        DialogButton {
                            theme: pane.theme; kind: "filled"; text: pane.t("OK", "确定")
                            onClicked: { pane.dialog.setBackupTime(hourBox.value, minuteBox.value); timePopup.close() }
                        }
                    }
                }
            }
        }
        Column {
            width: parent.width
            spacing: 4
            Text {
                objectName: "settingsBackupDir"
                width: parent.width
                text: pane.t("Backup directory: ", "备份目录：") + pane.dialog.backupDirText
                color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily
                wrapMode: Text.WrapAnywhere; maximumLineCount: 2; elide: Text.ElideRight
            }
            Row {
                spacing: 8
                DialogButton { theme: pane.theme; iconName: "folder"; text: pane.t("Select Directory", "选择目录"); onClicked: pane.dialog.pickBackupDir() }
                DialogButton { theme: pane.theme; text: pane.t("Restore Default", "恢复默认"); onClicked: pane.dialog.restoreDefaultBackupDir() }
            }
        }
        Row {
            width: parent.width
            spacing: 12
            SettingsNumber {
                width: (parent.width - 12) / 2
                theme: pane.theme
                label: pane.t("Retention days", "保留天数")
                initialText: String(pane.s.backupKeepDays)
                onEdited: text => pane.dialog.setIntText("backupKeepDays", text, 1)
            }
            SettingsNumber {
                width: (parent.width - 12) / 2
                theme: pane.theme
                label: pane.t("Max backup count (0=unlimited)", "最大备份份数（0=不限制）")
                initialText: String(pane.s.backupMaxCount)
                onEdited: text => pane.dialog.setIntText("backupMaxCount", text, 0)
            }
        }
        Text {
            width: parent.width
            text: pane.t("Compression level (0=fast/large, 9=slow/small)", "压缩等级（0=快而体积大，9=慢而体积小）") + ": " + pane.s.backupZipLevel
            color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
        }
        Slider {
            width: parent.width
            from: 0; to: 9; stepSize: 1; snapMode: Slider.SnapAlways
            value: pane.s.backupZipLevel
            onMoved: pane.dialog.set("backupZipLevel", Math.round(value))
        }
    }
    SettingsCard {
        id: libraryCard
        objectName: "settingsMaterialLibrary"
        readonly property MaterialBackupPaneState backup: pane.dialog.materialBackup
        readonly property bool running: backup.exporting || backup.importing
        theme: pane.theme
        title: pane.t("Material Library", "素材库")
        Text {
            width: parent.width
            text: pane.t("Shared across vaults · lives on this machine. The vault password does not protect it, so export a backup before reinstalling the OS or switching machines.",
                         "跨库共享 · 本机数据。库密码不保护它，因此换机或重装系统前请导出备份。")
            color: pane.theme.onSurfaceVariant; font.pixelSize: 13; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
        }
        Rectangle {
            width: parent.width
            height: warning.implicitHeight + 20
            radius: 10
            color: pane.theme.alpha(pane.theme.error, 0.08)
            border.width: 1
            border.color: pane.theme.alpha(pane.theme.error, 0.3)
            MaterialIcon { id: warnIcon; x: 10; y: 10; name: "info_outline"; size: 18; color: pane.theme.error }
            Text {
                id: warning
                x: 36; y: 10
                width: parent.width - 46
                text: pane.t("The exported zip contains plain PNG bytes. Keep it somewhere you trust and don't share it with strangers.",
                             "导出的 zip 是明文 PNG。请放在你信任的存储位置，不要共享给陌生人。")
                color: pane.theme.error; font.pixelSize: 13; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
            }
        }
        Row {
            width: parent.width
            spacing: 12
            topPadding: 4
            DialogButton {
                objectName: "materialLibraryExport"
                width: (parent.width - 12) / 2
                theme: pane.theme
                kind: "outlined"
                iconName: "upload"
                busy: libraryCard.backup.exporting
                enabled: !libraryCard.running
                text: pane.t("Export backup", "导出备份")
                onClicked: libraryCard.backup.exportBackup()
            }
            DialogButton {
                objectName: "materialLibraryImport"
                width: (parent.width - 12) / 2
                theme: pane.theme
                kind: "outlined"
                iconName: "download"
                busy: libraryCard.backup.importing
                enabled: !libraryCard.running
                text: pane.t("Import backup", "导入备份")
                onClicked: libraryCard.backup.importBackup()
            }
        }
        Rectangle {
            objectName: "materialLibraryMessage"
            visible: libraryCard.backup.message.length > 0
            width: parent.width
            height: visible ? messageText.implicitHeight + 20 : 0
            radius: 10
            readonly property color tint: libraryCard.backup.messageOk ? pane.theme.primary : pane.theme.error
            color: pane.theme.alpha(tint, 0.1)
            MaterialIcon { x: 10; y: 10; name: libraryCard.backup.messageOk ? "check_circle" : "error_outline"; size: 18; color: parent.tint }
            Text {
                id: messageText
                objectName: "materialLibraryMessageText"
                x: 36; y: 10
                width: parent.width - 46
                text: libraryCard.backup.message
                color: pane.theme.onSurface; font.pixelSize: 13; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
            }
        }
    }
}
