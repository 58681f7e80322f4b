import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The tag center's sidebar: title, the choice of view, statistics, recently
// used tags and the tools.
Rectangle {
    id: side
    objectName: "tagCenterSidebar"
    property TagCenterPage page
    readonly property DialogTheme theme: page.theme
    function t(en, zh) { return page.chinese ? zh : en }
    // How wide the sidebar must be for its title and every row to show whole.
    readonly property real naturalWidth: Math.ceil(Math.max(16 + 28 + titleMeasure.advanceWidth + 16, modesNeed,
                                                            newTagRow.needs, mergeRow.needs, importRow.needs,
                                                            analyticsRow.needs, batchAiRow.visible ? batchAiRow.needs : 0,
                                                            binRow.needs))
    property real modesNeed: 0
    function measureModes() {
        let most = 0
        for (let i = 0; i < sideTop.children.length; ++i) {
            if (sideTop.children[i].needs !== undefined) most = Math.max(most, sideTop.children[i].needs)
        }
        modesNeed = most
    }
    TextMetrics {
        id: titleMeasure
        text: titleText.text
        font: titleText.font
    }
    color: theme.dark ? theme.alpha(theme.surfaceContainerHigh, 0.8) : theme.alpha(theme.surfaceContainerHighest, 0.5)
    radius: 0
    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: side.theme.alpha(side.theme.outlineVariant, 0.4) }
    component SectionTitle: Text {
        leftPadding: 16
        topPadding: 14
        bottomPadding: 6
        font.pixelSize: 10
        font.letterSpacing: 0.8
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        color: side.theme.outline
    }
    Column {
        id: sideTop
        width: parent.width - 1
        Row {
            height: Math.max(52, titleText.height + 16)
            x: 16
            spacing: 8
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "label"; size: 20; color: side.theme.primary }
            Text {
                id: titleText
                objectName: "tagCenterTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: sideTop.width - 60
                // Where the dialog leaves the sidebar too little room, the
                // title takes a second line rather than being cut.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: side.t("Tag Management Center", "标签管理中心")
                color: side.theme.onSurface
                font.pixelSize: 15; font.weight: Font.DemiBold
            }
        }
        SectionTitle { text: side.t("View", "视图") }
        Repeater {
            model: side.page.viewModes
            Rectangle {
                id: modeRow
                required property var modelData
                readonly property bool current: side.page.viewMode === modelData.mode
                objectName: "tagCenterMode_" + modelData.mode
                readonly property real needs: 8 + 38 + modeMeasure.advanceWidth + 36 + 8 + 1
                onNeedsChanged: side.measureModes()
                Component.onCompleted: side.measureModes()
                TextMetrics { id: modeMeasure; text: modeRow.modelData.label; font.pixelSize: 13; font.weight: Font.DemiBold }
                x: 8
                width: sideTop.width - 16
                height: 36
                radius: 8
                color: current ? side.theme.primaryContainer : (modeHover.hovered ? side.theme.alpha(side.theme.onSurface, 0.05) : "transparent")
                MaterialIcon {
                    x: 10; anchors.verticalCenter: parent.verticalCenter
                    name: modeRow.modelData.icon; size: 18
                    color: modeRow.current ? side.theme.onPrimaryContainer : side.theme.onSurfaceVariant
                }
                Text {
                    x: 38; anchors.verticalCenter: parent.verticalCenter
                    text: modeRow.modelData.label
                    font.pixelSize: 13
                    font.weight: modeRow.current ? Font.DemiBold : Font.Normal
                    color: modeRow.current ? side.theme.onPrimaryContainer : side.theme.onSurface
                }
                MaterialIcon {
                    visible: modeRow.current
                    anchors.right: parent.right; anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"; size: 16; color: side.theme.onPrimaryContainer
                }
                HoverHandler { id: modeHover }
                TapHandler { onTapped: side.page.setViewMode(modeRow.modelData.mode) }
            }
        }
        SectionTitle { text: side.t("Statistics", "统计") }
        Repeater {
            model: [
                { key: "tags", label: side.t("tags", "个标签"), value: side.page.totalTagCount, tone: side.theme.primary,
                  icon: "label" },
                { key: "orphans", label: side.t("orphan", "个孤立"), value: side.page.orphanTagCount,
                  tone: side.page.orphanTagCount > 0 ? side.theme.error : side.theme.outline,
                  icon: "link_off" }
            ]
            Item {
                required property var modelData
                width: sideTop.width
                height: 28
                MaterialIcon { x: 16; anchors.verticalCenter: parent.verticalCenter; name: parent.modelData.icon; size: 16; color: parent.modelData.tone }
                Text {
                    x: 40; anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData.label
                    font.pixelSize: 13; color: side.theme.onSurfaceVariant
                }
                Text {
                    objectName: "tagCenterStat_" + parent.modelData.key
                    anchors.right: parent.right; anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData.value
                    font.pixelSize: 13; font.weight: Font.DemiBold
                    color: parent.modelData.tone
                }
            }
        }
        SectionTitle { text: side.t("Recently Used", "最近使用") }
    }
    Flickable {
        id: recent
        objectName: "tagCenterRecent"
        y: sideTop.height
        width: parent.width - 1
        height: tools.y - y
        clip: true
        contentHeight: recentFlow.height
        Flow {
            id: recentFlow
            x: 16
            width: parent.width - 32
            spacing: 6
            Repeater {
                model: side.page.recentTags
                QVTagChip {
                    required property var modelData
                    label: modelData.name
                    tagStyle: modelData.style
                    dense: true
                    dark: side.theme.dark
                }
            }
            Text {
                visible: side.page.recentTags.length === 0
                text: side.t("No recently used tags", "暂无最近使用的标签")
                font.pixelSize: 12; font.italic: true
                color: side.theme.outline
            }
        }
    }
    Column {
        id: tools
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: parent.width - 1
        Rectangle { width: parent.width; height: 1; color: side.theme.alpha(side.theme.outlineVariant, 0.4) }
        SectionTitle { text: side.t("Tools", "工具") }
        Rectangle {
            id: newTagRow
            objectName: "tagCenterNewTag"
            readonly property real needs: 8 + 38 + newTagLabel.implicitWidth + 12 + 8 + 1
            x: 8
            width: parent.width - 16
            height: 36
            radius: 8
            color: newHover.hovered ? side.theme.alpha(side.theme.onSurface, 0.05) : "transparent"
            MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: "add"; size: 18; color: side.theme.primary }
            Text {
                id: newTagLabel
                x: 38; anchors.verticalCenter: parent.verticalCenter
                text: side.t("New Tag", "新建标签")
                font.pixelSize: 13; color: side.theme.onSurface
            }
            HoverHandler { id: newHover }
            TapHandler { onTapped: side.page.askCreate() }
        }
        ToolRow { theme: side.theme; id: mergeRow; objectName: "tagCenterMergeTags"; icon: "merge_type"; label: side.t("Merge Tags", "合并标签"); onActivated: side.page.openMergeWizard() }
        ToolRow { theme: side.theme; id: importRow; objectName: "tagCenterImportExport"; icon: "import_export"; label: side.t("Import/Export", "导入/导出"); onActivated: side.page.openImportExport() }
        ToolRow { theme: side.theme; id: analyticsRow; objectName: "tagCenterAnalytics"; icon: "analytics"; label: side.t("Tag Analytics", "标签分析"); onActivated: side.page.openAnalytics() }
        ToolRow { theme: side.theme; id: batchAiRow; objectName: "tagCenterBatchAi"; visible: side.page.hasNotes; icon: "auto_awesome"; label: side.t("AI Tag Recommendations", "AI 标签推荐"); onActivated: side.page.openBatchAiTags() }
        ToolRow { theme: side.theme; id: binRow; objectName: "tagCenterRecycleBin"; icon: "delete_outline"; label: side.t("Recycle Bin", "回收站"); onActivated: side.page.openRecycleBin() }
    }

    // One tool of the section: icon and label, the whole row tappable.
    component ToolRow: Rectangle {
        id: toolRow
        required property string icon
        required property string label
        required property DialogTheme theme
        signal activated()
        // What the row needs to show its label whole.
        readonly property real needs: 8 + 38 + toolLabel.implicitWidth + 12 + 8 + 1
        x: 8
        width: parent ? parent.width - 16 : 0
        height: 36
        radius: 8
        color: toolHover.hovered ? Qt.rgba(toolRow.theme.onSurface.r, toolRow.theme.onSurface.g, toolRow.theme.onSurface.b, 0.05) : "transparent"
        MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: toolRow.icon; size: 18; color: toolRow.theme.primary }
        Text {
            id: toolLabel
            x: 38; anchors.verticalCenter: parent.verticalCenter
            text: toolRow.label
            font.pixelSize: 13; color: toolRow.theme.onSurface
        }
        HoverHandler { id: toolHover }
        TapHandler { onTapped: toolRow.activated() }
    }
}
