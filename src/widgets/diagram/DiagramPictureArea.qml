import QtQuick
import Tessik

// The picture of a diagram block: a ring while the first render runs, the
// last good picture (kept while a newer render fails), the source listing
// when no renderer gave a picture, and the error card over the bottom.
Item {
    id: area
    required property var controller
    property color ink: "black"
    property real areaWidth: 200
    property real fitWidth: -1
    property real fitHeight: -1
    property real minimumHeight: 60
    property bool showErrorCard: true
    readonly property real ratio: controller.pictureWidth > 0 ? controller.pictureHeight / controller.pictureWidth : 0.5
    readonly property real pictureW: fitHeight > 0 ? Math.min(fitWidth, controller.pictureWidth, fitHeight / Math.max(ratio, 0.0001)) : areaWidth
    readonly property real pictureH: pictureW * ratio
    width: fitHeight > 0 ? fitWidth : areaWidth
    height: fitHeight > 0 ? fitHeight
          : Math.max(minimumHeight, controller.hasPicture ? pictureH : (listing.visible ? listing.height : minimumHeight))

    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    BusyRing {
        objectName: "diagramBusy"
        visible: area.controller.isRendering && !area.controller.hasPicture
        anchors.centerIn: parent
        size: 24
        color: area.at(area.ink, 0.4)
    }
    Text {
        visible: !area.controller.hasResult && !area.controller.isRendering
        anchors.centerIn: parent
        text: area.controller.texts.placeholder
        font.italic: true
        font.pixelSize: 13
        color: area.at(area.ink, 0.4)
    }
    DiagramPictureItem {
        objectName: "diagramPicture"
        visible: area.controller.hasPicture
        x: (area.width - width) / 2
        y: area.fitHeight > 0 ? (area.height - height) / 2 : 0
        width: area.pictureW
        height: area.pictureH
        image: area.controller.picture
    }
    Rectangle {
        id: listing
        objectName: "diagramCodeListing"
        visible: area.controller.hasResult && !area.controller.hasPicture
        width: area.width
        height: Math.min(listingColumn.implicitHeight + 24, 320)
        radius: 4
        color: area.at(area.ink, 0.05)
        clip: true
        Column {
            id: listingColumn
            x: 12; y: 12
            width: parent.width - 24
            spacing: 8
            Text { text: "Mermaid"; font.pixelSize: 10; font.weight: Font.DemiBold; font.letterSpacing: 0.5; color: area.at(area.ink, 0.4) }
            TextEdit {
                width: parent.width
                readOnly: true
                selectByMouse: true
                text: area.controller.cleanSource
                font.family: area.controller.monoFamily
                font.pixelSize: 12
                color: area.at(area.ink, 0.75)
                wrapMode: TextEdit.NoWrap
            }
        }
    }
    BusyRing {
        objectName: "diagramBusy"
        visible: area.controller.isRendering && area.controller.hasPicture
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        size: 16
        color: area.at(area.ink, 0.4)
    }
    DiagramErrorCard {
        visible: area.showErrorCard && area.controller.errorKind !== "none"
        controller: area.controller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
    }
}
