import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The list view: one row per tag, sortable by name or by included tags,
// with its own multi-selection and batch bar.
Item {
    id: pane
    objectName: "tagListView"
    property TagCenterPage page
    readonly property DialogTheme theme: page.theme
    function t(en, zh) { return page.chinese ? zh : en }
    Column {
        visible: !pane.page.hasTags
        anchors.centerIn: parent
        spacing: 16
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "list"; size: 64; color: pane.theme.alpha(pane.theme.outline, 0.5) }
        Text {
            objectName: "tagListEmpty"
            anchors.horizontalCenter: parent.horizontalCenter
            text: pane.page.emptyText
            font.pixelSize: 16; color: pane.theme.outline
        }
    }
    Item {
        visible: pane.page.hasTags
        anchors.fill: parent
        Rectangle {
            id: header
            width: parent.width
            height: 36
            color: pane.theme.alpha(pane.theme.surfaceContainerHighest, 0.3)
            Row {
                x: 12
                height: parent.height
                spacing: 0
                CheckBox {
                    id: allBox
                    objectName: "tagListSelectAll"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    checked: pane.page.listAllChecked
                    onClicked: pane.page.toggleListAll()
                }
                Repeater {
                    model: [
                        { key: "name", label: pane.t("Name", "名称"), sortable: true },
                        { key: "belongs", label: pane.t("Belongs to", "所属"), sortable: false },
                        { key: "children", label: pane.t("Includes", "包含"), sortable: true }
                    ]
                    Item {
                        id: column
                        required property var modelData
                        readonly property bool active: modelData.sortable && pane.page.listSort === modelData.key
                        objectName: "tagListHeader_" + modelData.key
                        width: modelData.key === "name" ? header.width - 12 - 36 - 88 - 64 - 72 - 12
                                                       : modelData.key === "belongs" ? 88 : 64
                        height: header.height
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                text: column.modelData.label
                                font.pixelSize: 11
                                font.weight: column.active ? Font.DemiBold : Font.Medium
                                color: column.active ? pane.theme.primary : pane.theme.onSurfaceVariant
                            }
                            MaterialIcon {
                                visible: column.active
                                anchors.verticalCenter: parent.verticalCenter
                                name: pane.page.listAscending ? "arrow_upward" : "arrow_downward"
                                size: 10; color: pane.theme.primary
                            }
                        }
                        TapHandler { enabled: column.modelData.sortable; onTapped: pane.page.sortListBy(column.modelData.key) }
                    }
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.outlineVariant, 0.3) }
        }
        ListView {
            id: list
            objectName: "tagListRows"
            y: header.height
            width: parent.width
            height: parent.height - header.height - (batchBar.visible ? batchBar.height : 0)
            clip: true
            model: pane.page.listRows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "tagListRow_" + modelData.tagId
                width: list.width
                height: 40
                color: modelData.current ? pane.theme.alpha(modelData.color, pane.theme.dark ? 0.15 : 0.08)
                                         : modelData.checked ? pane.theme.alpha(pane.theme.primaryContainer, 0.3) : "transparent"
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.outlineVariant, 0.2) }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton) {
                            // Hosted by the pane: a refresh builds the rows again while the menu is open.
                            const p = mapToGlobal(mouse.x, mouse.y)
                            pane.page.showTagMenu(row.modelData.tagId, pane, p)
                        } else {
                            pane.page.selectTag(row.modelData.tagId)
                        }
                    }
                }
                Row {
                    x: 12
                    height: parent.height
                    CheckBox {
                        objectName: "tagListCheck_" + row.modelData.tagId
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        checked: row.modelData.checked
                        onClicked: pane.page.toggleListRow(row.modelData.tagId)
                    }
                    Item {
                        width: row.width - 12 - 36 - 88 - 64 - 72 - 12
                        height: row.height
                        QVTagChip {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - 8)
                            label: row.modelData.name
                            tagStyle: row.modelData.style
                            dark: pane.theme.dark
                            tapEnabled: true
                            onTapped: pane.page.selectTag(row.modelData.tagId)
                        }
                    }
                    Text {
                        objectName: "tagListBelongs_" + row.modelData.tagId
                        width: 88
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.belongsTo
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: row.modelData.hasParent ? pane.theme.primary : pane.theme.outline
                        TapHandler { onTapped: pane.page.openMembership(row.modelData.tagId) }
                    }
                    Text {
                        width: 64
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.includes
                        font.pixelSize: 12
                        color: pane.theme.onSurface
                    }
                    Rectangle {
                        id: renameButton
                        objectName: "tagListRename_" + row.modelData.tagId
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28; height: 28; radius: 14
                        color: renameHover.hovered ? pane.theme.alpha(pane.theme.onSurface, 0.08) : "transparent"
                        MaterialIcon { anchors.centerIn: parent; name: "edit"; size: 16; color: pane.theme.onSurfaceVariant }
                        HoverHandler { id: renameHover }
                        TapHandler { onTapped: pane.page.askRename(row.modelData.tagId) }
                        ToolTipText { shown: renameHover.hovered; text: pane.t("Rename", "重命名") }
                    }
                    Rectangle {
                        objectName: "tagListStyle_" + row.modelData.tagId
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28; height: 28; radius: 14
                        color: styleHover.hovered ? pane.theme.alpha(pane.theme.onSurface, 0.08) : "transparent"
                        MaterialIcon { anchors.centerIn: parent; name: "palette"; size: 16; color: pane.theme.onSurfaceVariant }
                        HoverHandler { id: styleHover }
                        TapHandler { onTapped: pane.page.showStyleEditor(row.modelData.tagId) }
                        ToolTipText { shown: styleHover.hovered; text: pane.t("Edit Style", "修改样式") }
                    }
                }
            }
            footer: Item {
                width: list.width
                height: 40
                Row {
                    x: 48
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "add"; size: 18; color: pane.theme.primary }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pane.t("New Tag", "新建标签")
                        font.pixelSize: 13; font.weight: Font.Medium
                        color: pane.theme.primary
                    }
                }
                TapHandler { onTapped: pane.page.askCreate() }
                objectName: "tagListNewTag"
            }
        }
        Rectangle {
            id: batchBar
            objectName: "tagListBatchBar"
            visible: pane.page.listSelected.length > 0
            anchors.bottom: parent.bottom
            width: parent.width
            height: 52
            color: pane.theme.alpha(pane.theme.primaryContainer, 0.5)
            Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.primary, 0.3) }
            Text {
                objectName: "tagListBatchCount"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: pane.t(pane.page.listSelected.length + " selected", pane.page.listSelected.length + " 已选择")
                font.pixelSize: 13; font.weight: Font.DemiBold
                color: pane.theme.onPrimaryContainer
            }
            Row {
                anchors.right: parent.right; anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                DialogButton {
                    objectName: "tagListBatchBelongs"
                    theme: pane.theme; kind: "text"; iconName: "account_tree"
                    text: pane.page.compact ? "" : pane.t("Belongs to", "所属")
                    onClicked: pane.page.openBatchMembership()
                }
                DialogButton {
                    objectName: "tagListBatchDelete"
                    theme: pane.theme; kind: "text"; iconName: "delete"
                    accent: pane.theme.error
                    text: pane.page.compact ? "" : pane.t("Batch Delete", "批量删除")
                    onClicked: pane.page.askListBatchDelete()
                }
                DialogButton {
                    objectName: "tagListBatchCancel"
                    theme: pane.theme; kind: "text"
                    text: pane.t("Cancel", "取消")
                    onClicked: pane.page.clearListSelection()
                }
            }
        }
    }
}
