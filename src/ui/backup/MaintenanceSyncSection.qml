import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Sync: the status view of a configured account, or the WebDAV setup form.
Column {
    id: section
    objectName: "maintenanceSync"
    required property MaintenanceCenterState dialog
    required property var view
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return view.t(en, zh) }
    spacing: 10
    Text { text: section.t("Sync", "同步"); color: section.theme.onSurface; font.pixelSize: 18; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }

    // ---- Status view ----
    Column {
        visible: section.dialog.webdavConfigured
        width: parent.width
        spacing: 8
        Rectangle {
            id: statusCard
            objectName: "maintenanceSyncStatus"
            readonly property color ink: section.view.tone(section.dialog.syncStatusTone)
            property string text: section.dialog.syncStatusText
            width: parent.width
            height: statusColumn.implicitHeight + 24
            radius: 12
            color: Qt.rgba(ink.r, ink.g, ink.b, 0.10)
            border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.30)
            Column {
                id: statusColumn
                x: 12; y: 12
                width: parent.width - 24
                spacing: 6
                Row {
                    spacing: 8
                    MaterialIcon { name: section.dialog.syncStatusIcon; size: 20; color: statusCard.ink }
                    Text { objectName: "maintenanceSyncStatusText"; text: section.dialog.syncStatusText; color: statusCard.ink; font.pixelSize: 15; font.weight: Font.Bold; font.family: section.theme.fontFamily }
                    BusyRing { visible: section.dialog.syncing; width: 16; height: 16 }
                }
                Text { objectName: "maintenanceLastSync"; visible: text.length > 0; text: section.dialog.lastSyncText; color: section.theme.onSurfaceVariant; font.pixelSize: 12; font.family: section.theme.fontFamily }
                Row {
                    spacing: 8
                    DialogButton {
                        objectName: "maintenanceSyncNow"
                        theme: section.theme; kind: "outlined"; minHeight: 36
                        iconName: "sync"; busy: section.dialog.syncing
                        text: section.dialog.syncing ? section.t("Syncing…", "同步中…") : section.t("Sync Now", "立即同步")
                        onClicked: section.dialog.syncNow()
                    }
                    DialogButton {
                        objectName: "maintenanceViewConflicts"
                        visible: section.dialog.conflictCount > 0 && section.dialog.canViewConflicts
                        theme: section.theme; accent: "#FB8C00"; iconName: "warning_amber"; minHeight: 36
                        text: section.t("View Conflicts (", "查看冲突 (") + section.dialog.conflictCount + ")"
                        onClicked: section.dialog.viewConflicts()
                    }
                }
            }
        }
        SettingsSwitch {
            objectName: "maintenanceSyncEnabled"
            theme: section.theme
            title: section.t("Enable Sync for This Vault", "启用此库同步")
            subtitle: section.t("Allow this vault to sync with cloud", "允许此库与云端同步")
            on: section.dialog.localSyncEnabled
            onToggledTo: function(value) { section.dialog.setSyncEnabled(value) }
        }
        SettingsChoice {
            objectName: "maintenanceSyncInterval"
            width: parent.width
            theme: section.theme
            title: section.t("Sync Interval", "同步间隔")
            options: section.dialog.intervalLabels.map((label, index) => ({ value: index, label: label }))
            value: section.dialog.intervalIndex
            onChosen: value => section.dialog.chooseIntervalIndex(value)
        }
        SettingsSwitch {
            objectName: "maintenanceSyncReminders"
            theme: section.theme
            enabled: section.dialog.localSyncEnabled
            title: section.t("Sync Reminders", "同步提醒")
            subtitle: section.t("Sync reminder data to other devices (off by default)", "将提醒数据同步到其他设备（默认关闭）")
            on: section.dialog.localSyncReminders
            onToggledTo: function(value) { section.dialog.setSyncReminders(value) }
        }
        DialogButton {
            objectName: "maintenanceSyncFromCloud"
            visible: section.dialog.canSyncFromCloud
            width: parent.width
            theme: section.theme; kind: "outlined"; iconName: "cloud_download"
            text: section.t("Sync from Cloud", "从云端同步")
            onClicked: section.dialog.syncFromCloud()
        }
        Rectangle { width: parent.width; height: 1; color: section.theme.outlineVariant }
        Item {
            width: parent.width
            height: 48
            Column {
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                Text { text: section.t("Sync Account", "同步账号"); color: section.theme.onSurface; font.pixelSize: 14; font.family: section.theme.fontFamily }
                Text { objectName: "maintenanceSyncAccount"; text: section.dialog.accountLabel; color: section.theme.onSurfaceVariant; font.pixelSize: 12; font.family: section.theme.fontFamily }
            }
            DialogButton {
                objectName: "maintenanceManageAccount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                theme: section.theme
                text: section.t("Manage Sync Account", "管理同步账号")
                onClicked: section.dialog.openSyncSettings()
            }
        }
        Rectangle { width: parent.width; height: 1; color: section.theme.outlineVariant }
        // Activity log, collapsed at first.
        Item {
            id: logHeader
            property bool expanded: false
            objectName: "maintenanceActivityLog"
            width: parent.width
            height: 44
            MaterialIcon { x: 4; anchors.verticalCenter: parent.verticalCenter; name: "history"; size: 20; color: section.theme.onSurfaceVariant }
            Text { x: 34; anchors.verticalCenter: parent.verticalCenter; text: section.t("Activity Log", "同步日志"); color: section.theme.onSurface; font.pixelSize: 14; font.family: section.theme.fontFamily }
            TapHandler { onTapped: logHeader.expanded = !logHeader.expanded }
            Rectangle {
                objectName: "maintenanceCopyLogs"
                visible: section.dialog.activityRows.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 34; height: 34; radius: 17
                color: copyHover.hovered ? section.theme.alpha(section.theme.onSurface, 0.08) : "transparent"
                MaterialIcon { anchors.centerIn: parent; name: "content_copy"; size: 18; color: section.theme.onSurfaceVariant }
                HoverHandler { id: copyHover }
                TapHandler { onTapped: section.dialog.copyLogs() }
                ToolTipText { shown: copyHover.hovered; text: section.t("Copy all logs", "复制全部日志") }
            }
            MaterialIcon {
                visible: section.dialog.activityRows.length === 0
                anchors.right: parent.right; anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                name: logHeader.expanded ? "expand_less" : "expand_more"; size: 20; color: section.theme.onSurfaceVariant
            }
        }
        Text {
            visible: logHeader.expanded && section.dialog.activityRows.length === 0
            x: 34
            text: section.t("No sync activity yet", "暂无同步记录")
            color: section.theme.onSurfaceVariant; font.pixelSize: 13; font.family: section.theme.fontFamily
        }
        ListView {
            objectName: "maintenanceActivityList"
            visible: logHeader.expanded && section.dialog.activityRows.length > 0
            width: parent.width
            // As tall as its rows up to 400, so a short log leaves no blank
            // band for the section to scroll into.
            height: visible ? Math.min(contentHeight, 400) : 0
            clip: true
            model: section.dialog.activityRows
            delegate: Row {
                id: entry
                required property var modelData
                required property int index
                objectName: "maintenanceActivity_" + index
                property string text: modelData.message
                width: ListView.view.width
                spacing: 8
                topPadding: 4; bottomPadding: 4
                MaterialIcon { name: entry.modelData.icon; size: 16; color: section.view.tone(entry.modelData.tone) }
                Text { width: 74; text: entry.modelData.time; color: section.theme.onSurfaceVariant; font.pixelSize: 11; font.family: section.theme.fontFamily }
                // Two whole lines at most: a fixed 34 px cut the second line's
                // foot off. The frame cuts, not the text's own height, which
                // the text laid out again on each change (a binding loop).
                Item {
                    width: entry.width - 110
                    height: message.lineCount > 2 ? Math.ceil(message.implicitHeight * 2 / message.lineCount) : message.implicitHeight
                    clip: true
                    TextEdit {
                        id: message
                        width: parent.width
                        readOnly: true; selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: entry.modelData.message
                        color: section.theme.onSurface; font.pixelSize: 12; font.family: section.theme.fontFamily
                    }
                }
            }
        }
    }

    // ---- Setup view ----
    Column {
        visible: !section.dialog.webdavConfigured
        width: parent.width
        spacing: 10
        Row {
            spacing: 10
            MaterialIcon { name: "cloud"; size: 28; color: section.theme.primary }
            Column {
                Text { text: section.t("Set Up Cloud Sync", "配置云同步"); color: section.theme.onSurface; font.pixelSize: 15; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
                Text { text: section.t("Sync your notes across devices using WebDAV", "通过 WebDAV 在设备间同步笔记"); color: section.theme.onSurfaceVariant; font.pixelSize: 12; font.family: section.theme.fontFamily }
            }
        }
        DialogField {
            objectName: "maintenanceWebdavUrl"
            theme: section.theme
            label: "URL"
            prefixIcon: "link"
            hint: "https://dav.example.com/remote.php/dav/files/user"
            text: section.dialog.webdavUrl
            onEdited: section.dialog.webdavUrl = text
            errorText: ""
        }
        Text {
            objectName: "maintenanceUrlWarning"
            visible: text.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: section.dialog.urlWarning
            color: "#FB8C00"; font.pixelSize: 12; font.family: section.theme.fontFamily
        }
        DialogField {
            objectName: "maintenanceWebdavUser"
            theme: section.theme
            label: section.t("Username", "用户名")
            prefixIcon: "person"
            text: section.dialog.webdavUser
            onEdited: section.dialog.webdavUser = text
        }
        DialogField {
            objectName: "maintenanceWebdavPassword"
            theme: section.theme
            label: section.t("Password", "密码")
            prefixIcon: "key"
            masked: section.dialog.obscurePassword
            maskToggle: true
            text: section.dialog.webdavPassword
            onEdited: section.dialog.webdavPassword = text
            onMaskToggled: section.dialog.toggleObscurePassword()
            onAccepted: section.dialog.testAndConnect()
        }
        Row {
            spacing: 6
            MaterialIcon { name: "lock_outline"; size: 14; color: section.theme.onSurfaceVariant }
            Text { text: section.t("Password stored securely in system keychain", "密码安全存储在系统密钥链中"); color: section.theme.onSurfaceVariant; font.pixelSize: 12; font.family: section.theme.fontFamily }
        }
        Text {
            objectName: "maintenanceConnectError"
            visible: text.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: section.dialog.connectError
            color: "#EF5350"; font.pixelSize: 13; font.family: section.theme.fontFamily
        }
        Column {
            visible: section.dialog.untrustedFingerprint.length > 0
            width: parent.width
            spacing: 6
            Text {
                objectName: "maintenanceCertFingerprint"
                width: parent.width
                wrapMode: Text.WrapAnywhere
                text: "SHA-256: " + section.dialog.untrustedFingerprint
                color: section.theme.onSurfaceVariant; font.pixelSize: 12; font.family: "monospace"
            }
            DialogButton {
                objectName: "maintenanceTrustCertificate"
                theme: section.theme; kind: "outlined"; iconName: "verified_user"
                text: section.t("Trust This Certificate", "信任此证书")
                onClicked: section.dialog.trustCertificate()
            }
        }
        DialogButton {
            objectName: "maintenanceTestConnect"
            width: parent.width
            theme: section.theme; kind: "filled"; iconName: "cloud_sync"
            busy: section.dialog.testingConnection
            enabled: !section.dialog.testingConnection
            text: section.dialog.testingConnection ? section.t("Testing connection…", "正在测试连接…") : section.t("Test & Connect", "测试并连接")
            onClicked: section.dialog.testAndConnect()
        }
        Item {
            width: parent.width
            height: 20
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: section.theme.outlineVariant }
            Rectangle { anchors.centerIn: parent; width: orText.implicitWidth + 16; height: 20; color: section.theme.surface }
            Text { id: orText; anchors.centerIn: parent; text: section.t("or", "或"); color: section.theme.onSurfaceVariant; font.pixelSize: 12; font.family: section.theme.fontFamily }
        }
        DialogButton {
            objectName: "maintenanceOpenSettings"
            anchors.horizontalCenter: parent.horizontalCenter
            theme: section.theme; iconName: "settings"
            text: section.t("Already configured? Open Settings", "已有配置？打开设置")
            onClicked: section.dialog.openSyncSettings()
        }
    }
}
