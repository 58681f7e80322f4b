import QtQuick
import Tessik

// A slide's picture with its placeholders: a tint and a turning ring while
// it is read, a tint and a crossed-out picture when it cannot be.
Item {
    id: frame
    property SlidesPresentationScreenState screenState: null
    property string resourceId: ""
    property var decodedMedia: null
    property string fit: "contain"
    property color muted: "gray"
    // Image + text rounds its picture; the media panel's tiles show a smaller
    // ring and a broken picture instead.
    property real radius: 0
    property bool tile: false
    readonly property size naturalSize: picture.naturalSize
    readonly property int status: picture.status

    Rectangle {
        anchors.fill: parent
        visible: picture.status !== 1
        radius: frame.radius
        color: frame.tile ? "transparent" : Qt.rgba(frame.muted.r, frame.muted.g, frame.muted.b, 0.08)
    }
    SlideProgressRing {
        objectName: "slideMediaRing"
        visible: picture.status === 0
        anchors.centerIn: parent
        width: frame.tile ? 18 : 28
        height: width
        color: frame.muted
    }
    MaterialIcon {
        visible: picture.status === 2
        anchors.centerIn: parent
        name: frame.tile ? "broken_image" : "hide_image"
        size: frame.tile ? 22 : 56
        color: Qt.rgba(frame.muted.r, frame.muted.g, frame.muted.b, 0.5)
    }
    MediaImage {
        id: picture
        objectName: "slideMediaImage"
        anchors.fill: parent
        screen: frame.screenState
        resourceId: frame.resourceId
        decoded: frame.decodedMedia
        fit: frame.fit
        radius: frame.radius
    }
}
