import QtQuick
import Tessik

// A slide's picture with its placeholders: a tint and a ring while it is
// read, a tint and a crossed-out picture when it cannot be.
Item {
    id: frame
    property SlidesPresentationScreenState screenState: null
    property string resourceId: ""
    property string fit: "contain"
    property color muted: "gray"
    readonly property size naturalSize: picture.naturalSize
    readonly property int status: picture.status

    Rectangle {
        anchors.fill: parent
        visible: picture.status !== 1
        color: Qt.rgba(frame.muted.r, frame.muted.g, frame.muted.b, 0.08)
    }
    // Still: a ring that turned would draw the window for as long as it waited.
    Rectangle {
        visible: picture.status === 0
        anchors.centerIn: parent
        width: 28
        height: 28
        radius: 14
        color: "transparent"
        border.width: 2
        border.color: frame.muted
    }
    MaterialIcon {
        visible: picture.status === 2
        anchors.centerIn: parent
        name: "hide_image"
        size: 56
        color: Qt.rgba(frame.muted.r, frame.muted.g, frame.muted.b, 0.5)
    }
    MediaImage {
        id: picture
        objectName: "slideMediaImage"
        anchors.fill: parent
        screen: frame.screenState
        resourceId: frame.resourceId
        fit: frame.fit
    }
}
