import QtQuick
import QtQuick.Controls
import Tessik

// A small menu under a chip: one row per choice, the current one ticked.
Popup {
    id: menu
    property var rows: []
    property string rowPrefix: "diagramRow_"
    property real menuWidth: 200
    property color ink: "black"
    property color paper: "white"
    signal chosen(string value)
    parent: Overlay.overlay
    padding: 4
    width: menuWidth
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function openAt(globalPoint) {
        var p = parent.mapFromGlobal(globalPoint.x, globalPoint.y)
        x = Math.max(8, Math.min(p.x, parent.width - width - 8))
        y = Math.max(8, Math.min(p.y, parent.height - implicitHeight - 8))
        open()
    }

    background: Rectangle {
        radius: 10
        color: Qt.rgba(menu.paper.r, menu.paper.g, menu.paper.b, 0.97)
        border.color: Qt.rgba(menu.ink.r, menu.ink.g, menu.ink.b, 0.12)
    }
    contentItem: Column {
        Repeater {
            model: menu.rows
            Rectangle {
                id: row
                required property var modelData
                objectName: menu.rowPrefix + modelData.value
                width: menu.width - 8
                height: rowContent.implicitHeight + 12
                radius: 6
                color: rowHover.hovered ? Qt.rgba(menu.ink.r, menu.ink.g, menu.ink.b, 0.06) : "transparent"
                Row {
                    id: rowContent
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    MaterialIcon {
                        visible: row.modelData.icon !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.modelData.icon
                        size: 18
                        color: row.modelData.selected ? "#1976D2" : Qt.rgba(menu.ink.r, menu.ink.g, menu.ink.b, 0.7)
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: menu.width - 70
                        Text {
                            text: row.modelData.label
                            font.pixelSize: 13
                            font.weight: row.modelData.selected ? Font.DemiBold : Font.Normal
                            color: row.modelData.selected ? "#1976D2" : Qt.rgba(menu.ink.r, menu.ink.g, menu.ink.b, 0.85)
                        }
                        Text {
                            visible: row.modelData.description !== ""
                            width: parent.width
                            text: row.modelData.description
                            font.pixelSize: 11
                            wrapMode: Text.Wrap
                            color: Qt.rgba(menu.ink.r, menu.ink.g, menu.ink.b, 0.5)
                        }
                    }
                }
                MaterialIcon {
                    visible: row.modelData.selected
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"
                    size: 16
                    color: "#1976D2"
                }
                HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                TapHandler {
                    onTapped: {
                        var value = row.modelData.value
                        menu.close()
                        menu.chosen(value)
                    }
                }
            }
        }
    }
}
