import QtQuick
import Tessik

// The filter view under its header: a bounded, scrolling panel with the
// active-filter summary and the filter cards.
Item {
    id: panel
    objectName: "filterPanel"
    property NotesApp app
    property HomeLayout layout
    // The height the explorer column can give the panel.
    property real availableHeight: 600
    readonly property ExplorerState explorer: layout ? layout.explorer : null
    readonly property int activeCount: explorer ? explorer.activeFilterDimensionCount : 0
    readonly property bool compact: width < 320
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    implicitHeight: Math.min(content.implicitHeight, layout ? layout.filterPanelMaxHeight(availableHeight) : 280)
    height: implicitHeight
    Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: content
            width: scroller.width - 8
            spacing: 0
            Item {
                objectName: "filterSummary"
                visible: panel.activeCount > 0
                width: parent.width
                height: visible ? 32 : 0
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    LayoutIcon { width: 16; height: 16; name: "filter"; color: panel.app.colors.primary; anchors.verticalCenter: parent.verticalCenter }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        height: 20; radius: 10
                        width: countText.implicitWidth + 12
                        color: panel.tint(panel.app.colors.primary, 0.12)
                        Text {
                            id: countText
                            anchors.centerIn: parent
                            text: panel.activeCount + panel.t(" active", " 项生效")
                            font.family: panel.app.fontFamily
                            font.pixelSize: 11
                            color: panel.app.colors.primary
                        }
                    }
                }
                Text {
                    objectName: "clearFilters"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "✕ " + panel.t("Clear", "清除")
                    font.family: panel.app.fontFamily
                    font.pixelSize: 12
                    color: panel.app.colors.error
                    TapHandler { onTapped: panel.explorer.clearAllFilters() }
                }
            }
            Item { width: 1; height: 3 }
            // Advanced options.
            Rectangle {
                width: parent.width
                height: optionsColumn.implicitHeight + 16
                radius: 10
                color: panel.tint(panel.app.colors.onSurface, 0.04)
                Column {
                    id: optionsColumn
                    x: 10; y: 8
                    width: parent.width - 20
                    spacing: panel.compact ? 2 : 6
                    Text {
                        text: panel.t("Advanced Options", "高级选项")
                        font.family: panel.app.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: panel.tint(panel.app.colors.onSurface, 0.7)
                    }
                    Repeater {
                        model: [
                            { key: "pinnedOnly", en: "Pinned Only", zh: "仅置顶" },
                            { key: "showHidden", en: "Show Hidden", zh: "显示隐藏" }
                        ]
                        delegate: Row {
                            id: option
                            required property var modelData
                            objectName: "filterOption_" + modelData.key
                            readonly property bool on: panel.explorer ? panel.explorer[modelData.key] : false
                            spacing: 8
                            height: panel.compact ? 24 : 28
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16; height: 16; radius: 4
                                color: option.on ? panel.app.colors.primary : "transparent"
                                border.color: option.on ? panel.app.colors.primary : panel.tint(panel.app.colors.onSurface, 0.4)
                                border.width: 1.5
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: panel.t(option.modelData.en, option.modelData.zh)
                                font.family: panel.app.fontFamily
                                font.pixelSize: 13
                                color: panel.app.colors.onSurface
                            }
                            TapHandler { onTapped: panel.explorer[option.modelData.key] = !option.on }
                        }
                    }
                }
            }
            Item { width: 1; height: 6 }
        }
    }
}
