import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Developer tools: the storage format, the data migration with its report,
// and the end of developer mode.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var mig: dialog.migration
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12

    component Chip: Rectangle {
        property color tint
        property int count
        property string label
        height: 26
        width: chipText.implicitWidth + 20
        radius: 13
        color: pane.theme.alpha(tint, 0.10)
        border.width: 1
        border.color: pane.theme.alpha(tint, 0.30)
        Text { id: chipText; anchors.centerIn: parent; text: "<b>" + parent.count + "</b> " + parent.label; textFormat: Text.StyledText; color: parent.tint; font.pixelSize: 12; font.family: pane.theme.fontFamily }
    }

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
        Column {
            objectName: "settingsMigration"
            width: parent.width
            spacing: 6
            Text { text: pane.t("Data Migration", "数据迁移"); color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily }
            Text { width: parent.width; text: pane.t("Migrate notes from legacy format to new Primary JSON format", "将笔记从旧格式迁移到新的 Primary JSON 格式"); color: pane.theme.onSurfaceVariant; font.pixelSize: 12; wrapMode: Text.Wrap; font.family: pane.theme.fontFamily }
            Text {
                objectName: "settingsMigrationDone"
                visible: pane.mig.statusLoaded && pane.mig.complete
                text: pane.t("All notes have been migrated", "所有笔记已迁移完成")
                color: pane.theme.primary; font.pixelSize: 13; font.family: pane.theme.fontFamily
            }
            Column {
                visible: pane.mig.statusLoaded && !pane.mig.complete
                width: parent.width
                spacing: 6
                Text { text: pane.t("Migration Status", "迁移状态"); color: pane.theme.onSurface; font.pixelSize: 13; font.family: pane.theme.fontFamily }
                Flow {
                    width: parent.width
                    spacing: 6
                    Chip { tint: pane.theme.primary; count: pane.mig.migrated; label: pane.t("Migrated", "已迁移") }
                    Chip { tint: pane.theme.secondary; count: pane.mig.pending; label: pane.t("Pending", "待迁移") }
                    Chip { visible: pane.mig.unlocked > 0; tint: "#2E7D32"; count: pane.mig.unlocked; label: pane.t("Unlocked", "已解锁") }
                    Chip { visible: pane.mig.requiresNp > 0; tint: pane.theme.error; count: pane.mig.requiresNp; label: pane.t("Requires NP", "已锁定") }
                }
                ProgressBar { width: parent.width; from: 0; to: 100; value: pane.mig.percent }
            }
            Column {
                visible: pane.mig.running
                width: parent.width
                spacing: 4
                Text { text: pane.t("Migration in progress...", "迁移进行中…"); color: pane.theme.onSurface; font.pixelSize: 13 }
                Text { text: pane.t("Progress: ", "进度：") + pane.mig.current + "/" + pane.mig.total; color: pane.theme.onSurfaceVariant; font.pixelSize: 12 }
                Text { width: parent.width; text: pane.mig.currentTitle; elide: Text.ElideRight; color: pane.theme.onSurfaceVariant; font.pixelSize: 12 }
                ProgressBar { width: parent.width; indeterminate: pane.mig.total === 0; from: 0; to: Math.max(1, pane.mig.total); value: pane.mig.current }
            }
            Flow {
                width: parent.width
                spacing: 8
                DialogButton { objectName: "settingsMigrationDryRun"; visible: pane.mig.statusLoaded && !pane.mig.complete; enabled: !pane.mig.running; theme: pane.theme; kind: "outlined"; iconName: "visibility"; text: pane.t("Dry Run (No Write)", "预检（不写入）"); onClicked: pane.mig.run(true) }
                DialogButton { objectName: "settingsMigrationRun"; visible: pane.mig.statusLoaded && !pane.mig.complete; enabled: !pane.mig.running; theme: pane.theme; kind: "filled"; iconName: "play_arrow"; text: pane.t("Execute Migration", "执行迁移"); onClicked: pane.mig.run(false) }
                DialogButton { objectName: "settingsMigrationReport"; enabled: !pane.mig.running; theme: pane.theme; kind: "text"; iconName: "article"; text: pane.t("View Report", "查看报告"); onClicked: pane.mig.showReport() }
            }
        }
        Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
        DialogButton { objectName: "settingsDisableDevMode"; theme: pane.theme; kind: "outlined"; iconName: "developer_mode"; text: pane.t("Disable Developer Mode", "关闭开发者模式"); onClicked: pane.dialog.disableDeveloperMode() }
    }

    // The latest report, over the settings center.
    Popup {
        id: reportPopup
        objectName: "settingsMigrationReportDialog"
        parent: pane.Window.contentItem
        visible: Object.keys(pane.mig.report).length > 0
        anchors.centerIn: parent
        width: Math.min(600, (parent ? parent.width : 600) - 32)
        height: Math.min(500, (parent ? parent.height : 500) - 32)
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: pane.mig.closeReport()
        padding: 16
        background: Rectangle { radius: 14; color: pane.theme.surface; border.width: 1; border.color: pane.theme.alpha(pane.theme.onSurface, 0.12) }
        contentItem: Column {
            spacing: 8
            Item {
                width: parent.width
                height: 28
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    MaterialIcon { name: "article"; size: 20; color: pane.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: pane.t("View Report", "查看报告"); color: pane.theme.onSurface; font.pixelSize: 16; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
                    Rectangle {
                        visible: !!pane.mig.report.dryRun
                        anchors.verticalCenter: parent.verticalCenter
                        width: dryText.implicitWidth + 12; height: 20; radius: 10
                        color: pane.theme.alpha(pane.theme.secondary, 0.15)
                        Text { id: dryText; anchors.centerIn: parent; text: "DRY RUN"; color: pane.theme.secondary; font.pixelSize: 10; font.bold: true }
                    }
                }
                MaterialIcon {
                    objectName: "settingsMigrationReportX"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "close"; size: 20; color: pane.theme.onSurfaceVariant
                    TapHandler { onTapped: reportPopup.close() }
                }
            }
            Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
            Text { text: (pane.mig.report.started || "") + (pane.mig.report.completed ? "    " + pane.mig.report.completed : ""); color: pane.theme.onSurfaceVariant; font.pixelSize: 12 }
            Flow {
                width: parent.width
                spacing: 6
                Chip { tint: pane.theme.outline; count: pane.mig.report.total || 0; label: pane.t("Total", "总计") }
                Chip { tint: "#2E7D32"; count: pane.mig.report.success || 0; label: pane.t("Success", "成功") }
                Chip { tint: pane.theme.error; count: pane.mig.report.failed || 0; label: pane.t("Failed", "失败") }
                Chip { tint: pane.theme.secondary; count: pane.mig.report.skipped || 0; label: pane.t("Skipped", "已跳过") }
            }
            ListView {
                width: parent.width
                height: reportPopup.availableHeight - y - closeRow.height - 8
                clip: true
                model: pane.mig.report.rows || []
                delegate: Row {
                    required property var modelData
                    width: ListView.view.width
                    height: 40
                    spacing: 8
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: modelData.state === "failed" ? "error" : modelData.state === "skipped" ? "skip_next" : "check_circle"
                        size: 18
                        color: modelData.state === "failed" ? pane.theme.error : modelData.state === "skipped" ? pane.theme.outline : "#2E7D32"
                    }
                    Column {
                        width: parent.width - 30
                        anchors.verticalCenter: parent.verticalCenter
                        Text { width: parent.width; text: modelData.title; elide: Text.ElideRight; color: pane.theme.onSurface; font.pixelSize: 13 }
                        Text { visible: modelData.detail.length > 0; width: parent.width; text: modelData.detail; elide: Text.ElideRight; color: modelData.error ? pane.theme.error : pane.theme.onSurfaceVariant; font.pixelSize: 11 }
                    }
                }
            }
            Item {
                id: closeRow
                width: parent.width
                height: 40
                DialogButton { objectName: "settingsMigrationReportClose"; anchors.right: parent.right; theme: pane.theme; text: pane.t("Close", "关闭"); onClicked: reportPopup.close() }
            }
        }
    }
}
