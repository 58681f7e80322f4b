import QtQuick
import Tessik

// Tag insights, then recent, frequent and suggested tags; a chip expands
// its tag into the filter with a preview of its newest notes.
Flickable {
    id: view
    objectName: "tagUsageView"
    property NotesApp app
    property HomeLayout layout
    readonly property TagUsageViewModel model: layout ? layout.tagViews.tagUsage : null
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    contentWidth: width
    contentHeight: body.implicitHeight + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        objectName: "tagUsageEmpty"
        anchors.centerIn: parent
        visible: view.model && view.model.empty
        spacing: 8
        LayoutIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; name: "insights"; color: view.tint(view.app.colors.onSurface, 0.25) }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.t("No usage records", "暂无使用记录")
            font.family: view.app.fontFamily; font.pixelSize: 14
            color: view.tint(view.app.colors.onSurface, 0.7)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.t("Usage will be recorded when you use tags", "使用标签后会自动记录")
            font.family: view.app.fontFamily; font.pixelSize: 12
            color: view.tint(view.app.colors.onSurface, 0.5)
        }
    }

    component Header: Item {
        id: header
        property bool expanded
        property string icon
        property string title
        property int count
        property bool dot
        signal toggled()
        width: parent ? parent.width : 0
        height: 30
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            LayoutIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16
                name: "chevron-right"
                rotation: header.expanded ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: 150 } }
                color: view.tint(view.app.colors.onSurface, 0.55)
            }
            LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: header.icon; color: view.app.colors.primary }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: header.title
                font.family: view.app.fontFamily; font.pixelSize: 13; font.weight: Font.DemiBold
                color: view.app.colors.onSurface
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: countText.implicitWidth + 10; height: 16; radius: 8
                color: view.tint(view.app.colors.primary, 0.12)
                Text { id: countText; anchors.centerIn: parent; text: header.count; font.pixelSize: 10; color: view.app.colors.primary }
            }
        }
        Rectangle {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: header.dot
            width: 6; height: 6; radius: 3
            color: view.app.colors.primary
        }
        TapHandler { onTapped: header.toggled() }
    }

    Column {
        id: body
        x: 12
        y: 8
        width: view.width - 24
        visible: view.model && !view.model.empty
        spacing: 6

        Column {
            width: body.width
            visible: view.model && view.model.insights.length > 0
            spacing: 4
            Header {
                objectName: "usageInsightsHeader"
                expanded: view.model && view.model.insightsExpanded
                icon: "lightbulb"
                title: view.t("Tag Insights", "标签洞察")
                count: view.model ? view.model.insights.length : 0
                onToggled: view.model.toggleInsights()
            }
            Repeater {
                model: view.model && view.model.insightsExpanded ? view.model.insights : []
                delegate: Rectangle {
                    required property var modelData
                    readonly property color tone: modelData.type === 0 ? view.app.colors.error
                                                 : modelData.type === 1 ? view.app.colors.outline : view.app.colors.tertiary
                    x: 24
                    width: body.width - 24
                    height: insightText.implicitHeight + 14
                    radius: 8
                    color: view.tint(tone, 0.08)
                    Row {
                        x: 8; y: 7
                        spacing: 6
                        LayoutIcon { width: 14; height: 14; name: parent.parent.modelData.type === 0 ? "label_off" : parent.parent.modelData.type === 1 ? "bedtime" : "compare_arrows"; color: parent.parent.tone }
                        Text {
                            id: insightText
                            width: body.width - 24 - 36
                            text: parent.parent.modelData.text
                            wrapMode: Text.Wrap
                            lineHeight: 1.4
                            font.family: view.app.fontFamily; font.pixelSize: 12
                            color: view.app.colors.onSurface
                        }
                    }
                }
            }
        }

        Repeater {
            model: view.model ? view.model.sections : []
            delegate: Column {
                id: section
                required property var modelData
                objectName: "usageSection_" + modelData.type
                width: body.width
                spacing: 6
                Header {
                    objectName: "usageSectionHeader_" + section.modelData.type
                    expanded: section.modelData.expanded
                    icon: section.modelData.icon
                    title: section.modelData.title
                    count: section.modelData.tagCount
                    dot: section.modelData.anySelected
                    onToggled: view.model.toggleSection(section.modelData.type)
                }
                Flow {
                    visible: section.modelData.expanded
                    x: 24
                    width: parent.width - 24
                    spacing: 6
                    Repeater {
                        model: section.modelData.expanded ? section.modelData.chips : []
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            objectName: "usageChip_" + section.modelData.type + "_" + modelData.tag
                            height: 26
                            width: chipRow.implicitWidth + 16
                            radius: 13
                            color: modelData.highlighted ? view.tint(modelData.color, 0.2) : view.tint(view.app.colors.onSurface, 0.06)
                            border.width: modelData.highlighted ? 1 : 0
                            border.color: view.tint(modelData.color, 0.5)
                            Behavior on color { ColorAnimation { duration: 140 } }
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 4
                                LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 13; height: 13; name: chip.modelData.highlighted ? "label" : "label_outline"; color: chip.modelData.highlighted ? chip.modelData.color : view.tint(view.app.colors.onSurface, 0.5) }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData.tag
                                    font.family: view.app.fontFamily; font.pixelSize: 12
                                    font.weight: chip.modelData.highlighted ? Font.DemiBold : Font.Medium
                                    color: chip.modelData.highlighted ? chip.modelData.color : view.app.colors.onSurface
                                }
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: chip.modelData.bar >= 0
                                    width: 24; height: 3; radius: 1.5
                                    color: view.tint(view.app.colors.onSurface, 0.12)
                                    Rectangle { width: parent.width * Math.max(0, chip.modelData.bar); height: 3; radius: 1.5; color: chip.modelData.color }
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: text.length > 0
                                    text: chip.modelData.suffix
                                    font.pixelSize: 11
                                    color: view.tint(view.app.colors.onSurface, 0.5)
                                }
                                LayoutIcon { anchors.verticalCenter: parent.verticalCenter; visible: chip.modelData.expanded; width: 12; height: 12; name: "arrow-down"; color: chip.modelData.color }
                            }
                            TapHandler { onTapped: view.model.tapChip(chip.modelData.tag) }
                        }
                    }
                }
                Rectangle {
                    objectName: "usagePreview_" + section.modelData.type
                    visible: section.modelData.expanded && section.modelData.preview.rows !== undefined
                    x: 28
                    width: parent.width - 28
                    height: visible ? previewColumn.implicitHeight + 8 : 0
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: view.tint(view.app.colors.onSurface, 0.1)
                    Column {
                        id: previewColumn
                        x: 4; y: 4
                        width: parent.width - 8
                        Repeater {
                            model: section.modelData.preview.rows || []
                            delegate: Item {
                                required property var modelData
                                required property int index
                                objectName: "usagePreviewRow_" + section.modelData.type + "_" + index
                                width: previewColumn.width
                                height: 30
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    x: 4
                                    spacing: 6
                                    LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "description"; color: view.tint(view.app.colors.onSurface, 0.5) }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: previewColumn.width - 70
                                        text: parent.parent.modelData.title
                                        elide: Text.ElideRight
                                        font.family: view.app.fontFamily; font.pixelSize: 12
                                        color: view.app.colors.onSurface
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: parent.parent.modelData.time
                                        font.pixelSize: 11
                                        color: view.tint(view.app.colors.onSurface, 0.5)
                                    }
                                }
                                TapHandler { onTapped: view.model.openNote(parent.modelData.file) }
                            }
                        }
                        Text {
                            visible: text.length > 0
                            x: 8
                            height: 24
                            verticalAlignment: Text.AlignVCenter
                            text: section.modelData.preview.more || ""
                            font.pixelSize: 11
                            color: view.app.colors.primary
                        }
                    }
                }
            }
        }
        TagFilterResults {
            width: body.width
            app: view.app
            layout: view.layout
        }
    }
}
