import QtQuick
import Tessik

// The whole page as a target for files dragged from the desktop: the import
// part follows the drag (and the tag under it); the overlay invites the drop
// unless a tag's drop zone is under the pointer.
Item {
    id: layer
    objectName: "importDropLayer"
    property NotesApp app
    property var importer: null

    DropArea {
        objectName: "importDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        enabled: layer.importer !== null
        onEntered: function(drag) {
            drag.accept(Qt.CopyAction)
            layer.importer.dragEntered()
            const p = mapToItem(null, drag.x, drag.y)
            layer.importer.dragMoved(Qt.point(p.x, p.y))
        }
        onPositionChanged: function(drag) {
            const p = mapToItem(null, drag.x, drag.y)
            layer.importer.dragMoved(Qt.point(p.x, p.y))
        }
        onExited: layer.importer.dragLeft()
        onDropped: function(drop) {
            drop.accept(Qt.CopyAction)
            const p = mapToItem(null, drop.x, drop.y)
            layer.importer.dropped(Qt.point(p.x, p.y), drop.urls)
        }
    }

    // Over every layer; presses pass through to what lies beneath.
    Item {
        objectName: "importDropOverlay"
        anchors.fill: parent
        visible: layer.importer !== null && layer.importer.overlayShown
        Rectangle {
            anchors.fill: parent
            color: layer.app.colors.surface
            opacity: layer.app.dark ? 0.92 : 0.88
        }
        Rectangle {
            id: card
            anchors.centerIn: parent
            width: cardColumn.implicitWidth + 64
            height: cardColumn.implicitHeight + 56
            radius: 20
            color: layer.app.colors.surface
            border.width: 2
            border.color: Qt.rgba(layer.app.colors.primary.r, layer.app.colors.primary.g, layer.app.colors.primary.b, 0.5)
            // A soft shadow under the card.
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.topMargin: 6
                anchors.margins: -4
                radius: 24
                color: Qt.rgba(0, 0, 0, layer.app.dark ? 0.3 : 0.08)
            }
            Column {
                id: cardColumn
                anchors.centerIn: parent
                spacing: 12
                MaterialIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "download"
                    size: 64
                    color: layer.app.colors.primary
                }
                Text {
                    objectName: "importDropTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: layer.importer ? layer.importer.overlayTitle : ""
                    color: layer.app.colors.onSurface
                    font.family: layer.app.fontFamily
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "importDropFormats"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, layer.width - 120)
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    text: layer.importer ? layer.importer.overlayFormats : ""
                    color: layer.app.colors.onSurfaceVariant
                    font.family: layer.app.fontFamily
                    font.pixelSize: 14
                }
            }
        }
    }
}
