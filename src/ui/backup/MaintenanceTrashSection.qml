import QtQuick
import Tessik

// The trash: the trashed notes in index order, each with preview, restore
// and delete for ever.
Column {
    id: section
    objectName: "maintenanceTrash"
    required property MaintenanceCenterState dialog
    required property var view
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return view.t(en, zh) }
    spacing: 6
    component RowButton: Rectangle {
        id: rb
        property string iconName: ""
        property string tip: ""
        property color ink: section.theme.onSurfaceVariant
        signal activated()
        width: 34; height: 34; radius: 17
        color: rbHover.hovered ? section.theme.alpha(section.theme.onSurface, 0.08) : "transparent"
        MaterialIcon { anchors.centerIn: parent; name: rb.iconName; size: 19; color: rb.ink }
        HoverHandler { id: rbHover }
        TapHandler { onTapped: rb.activated() }
        ToolTipText { shown: rbHover.hovered; text: rb.tip }
    }
    Item {
        width: parent.width
        height: 40
        Text { anchors.verticalCenter: parent.verticalCenter; text: section.t("Trash", "回收站"); color: section.theme.onSurface; font.pixelSize: 18; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            DialogButton {
                objectName: "maintenanceEmptyTrash"
                visible: section.dialog.trashRows.length > 0
                theme: section.theme; iconName: "delete_forever"; accent: "#E53935"; minHeight: 34
                text: section.t("Empty Trash", "清空回收站")
                onClicked: section.dialog.emptyTrash()
            }
            RowButton {
                objectName: "maintenanceRefreshTrash"
                iconName: "refresh"; tip: section.t("Refresh List", "刷新列表")
                onActivated: section.dialog.refreshTrash()
            }
        }
    }
    BusyRing {
        visible: section.dialog.trashLoading
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Column {
        objectName: "maintenanceTrashEmpty"
        visible: !section.dialog.trashLoading && section.dialog.trashRows.length === 0
        width: parent.width
        topPadding: 30
        spacing: 8
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "delete_outline"; size: 56; color: section.theme.alpha(section.theme.onSurfaceVariant, 0.35) }
        Text { objectName: "maintenanceTrashEmptyText"; anchors.horizontalCenter: parent.horizontalCenter; text: section.t("Trash is empty", "回收站为空"); color: section.theme.onSurfaceVariant; font.pixelSize: 14; font.family: section.theme.fontFamily }
    }
    Repeater {
        model: section.dialog.trashLoading ? [] : section.dialog.trashRows
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "maintenanceTrashRow_" + index
            width: section.width
            height: 58
            Rectangle { visible: row.index > 0; width: parent.width; height: 1; color: section.theme.outlineVariant }
            Column {
                x: 6
                width: parent.width - buttons.width - 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text { objectName: "maintenanceTrashTitle_" + row.index; width: parent.width; text: row.modelData.title; color: section.theme.onSurface; font.pixelSize: 14; font.family: section.theme.fontFamily; elide: Text.ElideRight }
                Text { objectName: "maintenanceTrashSubtitle_" + row.index; width: parent.width; text: row.modelData.subtitle; color: section.theme.onSurfaceVariant; font.pixelSize: 12; font.family: section.theme.fontFamily; elide: Text.ElideRight }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                RowButton { objectName: "maintenanceTrashPreview_" + row.index; iconName: "visibility"; tip: section.t("Preview", "预览"); onActivated: section.dialog.previewTrashItem(row.modelData.id) }
                RowButton { objectName: "maintenanceTrashRestore_" + row.index; iconName: "restore"; tip: section.t("Restore", "恢复"); onActivated: section.dialog.restoreTrashItem(row.modelData.id) }
                RowButton { objectName: "maintenanceTrashDelete_" + row.index; iconName: "delete_forever"; ink: "#E53935"; tip: section.t("Delete", "删除"); onActivated: section.dialog.deleteTrashItem(row.modelData.id) }
            }
        }
    }
}
