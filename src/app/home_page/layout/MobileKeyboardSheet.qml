import QtQuick
import Tessik

// The keyboard bar's sheets: a grid of editing actions ("more", "insert") or
// the heading levels ("heading"), for the pane the sheet was opened for.
// A choice closes the sheet with its id; the layout runs it.
Column {
    id: content
    property var sheet
    property NotesApp app
    property string kind: ""
    // What KeyboardBars.sheet gave for this sheet.
    property var spec: ({})
    readonly property color ink: app ? app.colors.onSurface : "black"
    readonly property color primary: app ? app.colors.primary : "#446"
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    objectName: "kbSheet_" + kind
    width: parent ? parent.width : 360

    Item { width: 1; height: 10 }
    Rectangle {
        objectName: "kbSheetGrabBar"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36; height: 4; radius: 2
        color: content.tint(content.ink, 0.15)
    }
    Item { width: 1; height: content.kind === "heading" ? 8 : 12 }

    // ---- grid ----------------------------------------------------------------
    Grid {
        id: grid
        visible: content.kind !== "heading"
        x: 16
        width: content.width - 32
        columns: content.spec.columns || 2
        spacing: 8
        readonly property real tileWidth: (width - (columns - 1) * spacing) / columns
        Repeater {
            model: content.kind !== "heading" ? (content.spec.items || []) : []
            delegate: Rectangle {
                required property var modelData
                objectName: "kbSheetItem_" + modelData.id
                width: grid.tileWidth
                height: width / 2.8
                radius: 12
                color: content.tint(content.ink, 0.15 * 0.35)
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    width: parent.width - 24
                    spacing: 8
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 20; color: content.primary }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 28
                        text: modelData.label
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: content.ink
                    }
                }
                TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: if (content.sheet) content.sheet.close(modelData.id) }
            }
        }
    }

    // ---- headings -------------------------------------------------------------
    Repeater {
        model: content.kind === "heading" ? (content.spec.rows || []) : []
        delegate: Column {
            required property var modelData
            width: content.width
            Rectangle {
                // A divider before "Clear Heading".
                visible: modelData.level === 0
                x: 20; width: parent.width - 40; height: 1
                color: content.tint(content.app ? content.app.colors.outlineVariant : content.ink, 0.3)
            }
            Item {
                objectName: "kbHeading_" + modelData.level
                width: parent.width
                height: 48
                Rectangle {
                    id: badge
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36; height: 36; radius: 8
                    color: modelData.level > 0 ? content.tint(content.primary, 0.5 * 0.4) : content.tint(content.ink, 0.3 * 0.3)
                    Text {
                        anchors.centerIn: parent
                        text: modelData.level > 0 ? "H" + modelData.level : "T"
                        font.pixelSize: 15
                        font.bold: modelData.level > 0
                        color: modelData.level > 0 ? content.primary : content.tint(content.ink, 0.5)
                    }
                }
                Text {
                    anchors.left: badge.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    elide: Text.ElideRight
                    font.pixelSize: modelData.level > 0 ? modelData.fontSize : 14
                    font.weight: modelData.weight === 700 ? Font.Bold : modelData.weight === 600 ? Font.DemiBold : Font.Normal
                    color: content.ink
                }
                TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: if (content.sheet) content.sheet.close(String(modelData.level)) }
            }
        }
    }
    Item { width: 1; height: content.kind === "heading" ? 8 : 16 }
}
