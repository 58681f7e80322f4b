import QtQuick
import Tessik

// The narrow layout's floating bottom navigation: Library, Calendar, Tags,
// Topics and More, with an optional strip above them (the signals bar).
Item {
    id: bar
    objectName: "mobileBottomBar"
    property NotesApp app
    property color backgroundColor: app ? app.colors.surfaceContainerLow : "white"
    property color inkColor: app ? app.colors.onSurface : "black"
    // Names of the selected items.
    property var selected: []
    property Component accessory: null
    signal tapped(string item)
    function t(en, zh) { return app && app.chinese ? zh : en }
    readonly property color dimmed: Qt.rgba(inkColor.r, inkColor.g, inkColor.b, 0.5)
    readonly property real rowHeight: 60
    readonly property real stripHeight: accessory ? 38 : 0
    implicitHeight: rowHeight + 12 + stripHeight

    // Taps on the bar end here: the scrim under it would fold the list away.
    MouseArea { anchors.fill: panel; acceptedButtons: Qt.AllButtons }

    FrostedPanel {
        id: panel
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.bottomMargin: 6
        anchors.topMargin: 6
        radius: 18
        surface: bar.backgroundColor
        onSurface: bar.inkColor
        Loader {
            id: strip
            objectName: "mobileBottomBarAccessory"
            x: 6
            width: parent.width - 12
            height: bar.stripHeight
            active: bar.accessory !== null
            sourceComponent: bar.accessory
        }
        Row {
            anchors.top: strip.bottom
            width: parent.width
            height: bar.rowHeight - 12
            Repeater {
                model: [
                    { name: "library", en: "Library", zh: "笔记库", icon: "auto_stories" },
                    { name: "calendar", en: "Calendar", zh: "日历", icon: "calendar_today" },
                    { name: "tags", en: "Tags", zh: "标签", icon: "bookmarks" },
                    { name: "topics", en: "Topics", zh: "主题", icon: "interests" },
                    { name: "more", en: "More", zh: "更多", icon: "apps" }
                ]
                delegate: Item {
                    id: navItem
                    required property var modelData
                    objectName: "mobileNav_" + modelData.name
                    readonly property bool on: bar.selected.indexOf(modelData.name) >= 0
                    readonly property string label: bar.t(modelData.en, modelData.zh)
                    width: parent.width / 5
                    height: parent.height
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        MaterialIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: navItem.modelData.icon + (navItem.on ? "" : "_outlined")
                            size: 22
                            color: navItem.on ? bar.inkColor : bar.dimmed
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, navItem.width - 4)
                            text: navItem.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: bar.app.fontFamily
                            font.pixelSize: 11
                            font.bold: navItem.on
                            color: navItem.on ? bar.inkColor : bar.dimmed
                        }
                    }
                    HoverHandler { id: navHover }
                    ToolTipText { shown: navHover.hovered; text: navItem.label }
                    TapHandler { onTapped: bar.tapped(navItem.modelData.name) }
                }
            }
        }
    }
}
