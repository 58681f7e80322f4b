import QtQuick
import Tessik

// Data: backups and the whole-vault package.
Column {
    id: section
    objectName: "maintenanceData"
    required property MaintenanceCenterState dialog
    required property var view
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return view.t(en, zh) }
    spacing: 4
    component Heading: Text { topPadding: 10; color: section.theme.onSurfaceVariant; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
    Text { text: section.t("Data", "数据"); color: section.theme.onSurface; font.pixelSize: 18; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
    Heading { text: section.t("Backup", "备份") }
    MaintenanceActionTile {
        objectName: "maintenanceBackupNow"
        theme: section.theme; iconName: "save"; trailing: "play_arrow"
        title: section.t("Backup Now", "立即备份"); subtitle: section.t("Create instant backup", "创建即时备份")
        onActivated: section.dialog.backupNow()
    }
    MaintenanceActionTile {
        objectName: "maintenanceOpenBackups"
        theme: section.theme; iconName: "folder_open"; trailing: "open_in_new"
        title: section.t("Open Backup Directory", "打开备份目录"); subtitle: section.t("View all backups", "查看所有备份")
        onActivated: section.dialog.openBackupFolder()
    }
    Heading { text: section.t("Vault Migration", "笔记库迁移"); topPadding: 18 }
    MaintenanceActionTile {
        objectName: "maintenanceExportPackage"
        theme: section.theme; iconName: "archive"; trailing: "play_arrow"
        title: section.t("Vault Package (.nbk)", "笔记库包 (.nbk)"); subtitle: section.t("Full vault backup for migration", "完整笔记库备份用于迁移")
        onActivated: section.dialog.exportVaultPackage()
    }
    MaintenanceActionTile {
        objectName: "maintenanceImportPackage"
        theme: section.theme; iconName: "unarchive"
        title: section.t("Vault Package (.nbk)", "笔记库包 (.nbk)"); subtitle: section.t("Full vault import and switch", "完整导入笔记库并切换")
        onActivated: section.dialog.importVaultPackage()
    }
    MaintenanceActionTile {
        objectName: "maintenanceImportNotesPackage"
        visible: section.dialog.canImportNotesPackage
        theme: section.theme; iconName: "note_add"
        title: section.t("Notes Package (.qvn)", "笔记包 (.qvn)"); subtitle: section.t("Append selected notes to current vault", "将选中笔记追加到当前库")
        onActivated: section.dialog.importNotesPackage()
    }
    Heading { text: section.t("Cleanup", "清理"); topPadding: 18; visible: section.dialog.canCleanAttachments }
    MaintenanceActionTile {
        objectName: "maintenanceCleanAttachments"
        visible: section.dialog.canCleanAttachments
        theme: section.theme; iconName: "cleaning_services"
        title: section.t("Clean Attachments", "清理附件"); subtitle: section.t("Remove orphaned resources", "移除未引用的资源")
        onActivated: section.dialog.cleanAttachments()
    }
}
