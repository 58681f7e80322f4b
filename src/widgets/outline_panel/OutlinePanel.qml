import QtQuick
import Tessik

// The side panel of the open note: outline, info and backlinks tabs. The
// controller holds what the tabs show; this file only draws it.
Rectangle {
    id: panel
    objectName: "outlinePanel"
    property OutlinePanelController controller: null
    property string fontFamily: Qt.application.font.family
    // Texts of the interface language; labels that follow the note come from the controller.
    property var t: function(en, zh) { return en }
    readonly property color ink: controller ? controller.textColor : "black"
    readonly property color accent: controller ? controller.accent : "#5B7553"
    readonly property color divider: controller ? controller.divider : "#14000000"
    readonly property string tab: controller ? controller.tab : "outline"
    color: controller ? controller.paper : "white"
    width: 280

    Rectangle { anchors.left: parent.left; anchors.top: parent.top; anchors.bottom: parent.bottom; width: 1; color: panel.divider }

    component TabButton: Item {
        id: tb
        property string name
        property string icon
        property string label
        property int badge: 0
        readonly property bool selected: panel.tab === name
        objectName: "sideTab_" + name
        height: 44
        Row {
            anchors.centerIn: parent
            spacing: 6
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: tb.icon; size: 16; color: tb.selected ? panel.accent : panel.ink; opacity: tb.selected ? 1 : 0.5 }
            Text {
                visible: tb.label.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: tb.label
                font.pixelSize: 13; font.bold: tb.selected; font.family: panel.fontFamily
                color: tb.selected ? panel.accent : panel.ink
                opacity: tb.selected ? 1 : 0.5
            }
            Rectangle {
                objectName: "sideTabBadge_" + tb.name
                visible: tb.badge > 0
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(18, badgeText.implicitWidth + 8); height: 16; radius: 8
                color: tb.selected ? Qt.rgba(panel.accent.r, panel.accent.g, panel.accent.b, 0.18) : Qt.rgba(panel.ink.r, panel.ink.g, panel.ink.b, 0.08)
                Text { id: badgeText; anchors.centerIn: parent; text: tb.badge; font.pixelSize: 10; font.family: panel.fontFamily; color: tb.selected ? panel.accent : panel.ink }
            }
        }
        Rectangle { visible: tb.selected; anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter; width: parent.width - 16; height: 2; color: panel.accent }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: if (panel.controller) panel.controller.setTab(tb.name) }
    }

    Item {
        id: tabBar
        anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
        height: 44
        readonly property real tabWidth: (width - 40) / 3
        Row {
            TabButton { width: tabBar.tabWidth; name: "outline"; icon: "format_list_bulleted"; label: panel.t("Outline", "大纲") }
            TabButton { width: tabBar.tabWidth; name: "info"; icon: "info"; label: panel.t("Info", "属性") }
            TabButton { width: tabBar.tabWidth; name: "backlinks"; icon: "link"; badge: panel.controller ? panel.controller.inDegree : 0 }
        }
        Item {
            objectName: "sidePanelClose"
            width: 36; height: 36
            anchors.right: parent.right; anchors.rightMargin: 4; anchors.verticalCenter: parent.verticalCenter
            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 18; color: panel.ink; opacity: closeHover.hovered ? 0.8 : 0.45 }
            HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: if (panel.controller) panel.controller.close() }
            ToolTipText { x: parent.width - width; shown: closeHover.hovered; text: panel.t("Close Sidebar", "关闭侧边栏") }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: panel.divider }
    }

    // Each tab's list keeps its own place while another tab shows.
    component KeptFlickable: Flickable {
        id: kf
        property string tabName
        visible: panel.tab === tabName
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: if (panel.controller && visible && !restoring) panel.controller.setScrollY(tabName, contentY)
        property bool restoring: false
        function restore() {
            if (!panel.controller) return
            restoring = true
            contentY = Math.max(0, Math.min(panel.controller.scrollY(tabName), Math.max(0, contentHeight - height)))
            restoring = false
        }
        onVisibleChanged: if (visible) restore()
        onContentHeightChanged: if (visible) restore()
    }

    Item {
        id: content
        anchors.left: parent.left; anchors.right: parent.right; anchors.top: tabBar.bottom; anchors.bottom: parent.bottom

        // ---- Outline -----------------------------------------------------------
        Column {
            anchors.centerIn: parent
            visible: panel.tab === "outline" && panel.controller !== null && !panel.controller.hasHeadings
            spacing: 8
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "short_text"; size: 32; color: panel.ink; opacity: 0.25 }
            Text { objectName: "outlineEmpty"; text: panel.t("No Headings", "暂无标题"); font.pixelSize: 13; font.family: panel.fontFamily; color: panel.ink; opacity: 0.45 }
        }
        Item {
            id: outlineHead
            visible: panel.tab === "outline" && panel.controller !== null && panel.controller.hasHeadings
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
            height: visible ? 32 : 0
            Item {
                objectName: "collapseAllButton"
                width: 28; height: 28
                anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                MaterialIcon { anchors.centerIn: parent; name: panel.controller && panel.controller.anyCollapsed ? "unfold_more" : "unfold_less"; size: 18; color: panel.ink; opacity: caHover.hovered ? 0.8 : 0.5 }
                HoverHandler { id: caHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: panel.controller.collapseOrExpandAll() }
                ToolTipText { x: parent.width - width; shown: caHover.hovered; text: panel.controller ? panel.controller.collapseLabel : "" }
            }
        }
        KeptFlickable {
            id: outlineList
            objectName: "outlineList"
            tabName: "outline"
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: outlineHead.bottom; anchors.bottom: parent.bottom
            contentHeight: outlineColumn.height
            Column {
                id: outlineColumn
                width: outlineList.width
                Repeater {
                    model: panel.controller ? panel.controller.rows : []
                    delegate: Item {
                        objectName: "outlineRow" + index
                        width: outlineColumn.width
                        height: 30
                        Rectangle { anchors.fill: parent; color: panel.accent; opacity: modelData.active ? 0.08 : (rowHover.hovered ? 0.04 : 0) }
                        Rectangle { visible: modelData.active; width: 3; height: parent.height; color: panel.accent }
                        Item {
                            id: toggleBox
                            objectName: "outlineToggle" + index
                            x: modelData.indent
                            width: 20; height: parent.height
                            MaterialIcon {
                                visible: modelData.hasChildren
                                anchors.centerIn: parent
                                name: modelData.collapsed ? "chevron_right" : "expand_more"
                                size: 16; color: panel.ink; opacity: 0.55
                            }
                            TapHandler { enabled: modelData.hasChildren; onTapped: panel.controller.toggleCollapsed(modelData.offset) }
                        }
                        Text {
                            anchors.left: toggleBox.right; anchors.right: parent.right; anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.text
                            elide: Text.ElideRight; maximumLineCount: 1
                            font.pixelSize: 13; font.weight: modelData.weight; font.family: panel.fontFamily
                            color: modelData.active ? panel.accent : panel.ink
                            opacity: modelData.opacity
                        }
                        HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler {
                            onTapped: function(point) {
                                if (point.position.x >= toggleBox.x && point.position.x < toggleBox.x + toggleBox.width && modelData.hasChildren) return
                                panel.controller.jumpTo(modelData.offset)
                            }
                        }
                    }
                }
            }
        }

        // ---- Info ------------------------------------------------------------------
        KeptFlickable {
            id: infoList
            objectName: "infoList"
            tabName: "info"
            anchors.fill: parent
            contentHeight: infoColumn.height + 24
            readonly property var info: panel.controller ? panel.controller.info : ({})
            component SectionTitle: Text { font.pixelSize: 13; font.bold: true; font.family: panel.fontFamily; color: panel.accent; topPadding: 8 }
            component Divider: Rectangle { width: infoColumn.width; height: 1; color: panel.divider }
            component InfoRow: Column {
                id: ir
                property string label
                property string icon
                property string value
                property bool mono: false
                property bool bold: false
                spacing: 3
                Row {
                    spacing: 5
                    MaterialIcon { visible: ir.icon.length > 0; name: ir.icon; size: 13; color: panel.ink; opacity: 0.45; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: ir.label; font.pixelSize: 11; font.family: panel.fontFamily; color: panel.ink; opacity: 0.5 }
                }
                TextEdit {
                    width: ir.width
                    text: ir.value
                    readOnly: true; selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.pixelSize: 12; font.bold: ir.bold
                    font.family: ir.mono ? "monospace" : panel.fontFamily
                    color: panel.ink
                }
            }
            component ActionChip: Rectangle {
                id: chip
                property string label
                property string icon
                property bool active
                property color activeColor
                signal tapped()
                height: 28; radius: 14
                width: chipRow.implicitWidth + 20
                color: active ? Qt.rgba(activeColor.r, activeColor.g, activeColor.b, 0.12) : "transparent"
                border.width: 1
                border.color: active ? activeColor : Qt.rgba(panel.ink.r, panel.ink.g, panel.ink.b, 0.15)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 5
                    MaterialIcon { name: chip.icon; size: 14; color: chip.active ? chip.activeColor : panel.ink; opacity: chip.active ? 1 : 0.5; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: chip.label; font.pixelSize: 12; font.family: panel.fontFamily; color: chip.active ? chip.activeColor : panel.ink; opacity: chip.active ? 1 : 0.6 }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: chip.tapped() }
            }
            Column {
                id: infoColumn
                x: 16; y: 8
                width: infoList.width - 32
                spacing: 10
                SectionTitle { text: panel.t("Quick Actions", "快速操作") }
                Row {
                    spacing: 8
                    ActionChip { objectName: "pinChip"; label: infoList.info.pinLabel || ""; icon: "push_pin"; active: !!infoList.info.pinned; activeColor: "#FB8C00"; onTapped: panel.controller.togglePinned() }
                    ActionChip { objectName: "hideChip"; label: infoList.info.hideLabel || ""; icon: infoList.info.hidden ? "visibility_off" : "visibility"; active: !!infoList.info.hidden; activeColor: "#9E9E9E"; onTapped: panel.controller.toggleHidden() }
                }
                Divider {}
                InfoRow { objectName: "infoTitle"; width: infoColumn.width; label: panel.t("Title", "标题"); value: infoList.info.title || ""; bold: true }
                Column {
                    spacing: 3
                    Text { text: panel.t("Type", "类型"); font.pixelSize: 11; font.family: panel.fontFamily; color: panel.ink; opacity: 0.5 }
                    Row {
                        spacing: 5
                        MaterialIcon { name: infoList.info.kindIcon || "description"; size: 14; color: panel.ink; opacity: 0.7; anchors.verticalCenter: parent.verticalCenter }
                        Text { objectName: "infoKind"; text: infoList.info.kind || ""; font.pixelSize: 12; font.family: panel.fontFamily; color: panel.ink }
                    }
                }
                Column {
                    visible: (infoList.info.tags || []).length > 0
                    spacing: 3
                    width: infoColumn.width
                    Text { text: panel.t("Tags", "标签"); font.pixelSize: 11; font.family: panel.fontFamily; color: panel.ink; opacity: 0.5 }
                    Flow {
                        width: parent.width
                        spacing: 4
                        Repeater {
                            model: infoList.info.tags || []
                            delegate: Rectangle {
                                height: 20; radius: 10; width: tagText.implicitWidth + 14
                                color: Qt.rgba(panel.ink.r, panel.ink.g, panel.ink.b, 0.07)
                                Text { id: tagText; anchors.centerIn: parent; text: modelData; font.pixelSize: 11; font.family: panel.fontFamily; color: panel.ink }
                            }
                        }
                    }
                }
                Divider {}
                SectionTitle { text: panel.t("Statistics", "统计") }
                Row {
                    width: infoColumn.width
                    InfoRow { objectName: "infoSize"; width: infoColumn.width / 2; label: panel.t("Size", "大小"); icon: "data_usage"; value: infoList.info.size || "-"; mono: true }
                    InfoRow { objectName: "infoWordCount"; width: infoColumn.width / 2; label: panel.t("Word Count (Est)", "字数 (Est)"); icon: "short_text"; value: infoList.info.wordCount || "0"; mono: true }
                }
                InfoRow { objectName: "infoPath"; width: infoColumn.width; label: panel.t("Physical Path", "物理路径"); icon: "folder_open"; value: infoList.info.path || ""; mono: true }
                Divider {}
                SectionTitle { text: panel.t("Time Information", "时间信息") }
                InfoRow { visible: !!infoList.info.hasCreated; width: infoColumn.width; label: panel.t("Created At", "创建时间"); icon: "calendar_today"; value: infoList.info.createdAt || "-" }
                InfoRow { width: infoColumn.width; label: panel.t("Last Modified", "上次修改"); icon: "update"; value: infoList.info.lastModified || "-" }
                InfoRow { objectName: "infoSystemCreated"; visible: !infoList.info.hasCreated; width: infoColumn.width; label: panel.t("System Created", "系统创建"); icon: "schedule"; value: infoList.info.systemCreated || "-" }
                InfoRow { objectName: "infoFinalModified"; width: infoColumn.width; label: panel.t("Final Modified", "最后修改"); icon: "history"; value: infoList.info.finalModified || "-" }
                Divider {}
                SectionTitle { text: panel.t("Security Status", "安全状态") }
                Rectangle {
                    width: infoColumn.width
                    height: secColumn.height + 16
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(panel.ink.r, panel.ink.g, panel.ink.b, 0.12)
                    Column {
                        id: secColumn
                        x: 10; y: 8
                        width: parent.width - 20
                        spacing: 8
                        Item {
                            width: parent.width; height: 20
                            Row {
                                spacing: 6
                                MaterialIcon { name: "lock"; size: 15; color: "#43A047"; anchors.verticalCenter: parent.verticalCenter }
                                Text { text: panel.t("Storage Encrypted", "存储加密"); font.pixelSize: 12; font.family: panel.fontFamily; color: panel.ink; anchors.verticalCenter: parent.verticalCenter }
                            }
                            Text { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: "ON"; font.pixelSize: 11; font.bold: true; color: "#43A047" }
                        }
                        Item {
                            width: parent.width; height: 24
                            Row {
                                spacing: 6
                                anchors.verticalCenter: parent.verticalCenter
                                MaterialIcon { name: infoList.info.hasNp ? "lock" : "lock_open"; size: 15; color: infoList.info.hasNp ? "#FB8C00" : panel.ink; opacity: infoList.info.hasNp ? 1 : 0.4; anchors.verticalCenter: parent.verticalCenter }
                                Text { text: panel.t("Note Lock", "独立密码"); font.pixelSize: 12; font.family: panel.fontFamily; color: panel.ink; anchors.verticalCenter: parent.verticalCenter }
                            }
                            // A switch that shows the state; changing it is the header's job.
                            Rectangle {
                                objectName: "noteLockSwitch"
                                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                                width: 34; height: 18; radius: 9
                                color: infoList.info.hasNp ? "#FB8C00" : Qt.rgba(panel.ink.r, panel.ink.g, panel.ink.b, 0.2)
                                Rectangle { width: 14; height: 14; radius: 7; y: 2; x: infoList.info.hasNp ? parent.width - 16 : 2; color: "white" }
                                TapHandler { onTapped: panel.controller.noteLockSwitchTapped() }
                            }
                        }
                    }
                }
                Column {
                    id: tech
                    visible: !!infoList.info.enc
                    width: infoColumn.width
                    spacing: 6
                    property bool open: false
                    Item {
                        objectName: "techParams"
                        width: parent.width; height: 22
                        Row {
                            spacing: 4
                            MaterialIcon { name: tech.open ? "expand_more" : "chevron_right"; size: 16; color: panel.ink; opacity: 0.5; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: panel.t("Technical Parameters", "技术参数"); font.pixelSize: 12; font.family: panel.fontFamily; color: panel.ink; opacity: 0.7; anchors.verticalCenter: parent.verticalCenter }
                        }
                        TapHandler { onTapped: tech.open = !tech.open }
                    }
                    InfoRow { visible: tech.open && (infoList.info.alg || "").length > 0; width: parent.width; label: "ALG"; value: infoList.info.alg || ""; mono: true }
                    InfoRow { visible: tech.open && (infoList.info.salt || "").length > 0; width: parent.width; label: "SALT"; value: infoList.info.salt || ""; mono: true }
                }
            }
        }

        // ---- Backlinks ---------------------------------------------------------------
        Column {
            anchors.centerIn: parent
            visible: panel.tab === "backlinks" && panel.controller !== null && panel.controller.backlinkRows.length === 0
            spacing: 6
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "link_off"; size: 32; color: panel.ink; opacity: 0.25 }
            Text { objectName: "sideBacklinksEmpty"; anchors.horizontalCenter: parent.horizontalCenter; text: panel.t("No Backlinks", "暂无反向链接"); font.pixelSize: 13; font.family: panel.fontFamily; color: panel.ink; opacity: 0.55 }
            Text { width: 220; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: panel.t("References from other notes will appear here", "其他笔记引用此页时会显示在这里"); font.pixelSize: 11; font.family: panel.fontFamily; color: panel.ink; opacity: 0.4 }
        }
        Item {
            id: backHead
            visible: panel.tab === "backlinks" && panel.controller !== null && panel.controller.backlinkRows.length > 0
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
            height: visible ? 36 : 0
            Row {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                MaterialIcon { name: "link"; size: 15; color: panel.accent; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "sideBacklinksHeader"; text: panel.controller ? panel.controller.backlinkHeader : ""; font.pixelSize: 12; font.family: panel.fontFamily; color: panel.ink; opacity: 0.7 }
            }
        }
        KeptFlickable {
            id: backList
            objectName: "backlinksList"
            tabName: "backlinks"
            visible: panel.tab === "backlinks" && backHead.visible
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: backHead.bottom; anchors.bottom: parent.bottom
            contentHeight: backColumn.height
            Column {
                id: backColumn
                width: backList.width
                Repeater {
                    model: panel.controller ? panel.controller.backlinkRows : []
                    delegate: Item {
                        objectName: "sideBacklink" + index
                        width: backColumn.width; height: 34
                        Rectangle { anchors.fill: parent; color: panel.ink; opacity: blHover.hovered && modelData.found ? 0.05 : 0 }
                        Rectangle { x: 18; anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: panel.accent }
                        Text {
                            x: 32; anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 32 - 32
                            text: modelData.title; elide: Text.ElideRight; maximumLineCount: 1
                            font.pixelSize: 13; font.family: panel.fontFamily; color: panel.ink
                        }
                        MaterialIcon { visible: modelData.found; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; name: "arrow_forward"; size: 14; color: panel.ink; opacity: 0.4 }
                        HoverHandler { id: blHover; cursorShape: modelData.found ? Qt.PointingHandCursor : Qt.ArrowCursor }
                        TapHandler { onTapped: panel.controller.openBacklink(index) }
                    }
                }
            }
        }
    }
}
