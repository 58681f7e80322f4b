import QtQuick
import Tessik

// One row of a frosted menu, drawn by the kind of its entry.
Item {
    id: row
    property FrostedMenuEntry entry
    property int entryIndex: -1
    property FrostedMenuController controller
    readonly property color onSurface: controller ? controller.onSurface : "black"
    readonly property int kind: entry ? entry.kind : FrostedMenuEntry.Ordinary
    objectName: "frostedMenuRow" + entryIndex

    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight
    // The width its label and marks need whole; rows made by their callers
    // take the menu's width as given.
    readonly property real naturalWidth: loader.item && loader.item.naturalWidth !== undefined ? loader.item.naturalWidth : 0

    Loader {
        id: loader
        width: parent.width
        // The delegate hands the entry in after the row is made.
        active: row.entry !== null
        sourceComponent: row.kind === FrostedMenuEntry.Custom ? customRow
                       : row.kind === FrostedMenuEntry.Divider ? dividerRow
                       : row.kind === FrostedMenuEntry.ReadyMade ? readyRow
                       : row.kind === FrostedMenuEntry.Header ? headerRow : ordinaryRow
    }

    Component {
        id: customRow
        Item {
            implicitHeight: custom.item ? custom.item.implicitHeight + 12 : 12
            Loader {
                id: custom
                x: 14; y: 6
                width: parent.width - 28
                sourceComponent: row.entry.builder
                // The row closes the menu through this function.
                property var select: function(value) { row.controller.select(value) }
            }
        }
    }

    Component {
        id: dividerRow
        Item { implicitHeight: 7 }
    }

    Component {
        id: readyRow
        Item {
            implicitHeight: ready.item ? Math.max(ready.item.implicitHeight, ready.item.height) + 14 : 14
            Loader {
                id: ready
                x: 14; y: 8
                width: parent.width - 28
                sourceComponent: row.entry.row
            }
        }
    }

    Component {
        id: headerRow
        Item {
            implicitHeight: 8 + Math.max(15, headerText.implicitHeight) + 4
            readonly property real naturalWidth: 28 + (row.entry.icon.length > 0 ? 23 : 0) + headerText.implicitWidth
            Row {
                x: 14; y: 8
                width: parent.width - 28
                spacing: 8
                TintedIcon {
                    visible: row.entry.icon.length > 0
                    width: 15; height: 15
                    name: row.entry.icon
                    color: Qt.rgba(row.onSurface.r, row.onSurface.g, row.onSurface.b, 0.5)
                }
                Text {
                    id: headerText
                    width: parent.width - (row.entry.icon.length > 0 ? 23 : 0)
                    text: row.entry.label
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    font.weight: 700
                    color: Qt.rgba(row.onSurface.r, row.onSurface.g, row.onSurface.b, 0.5)
                }
            }
        }
    }

    Component {
        id: ordinaryRow
        Rectangle {
            id: ordinary
            objectName: "ordinaryRow"
            readonly property var colors: FrostedMenus.rowColors(row.entry, row.onSurface)
            implicitHeight: Math.max(row.entry.minHeight, 9 + Math.max(20, label.implicitHeight) + 9)
            readonly property real naturalWidth: 28 + (icon.visible ? 30 : 0) + label.implicitWidth
                                                 + (badge.visible ? badge.width + 12 : 0) + (check.visible ? 16 : 0)
            color: hover.hovered && row.entry.enabled ? Qt.rgba(row.onSurface.r, row.onSurface.g, row.onSurface.b, 0.06)
                                                       : "transparent"
            HoverHandler { id: hover }
            TapHandler {
                // Takes the press for itself: with a passive grab a tap
                // handler under the menu (a toggle beside the menu's
                // button) took the same tap too.
                gesturePolicy: TapHandler.WithinBounds
                onTapped: row.controller.activate(row.entryIndex)
            }
            Row {
                x: 14
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                TintedIcon {
                    id: icon
                    visible: row.entry.icon.length > 0
                    width: 18; height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.entry.icon
                    color: ordinary.colors.icon
                }
                Item { width: icon.visible ? 12 : 0; height: 1 }
                Text {
                    id: label
                    objectName: "rowLabel"
                    width: parent.width - (icon.visible ? 30 : 0) - (badge.visible ? badge.width + 12 : 0)
                           - (check.visible ? 16 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.entry.label
                    elide: Text.ElideRight
                    color: ordinary.colors.label
                    font.pixelSize: row.entry.hasTextStyle && row.entry.textStyle.pixelSize > 0
                                    ? row.entry.textStyle.pixelSize : 14
                    font.family: row.entry.hasTextStyle ? row.entry.textStyle.family : Qt.application.font.family
                    font.weight: row.entry.checked ? 600
                                 : (row.entry.hasTextStyle ? row.entry.textStyle.weight : Font.Normal)
                }
                Item { width: badge.visible ? 12 : 0; height: 1 }
                Rectangle {
                    id: badge
                    visible: row.entry.shortcut.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: shortcutText.implicitWidth + 12
                    height: shortcutText.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(row.onSurface.r, row.onSurface.g, row.onSurface.b, 0.08)
                    Text {
                        id: shortcutText
                        anchors.centerIn: parent
                        text: row.entry.shortcut
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: Qt.rgba(row.onSurface.r, row.onSurface.g, row.onSurface.b, 0.5)
                    }
                }
                TintedIcon {
                    id: check
                    objectName: "checkMark"
                    visible: row.entry.checked
                    width: 16; height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"
                    color: ordinary.colors.label
                }
            }
        }
    }
}
