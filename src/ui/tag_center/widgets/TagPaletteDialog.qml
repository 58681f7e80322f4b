import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The quick tag palette: search row, the entries and the key hints.
Item {
    id: view
    required property TagPaletteState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "tagPalette"
    anchors.fill: parent
    Rectangle {
        id: box
        objectName: "tagPaletteBox"
        anchors.centerIn: parent
        width: Math.min(500, view.width - 32)
        height: Math.min(450, view.height - 32)
        radius: 12
        color: view.theme.surface
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Item {
            id: searchRow
            width: parent.width
            height: 52
            MaterialIcon { x: 16; anchors.verticalCenter: parent.verticalCenter; name: "label"; size: 20; color: view.theme.primary }
            TextField {
                id: field
                objectName: "tagPaletteSearch"
                x: 44
                width: parent.width - x - 44
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: view.t("Search tags…", "搜索标签…")
                placeholderTextColor: view.theme.onSurfaceVariant
                color: view.theme.onSurface
                font.pixelSize: 15
                background: Item {}
                focus: true
                Component.onCompleted: Qt.callLater(forceActiveFocus)
                onTextEdited: view.dialog.setQuery(text)
                // Arrows, Enter and Escape act on the palette; the field keeps the rest.
                Keys.onPressed: (event) => {
                    if (event.isAutoRepeat) return
                    if (event.key === Qt.Key_Down || event.key === Qt.Key_Up || event.key === Qt.Key_Return
                            || event.key === Qt.Key_Escape) {
                        event.accepted = view.dialog.handleKey(event.key)
                    }
                }
            }
            MaterialIcon {
                objectName: "tagPaletteClear"
                visible: view.dialog.query.length > 0
                anchors.right: parent.right; anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "close"; size: 18; color: view.theme.onSurfaceVariant
                TapHandler { onTapped: { field.text = ""; view.dialog.setQuery("") } }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: view.theme.alpha(view.theme.outlineVariant, 0.5) }
        }
        ListView {
            id: results
            objectName: "tagPaletteResults"
            y: searchRow.height + 4
            width: parent.width
            height: parent.height - searchRow.height - footer.height - 8
            clip: true
            model: view.dialog.items
            currentIndex: view.dialog.selectedIndex
            onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "tagPaletteItem_" + modelData.id
                x: 8
                width: results.width - 16
                height: 52
                radius: 8
                color: modelData.selected ? view.theme.alpha(view.theme.primaryContainer, 0.5) : "transparent"
                Behavior on color { ColorAnimation { duration: 200 } }
                TapHandler { onTapped: view.dialog.choose(row.index) }
                Rectangle {
                    id: iconBox
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32; height: 32; radius: 6
                    color: row.modelData.fixed ? view.theme.alpha(view.theme.primary, 0.1) : view.theme.alpha(view.theme.onSurface, 0.06)
                    MaterialIcon { anchors.centerIn: parent; name: row.modelData.icon; size: 18; color: row.modelData.fixed ? view.theme.primary : view.theme.onSurfaceVariant }
                }
                Column {
                    x: iconBox.x + iconBox.width + 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        visible: row.modelData.style === undefined
                        text: row.modelData.title
                        font.pixelSize: 14
                        font.weight: row.modelData.fixed ? Font.Medium : Font.Normal
                        color: view.theme.onSurface
                    }
                    QVTagChip {
                        visible: row.modelData.style !== undefined
                        label: row.modelData.title
                        tagStyle: row.modelData.style || ({})
                        dark: view.theme.dark
                        dense: true
                    }
                    Text {
                        visible: row.modelData.subtitle !== ""
                        text: row.modelData.subtitle
                        font.pixelSize: 11
                        color: view.theme.onSurfaceVariant
                    }
                }
                Text {
                    visible: row.modelData.selected
                    anchors.right: parent.right; anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "↵"
                    font.pixelSize: 16
                    color: view.theme.onSurfaceVariant
                }
            }
        }
        Column {
            objectName: "tagPaletteEmpty"
            visible: view.dialog.items.length === 0
            anchors.centerIn: results
            spacing: 8
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "search_off"; size: 40; color: view.theme.outline }
            Text { text: view.t("No matching results", "无匹配结果"); font.pixelSize: 14; color: view.theme.outline }
        }
        Rectangle {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: 36
            color: "transparent"
            Rectangle { width: parent.width; height: 1; color: view.theme.alpha(view.theme.outlineVariant, 0.5) }
            Row {
                anchors.centerIn: parent
                spacing: 16
                Repeater {
                    model: [
                        { cap: "↑↓", word: view.t("navigate", "导航") },
                        { cap: "↵", word: view.t("select", "选择") },
                        { cap: "Esc", word: view.t("close", "关闭") }
                    ]
                    Row {
                        required property var modelData
                        spacing: 4
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: capText.implicitWidth + 10; height: 18; radius: 4
                            color: "transparent"
                            border.color: view.theme.outlineVariant
                            Text { id: capText; anchors.centerIn: parent; text: modelData.cap; font.family: "monospace"; font.pixelSize: 10; color: view.theme.onSurfaceVariant }
                        }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: modelData.word; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                    }
                }
            }
        }
    }
}
