import QtQuick
import Tessik

// Tag chips in collapsible sections by domain or by colour; a tap asks the
// page to add or remove the tag from its filter.
Flickable {
    id: view
    objectName: "tagFacetView"
    property NotesApp app
    property HomeLayout layout
    readonly property TagFacetViewModel model: layout ? layout.tagViews.tagFacets : null
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    contentWidth: width
    contentHeight: body.implicitHeight + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: emptyState
        objectName: "tagFacetEmpty"
        anchors.centerIn: parent
        visible: view.model && view.model.empty
        spacing: 8
        LayoutIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; name: "category"; color: view.tint(view.app.colors.onSurface, 0.25) }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.t("No tag categories", "暂无标签分类")
            font.family: view.app.fontFamily; font.pixelSize: 14
            color: view.tint(view.app.colors.onSurface, 0.7)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.t("Tap the button above to classify tags", "点击上方按钮智能分类标签")
            font.family: view.app.fontFamily; font.pixelSize: 12
            color: view.tint(view.app.colors.onSurface, 0.5)
        }
    }

    Column {
        id: body
        x: 12
        y: 8
        width: view.width - 24
        visible: view.model && !view.model.empty
        spacing: 6
        Rectangle {
            id: classify
            objectName: "tagFacetClassify"
            readonly property bool busy: view.model !== null && view.model.classifying
            width: body.width
            height: 36
            radius: 10
            color: view.tint(view.app.colors.primary, classifyHover.hovered && !busy ? 0.16 : 0.1)
            border.width: 1
            border.color: view.tint(view.app.colors.primary, 0.25)
            Row {
                anchors.centerIn: parent
                spacing: 8
                BusyIndicatorRing {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: classify.busy
                    width: 16; height: 16
                }
                LayoutIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !classify.busy
                    width: 16; height: 16
                    name: view.model && view.model.hasDomains ? "refresh" : "auto_awesome"
                    color: view.app.colors.primary
                }
                Text {
                    objectName: "tagFacetClassifyLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: classify.busy ? view.t("Classifying...", "分类中...")
                          : view.model && view.model.hasDomains ? view.t("Reclassify", "重新分类")
                          : view.t("Smart Classify", "智能分类")
                    font.family: view.app.fontFamily; font.pixelSize: 13; font.weight: Font.Medium
                    color: view.app.colors.primary
                }
            }
            HoverHandler { id: classifyHover; cursorShape: classify.busy ? Qt.ArrowCursor : Qt.PointingHandCursor }
            TapHandler { enabled: !classify.busy; onTapped: view.model.classify(view) }
        }
        Repeater {
            model: view.model ? view.model.groups : []
            delegate: Column {
                id: group
                required property var modelData
                objectName: "facetGroup_" + modelData.key
                width: body.width
                spacing: 6
                Item {
                    objectName: "facetGroupHeader_" + group.modelData.key
                    width: parent.width
                    height: 30
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        LayoutIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16; height: 16
                            name: "chevron-right"
                            rotation: group.modelData.expanded ? 90 : 0
                            Behavior on rotation { NumberAnimation { duration: 150 } }
                            color: view.tint(view.app.colors.onSurface, 0.55)
                        }
                        LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: group.modelData.icon; color: group.modelData.accent }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: group.modelData.label
                            font.family: view.app.fontFamily; font.pixelSize: 13; font.weight: Font.Bold
                            color: view.app.colors.onSurface
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: pillText.implicitWidth + 10; height: 16; radius: 8
                            color: view.tint(group.modelData.accent, 0.14)
                            Text { id: pillText; anchors.centerIn: parent; text: group.modelData.tagCount; font.pixelSize: 10; color: group.modelData.accent }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: group.modelData.countSum > 0
                            text: group.modelData.countSum
                            font.pixelSize: 11
                            color: view.tint(view.app.colors.onSurface, 0.45)
                        }
                        Rectangle {
                            objectName: "facetGroupDot_" + group.modelData.key
                            anchors.verticalCenter: parent.verticalCenter
                            visible: group.modelData.anySelected
                            width: 6; height: 6; radius: 3
                            color: view.app.colors.primary
                        }
                    }
                    TapHandler { onTapped: view.model.toggleGroup(group.modelData.key) }
                }
                Flow {
                    visible: group.modelData.expanded
                    x: 22
                    width: parent.width - 22
                    spacing: 6
                    Repeater {
                        model: group.modelData.expanded ? group.modelData.chips : []
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            objectName: "facetChip_" + modelData.tag
                            height: 26
                            width: chipRow.implicitWidth + 16
                            radius: 13
                            color: modelData.selected ? view.tint(modelData.color, 0.16) : view.tint(view.app.colors.onSurface, 0.06)
                            border.width: modelData.selected ? 1 : 0
                            border.color: modelData.color
                            Behavior on color { ColorAnimation { duration: 140 } }
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 4
                                LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 13; height: 13; name: chip.modelData.selected ? "label" : "label_outline"; color: chip.modelData.selected ? chip.modelData.color : view.tint(view.app.colors.onSurface, 0.5) }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData.tag + (chip.modelData.count > 0 ? "  " + chip.modelData.count : "")
                                    font.family: view.app.fontFamily; font.pixelSize: 12
                                    color: chip.modelData.selected ? chip.modelData.color : view.app.colors.onSurface
                                }
                            }
                            TapHandler { onTapped: view.model.tapChip(chip.modelData.tag) }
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
