import QtQuick
import Tessik

// A note's thumbnail under its tab: 200 wide, cut to rounded corners, the
// picture covering an area of the given aspect ratio from its top centre.
Item {
    id: card
    objectName: "tabPreviewCard"
    property NotesApp app
    // A URL of the PNG (a data URL from the tabs).
    property string thumbnail
    property real aspectRatio: 0.72
    width: 200
    height: width / aspectRatio
    readonly property var colors: app ? app.colors : ({})

    Rectangle {
        // The shadow: black at 18%, 6 px down.
        x: 0; y: 6
        width: parent.width; height: parent.height
        radius: 14
        color: "#2E000000"
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 14
        color: card.colors.surface || "white"
        border.width: 1
        readonly property color line: card.colors.outlineVariant || card.colors.onBackground || "black"
        border.color: Qt.rgba(line.r, line.g, line.b, 0.5)
        clip: true
        Rectangle {
            // Bytes that do not decode leave the highest container colour.
            anchors.fill: parent
            anchors.margins: 1
            radius: 13
            color: card.colors.surfaceContainerHighest || card.colors.surface || "white"
            visible: picture.status !== Image.Ready
        }
        Image {
            id: picture
            objectName: "tabPreviewPicture"
            anchors.fill: parent
            anchors.margins: 1
            source: card.thumbnail
            fillMode: Image.PreserveAspectCrop
            verticalAlignment: Image.AlignTop
            horizontalAlignment: Image.AlignHCenter
            // The first picture decodes aside; a newer one replaces it at once.
            asynchronous: status !== Image.Ready
        }
    }
}
