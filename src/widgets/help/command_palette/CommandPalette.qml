import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The command palette: a search field over the ranked commands, at most
// 560 × 480; frosted from 600 px up, an opaque card below.
Item {
    id: view
    objectName: "commandPalette"
    required property CommandPaletteDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    anchors.fill: parent

    Item {
        id: panel
        objectName: "commandPalettePanel"
        width: Math.min(560, view.width - 32)
        height: Math.min(480, view.height - 32, search.height + 1 + list.contentHeight)
        anchors.centerIn: parent
        FrostedPanel {
            visible: view.dialog.wide
            anchors.fill: parent
            style: FrostStyles.dialog
            radius: 12
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle {
            visible: !view.dialog.wide
            anchors.fill: parent
            radius: 12
            color: view.theme.surface
            border.width: 1
            border.color: view.theme.alpha(view.theme.shadow, 0.12)
        }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Item {
            id: search
            width: parent.width
            height: 56
            MaterialIcon {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "search"; size: 20
                color: view.theme.alpha(view.theme.onSurface, 0.5)
            }
            TextField {
                id: field
                objectName: "commandPaletteSearch"
                x: 44
                width: parent.width - 44 - escBadge.width - 24
                anchors.verticalCenter: parent.verticalCenter
                background: null
                color: view.theme.onSurface
                selectionColor: view.theme.selection
                font.pixelSize: 16
                font.family: view.theme.fontFamily
                placeholderText: view.t("Search commands, settings, or help...", "搜索命令、设置或帮助...")
                placeholderTextColor: view.theme.alpha(view.theme.onSurface, 0.4)
                focus: true
                Component.onCompleted: forceActiveFocus()
                onTextChanged: view.dialog.query = text
                Keys.onPressed: (event) => {
                    if (view.dialog.keyDown(event.key, event.isAutoRepeat)) event.accepted = true
                }
            }
            Rectangle {
                id: escBadge
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: escText.implicitWidth + 12
                height: 22
                radius: 4
                color: view.theme.alpha(view.theme.onSurface, 0.06)
                border.width: 1
                border.color: view.theme.alpha(view.theme.onSurface, 0.12)
                Text {
                    id: escText
                    anchors.centerIn: parent
                    text: "ESC"
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: view.theme.alpha(view.theme.onSurface, 0.6)
                }
            }
        }
        Rectangle {
            id: divider
            y: search.height
            width: parent.width
            height: 1
            color: view.theme.alpha(view.theme.onSurface, 0.08)
        }

        Text {
            objectName: "commandPaletteEmpty"
            visible: view.dialog.results.length === 0
            y: search.height + 1
            width: parent.width
            height: 64
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: view.t("No matching commands found", "没有找到匹配的命令")
            color: view.theme.onSurface
            opacity: 0.5
            font.pixelSize: 14
            font.family: view.theme.fontFamily
        }

        Flickable {
            id: list
            objectName: "commandPaletteList"
            visible: view.dialog.results.length > 0
            y: search.height + 1
            width: parent.width
            height: parent.height - y
            clip: true
            contentHeight: visible ? listColumn.implicitHeight : 64
            boundsBehavior: Flickable.StopAtBounds
            onHeightChanged: view.dialog.viewportHeight = height
            Component.onCompleted: view.dialog.viewportHeight = height
            NumberAnimation on contentY { id: scrollAnim; duration: 100; easing.type: Easing.OutCubic; running: false }
            Connections {
                target: view.dialog
                function onScrollRequested() {
                    scrollAnim.stop()
                    scrollAnim.from = list.contentY
                    scrollAnim.to = view.dialog.scrollTarget
                    scrollAnim.start()
                }
            }

            Column {
                id: listColumn
                width: list.width
                Column {
                    width: parent.width
                    visible: view.dialog.recent.length > 0
                    height: visible ? view.dialog.recentBlockHeight : 0
                    PaletteHeader { icon: "history"; label: view.t("Recent", "最近使用") }
                    Repeater {
                        model: view.dialog.recent
                        delegate: CommandTile {
                            required property var modelData
                            objectName: "commandPaletteRecent_" + modelData.id
                            command: modelData
                            selected: modelData.resultIndex === view.dialog.selectedIndex
                        }
                    }
                    Item { width: 1; height: 8 }
                    PaletteHeader { icon: "apps"; label: view.t("All Commands", "所有命令") }
                }
                Repeater {
                    model: view.dialog.results
                    delegate: CommandTile {
                        required property var modelData
                        required property int index
                        objectName: "commandPaletteRow_" + modelData.id
                        command: modelData
                        selected: index === view.dialog.selectedIndex
                    }
                }
            }
        }
    }

    component PaletteHeader: Item {
        property string icon
        property string label
        width: parent ? parent.width : 0
        height: 28
        MaterialIcon {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            name: parent.icon; size: 14
            color: view.theme.onSurface
            opacity: 0.4
        }
        Text {
            x: 36
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            font.pixelSize: 11
            font.weight: 600
            font.family: view.theme.fontFamily
            color: view.theme.onSurface
            opacity: 0.5
        }
    }

    component CommandTile: Rectangle {
        id: tile
        property var command
        property bool selected: false
        readonly property bool available: command.available
        width: parent ? parent.width : 0
        height: 56
        color: selected ? view.theme.alpha(view.theme.primary, view.theme.dark ? 0.2 : 0.1) : "transparent"
        Rectangle {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 28; height: 28; radius: 6
            color: view.theme.alpha(view.theme.onSurface, 0.06)
            MaterialIcon {
                anchors.centerIn: parent
                name: tile.command.icon; size: 16
                color: view.theme.onSurface
                opacity: tile.available ? 0.7 : 0.3
            }
        }
        Text {
            objectName: "commandPaletteLabel_" + tile.command.id
            x: 56
            width: parent.width - x - badge.width - 32
            anchors.verticalCenter: parent.verticalCenter
            text: tile.command.label
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: tile.selected ? 500 : 400
            font.family: view.theme.fontFamily
            color: view.theme.onSurface
            opacity: tile.available ? 1 : 0.4
        }
        Rectangle {
            id: badge
            visible: tile.command.shortcut.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? badgeText.implicitWidth + 12 : 0
            height: 22
            radius: 4
            color: view.theme.alpha(view.theme.onSurface, 0.06)
            border.width: 1
            border.color: view.theme.alpha(view.theme.onSurface, 0.1)
            Text {
                id: badgeText
                objectName: "shortcutBadge_" + tile.command.id
                anchors.centerIn: parent
                text: tile.command.shortcut
                font.family: "monospace"
                font.pixelSize: 12
                font.weight: 500
                color: view.theme.alpha(view.theme.onSurface, 0.7)
            }
        }
        TapHandler {
            enabled: tile.available
            onTapped: view.dialog.clickCommand(tile.command.id)
        }
    }
}
