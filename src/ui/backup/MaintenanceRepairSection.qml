import QtQuick
import Tessik

// Diagnostics and repair: the five repairs of the open vault and the
// restore of a backup file.
Column {
    id: section
    objectName: "maintenanceRepair"
    required property MaintenanceCenterState dialog
    required property var view
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return view.t(en, zh) }
    spacing: 4
    component Heading: Text { topPadding: 10; color: section.theme.onSurfaceVariant; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
    Text { text: section.t("Diagnostics & Repair", "诊断与修复"); color: section.theme.onSurface; font.pixelSize: 18; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
    Heading { text: section.t("Diagnostics & Repair", "诊断与修复") }
    MaintenanceActionTile {
        objectName: "maintenanceRepairIndex"
        theme: section.theme; iconName: "build"
        title: section.t("Rebuild Index", "重建索引")
        subtitle: section.t("Delete and rebuild search index, backlinks, and tag index", "删除并重新构建搜索索引、反向链接和标签索引")
        onActivated: section.dialog.repairIndex()
    }
    MaintenanceActionTile {
        objectName: "maintenanceRecoverRegistry"
        theme: section.theme; iconName: "restore_page"
        title: section.t("Recover Note Registry", "恢复笔记注册表")
        subtitle: section.t("Restore note index from backup snapshot if notes are missing from the list", "从备份快照恢复笔记索引，适用于笔记列表意外为空的情况")
        onActivated: section.dialog.recoverRegistry()
    }
    MaintenanceActionTile {
        objectName: "maintenanceScanNotes"
        theme: section.theme; iconName: "fact_check"
        title: section.t("Check Note Integrity", "检查笔记完整性")
        subtitle: section.t("Scan all note files and check data format integrity", "扫描所有笔记文件，检查数据格式是否正确")
        onActivated: section.dialog.scanNotes()
    }
    MaintenanceActionTile {
        objectName: "maintenanceRebuildSync"
        theme: section.theme; iconName: "sync_problem"
        title: section.t("Rebuild Sync State", "重建同步状态")
        subtitle: section.t("If sync appears stuck or out-of-sync, rebuild local sync state to re-align with the cloud.", "如果同步看起来卡住或不一致，可重建本地同步状态让 sync 重新对齐云端。")
        onActivated: section.dialog.rebuildSyncState()
    }
    MaintenanceActionTile {
        objectName: "maintenanceCheckUnopenable"
        theme: section.theme; iconName: "gpp_maybe"
        title: section.t("Check Unopenable Entries", "检查无法打开的条目")
        subtitle: section.t("Scan this vault for note entries that can't be opened or decrypted (usually left behind by a sync glitch), and optionally remove them", "扫描本库中无法打开或解密的笔记条目（通常是同步异常残留），可选择清理")
        onActivated: section.dialog.checkUnopenableEntries()
    }
    Heading { topPadding: 18; text: section.t("Restore Backup", "恢复备份") }
    DialogButton {
        objectName: "maintenanceSelectBackup"
        theme: section.theme; kind: "outlined"; iconName: "restore"
        text: section.t("Select Backup File", "选择备份文件")
        onClicked: section.dialog.restoreBackup()
    }
}
