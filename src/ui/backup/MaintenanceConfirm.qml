import QtQuick
import Tessik

// The center's confirmations: permanent delete, empty trash, the restore
// with its risk acknowledgement, and the reminder sync notice.
Rectangle {
    id: box
    objectName: "maintenanceConfirm"
    required property MaintenanceCenterState dialog
    required property var view
    readonly property DialogTheme theme: dialog.theme
    readonly property string kind: dialog.confirmKind
    // The repair questions carry their texts from the state.
    readonly property bool repair: dialog.confirmTitle.length > 0
    function t(en, zh) { return view.t(en, zh) }
    height: column.implicitHeight + 40
    radius: 14
    color: theme.surface
    border.color: theme.outlineVariant
    // Takes the tap itself: a passive grab let it through to the shade and the rows beneath.
    TapHandler { gesturePolicy: TapHandler.WithinBounds }
    Column {
        id: column
        x: 20; y: 20
        width: parent.width - 40
        spacing: 14
        Row {
            spacing: 8
            MaterialIcon { visible: box.kind === "reminders"; name: "security"; size: 22; color: box.theme.error }
            MaterialIcon { visible: box.kind === "repairIndex" || box.kind === "recoverRegistry"; name: "build"; size: 22; color: box.theme.primary }
            Text {
                objectName: "maintenanceConfirmTitle"
                text: box.repair ? box.dialog.confirmTitle
                    : box.kind === "delete" ? box.t("Permanent Delete", "彻底删除")
                    : box.kind === "empty" ? box.t("Empty Trash", "清空回收站")
                    : box.kind === "restore" ? box.t("Confirm Restore", "确认恢复备份")
                    : box.t("Security Notice", "安全提示")
                color: box.theme.onSurface; font.pixelSize: 17; font.weight: Font.DemiBold; font.family: box.theme.fontFamily
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            color: box.kind === "restore" ? box.theme.error : box.theme.onSurfaceVariant
            font.pixelSize: 14; font.family: box.theme.fontFamily
            text: box.repair ? box.dialog.confirmMessage
                : box.kind === "delete" ? box.t("This action cannot be undone, confirm permanent deletion?", "该操作不可恢复，确定要永久删除吗？")
                : box.kind === "empty" ? box.t("Permanently delete all items in trash? This action cannot be undone.", "永久删除回收站中的所有项目？此操作无法撤销。")
                : box.kind === "restore" ? box.t("This will replace ALL content in the current vault with the backup.\nCurrent data will be overwritten and cannot be undone.", "此操作将用备份文件替换当前库中的所有内容。\n当前数据将被覆盖且无法撤销。")
                : box.t("When enabled, reminder data (including titles, times, and descriptions) will be synced to other devices via the cloud.\n\n• Reminder data is encrypted with the same AES-256-GCM as your notes\n• Only encrypted data is stored on the server — your provider cannot read it\n• Notification delivery records always stay local to this device\n\nPlease confirm that you trust your current sync service.",
                        "开启后，提醒数据（包括标题、时间、描述）将通过云端同步到其他设备。\n\n• 提醒数据使用与笔记相同的 AES-256-GCM 加密\n• 云端存储的是密文，服务商无法读取内容\n• 通知投递记录始终仅保留在本地\n\n请确认您信任当前配置的同步服务。")
        }
        Rectangle {
            objectName: "maintenanceRestoreAck"
            visible: box.kind === "restore"
            width: parent.width; height: 36; radius: 8
            color: ackHover.hovered ? box.theme.alpha(box.theme.onSurface, 0.05) : "transparent"
            MaterialIcon { x: 4; anchors.verticalCenter: parent.verticalCenter; name: box.dialog.restoreAck ? "check_box" : "check_box_outline_blank"; size: 22; color: box.dialog.restoreAck ? box.theme.error : box.theme.onSurfaceVariant }
            Text { x: 34; width: parent.width - 38; anchors.verticalCenter: parent.verticalCenter; text: box.t("I understand the risk, proceed with restore", "我了解风险，确认恢复"); color: box.theme.onSurface; font.pixelSize: 14; font.family: box.theme.fontFamily; wrapMode: Text.Wrap }
            HoverHandler { id: ackHover }
            TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: box.dialog.toggleRestoreAck() }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "maintenanceConfirmCancel"
                theme: box.theme
                text: box.t("Cancel", "取消")
                onClicked: box.dialog.answer(false)
            }
            DialogButton {
                objectName: "maintenanceConfirmYes"
                theme: box.theme
                kind: box.kind === "reminders" || box.kind === "restore" || box.kind === "quarantine" ? "filled" : "text"
                accent: box.kind === "reminders" || box.kind === "repairIndex" || box.kind === "recoverRegistry" ? box.theme.primary
                      : box.kind === "quarantine" ? "#FB8C00" : "#E53935"
                onAccent: "white"
                enabled: box.kind !== "restore" || box.dialog.restoreAck
                text: box.repair ? box.dialog.confirmYesLabel
                    : box.kind === "delete" ? box.t("Delete", "删除")
                    : box.kind === "empty" ? box.t("Empty Trash", "清空回收站")
                    : box.kind === "restore" ? box.t("Restore", "恢复")
                    : box.t("I understand, enable sync", "我了解，开启同步")
                onClicked: box.dialog.answer(true)
            }
        }
    }
}
