import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The shortcut sheet: header with the Win/Mac toggle, a filter, and the
// categories as collapsible sections; at most 520 wide and 75 % high.
Item {
    id: view
    objectName: "shortcutCheatsheet"
    required property ShortcutCheatsheetDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    anchors.fill: parent

    Item {
        id: panel
        objectName: "shortcutCheatsheetPanel"
        width: Math.min(520, view.width - 32)
        height: Math.min(view.height * 0.75, header.height + 1 + searchRow.height + 1 + (view.dialog.sections.length === 0 ? 64 : list.contentHeight))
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
            id: header
            width: parent.width
            height: 52
            MaterialIcon { x: 16; anchors.verticalCenter: parent.verticalCenter; name: "keyboard"; size: 20; color: view.theme.primary }
            Text {
                x: 44
                anchors.verticalCenter: parent.verticalCenter
                text: view.t("Keyboard Shortcuts", "快捷键速查")
                font.pixelSize: 16; font.weight: 600; font.family: view.theme.fontFamily
                color: view.theme.onSurface
            }
            Row {
                id: toggle
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                Repeater {
                    model: [{ text: "Win", mac: false }, { text: "Mac", mac: true }]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "cheatsheetForm" + modelData.text
                        readonly property bool current: view.dialog.showMac === modelData.mac
                        width: 44; height: 26; radius: 6
                        color: current ? view.theme.alpha(view.theme.primary, 0.15) : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: parent.modelData.text
                            font.pixelSize: 12
                            font.weight: parent.current ? 600 : 400
                            color: parent.current ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.6)
                        }
                        TapHandler { onTapped: view.dialog.showMac = parent.modelData.mac }
                    }
                }
            }
            Item {
                id: closeButton
                objectName: "cheatsheetClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 32; height: 32
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 18; color: view.theme.onSurfaceVariant }
                HoverHandler { id: closeHover }
                TapHandler { onTapped: view.dialog.close() }
                ToolTipText { shown: closeHover.hovered; text: "ESC" }
            }
        }
        Rectangle { y: header.height; width: parent.width; height: 1; color: view.theme.alpha(view.theme.onSurface, 0.08) }
        Item {
            id: searchRow
            y: header.height + 1
            width: parent.width
            height: 44
            MaterialIcon { x: 16; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 18; color: view.theme.alpha(view.theme.onSurface, 0.5) }
            TextField {
                objectName: "cheatsheetSearch"
                x: 40
                width: parent.width - 56
                anchors.verticalCenter: parent.verticalCenter
                background: null
                color: view.theme.onSurface
                selectionColor: view.theme.selection
                font.pixelSize: 14
                font.family: view.theme.fontFamily
                placeholderText: view.t("Search shortcuts...", "搜索快捷键...")
                placeholderTextColor: view.theme.alpha(view.theme.onSurface, 0.4)
                focus: true
                Component.onCompleted: forceActiveFocus()
                onTextChanged: view.dialog.query = text
            }
        }
        Rectangle { y: searchRow.y + searchRow.height; width: parent.width; height: 1; color: view.theme.alpha(view.theme.onSurface, 0.08) }

        Text {
            objectName: "cheatsheetEmpty"
            visible: view.dialog.sections.length === 0
            y: searchRow.y + searchRow.height + 1
            width: parent.width
            height: 64
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: view.t("No matching shortcuts found", "没有找到匹配的快捷键")
            opacity: 0.5
            color: view.theme.onSurface
            font.pixelSize: 14
            font.family: view.theme.fontFamily
        }
        ListView {
            id: list
            objectName: "cheatsheetList"
            visible: view.dialog.sections.length > 0
            y: searchRow.y + searchRow.height + 1
            width: parent.width
            height: parent.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: view.dialog.sections
            bottomMargin: 12
            delegate: Column {
                id: section
                required property var modelData
                width: list.width
                Item {
                    objectName: "cheatsheetSection_" + section.modelData.category
                    width: parent.width
                    height: 40
                    MaterialIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; name: section.modelData.expanded ? "expand_more" : "chevron_right"; size: 18; color: view.theme.onSurfaceVariant }
                    MaterialIcon { x: 34; anchors.verticalCenter: parent.verticalCenter; name: section.modelData.icon; size: 16; color: view.theme.primary }
                    Text {
                        x: 58
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.modelData.label
                        font.pixelSize: 13; font.weight: 600; font.family: view.theme.fontFamily
                        color: view.theme.onSurface
                    }
                    Text {
                        objectName: "cheatsheetCount"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.modelData.count
                        font.pixelSize: 12
                        color: view.theme.alpha(view.theme.onSurface, 0.5)
                    }
                    TapHandler { onTapped: view.dialog.toggleSection(section.modelData.category) }
                }
                Rectangle {
                    visible: section.modelData.expanded
                    x: 12
                    width: parent.width - 24
                    height: visible ? rows.implicitHeight : 0
                    radius: 8
                    color: view.theme.alpha(view.theme.surfaceContainerHighest, view.theme.dark ? 0.3 : 0.5)
                    Column {
                        id: rows
                        width: parent.width
                        Repeater {
                            model: section.modelData.rows
                            delegate: Item {
                                id: rowItem
                                required property var modelData
                                required property int index
                                objectName: "cheatsheetRow_" + modelData.id
                                width: rows.width
                                height: Math.max(36, caps.implicitHeight + 12)
                                Rectangle {
                                    visible: rowItem.index > 0
                                    x: 12; width: parent.width - 24; height: 1
                                    color: view.theme.alpha(view.theme.onSurface, 0.06)
                                }
                                Flow {
                                    id: caps
                                    x: 12
                                    width: 120
                                    spacing: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    Repeater {
                                        model: rowItem.modelData.caps
                                        delegate: Rectangle {
                                            required property string modelData
                                            required property int index
                                            width: capText.implicitWidth + 10
                                            height: 22
                                            radius: 4
                                            color: view.theme.surface
                                            border.width: 1
                                            border.color: view.theme.alpha(view.theme.onSurface, 0.16)
                                            Text {
                                                id: capText
                                                objectName: "keyCap_" + rowItem.modelData.id + "_" + parent.index
                                                anchors.centerIn: parent
                                                text: parent.modelData
                                                font.family: view.dialog.showMac ? view.theme.fontFamily : "monospace"
                                                font.pixelSize: 11
                                                font.weight: 500
                                                font.letterSpacing: view.dialog.showMac ? 1.0 : 0
                                                color: view.theme.onSurface
                                            }
                                        }
                                    }
                                }
                                Text {
                                    x: 12 + 120 + 16
                                    width: parent.width - x - 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: rowItem.modelData.label
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    font.family: view.theme.fontFamily
                                    color: view.theme.onSurface
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
