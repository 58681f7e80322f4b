import QtQuick
import Tessik

// Diagnostics and repair: so far the restore of a backup file.
Column {
    id: section
    objectName: "maintenanceRepair"
    required property MaintenanceCenterState dialog
    required property var view
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return view.t(en, zh) }
    spacing: 8
    Text { text: section.t("Diagnostics & Repair", "诊断与修复"); color: section.theme.onSurface; font.pixelSize: 18; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
    Text { topPadding: 10; text: section.t("Restore Backup", "恢复备份"); color: section.theme.onSurfaceVariant; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
    DialogButton {
        objectName: "maintenanceSelectBackup"
        theme: section.theme; kind: "outlined"; iconName: "restore"
        text: section.t("Select Backup File", "选择备份文件")
        onClicked: section.dialog.restoreBackup()
    }
}
