import QtQuick
import Tessik

// The cover area: the placeholder or the picture, the paste/browse overlay
// without a cover, change/remove over a cover, and a busy overlay on paste.
Item {
    id: cover
    property NoteHeaderController controller
    property bool fullWidth: false
    readonly property var c: controller
    readonly property var t: c ? c.texts : ({})
    readonly property bool has: c ? c.hasCover : false
    readonly property real radius: fullWidth ? 0 : 8
    readonly property bool lit: c && (c.hovering || c.coverHovered)
    readonly property color sub: c ? c.secondaryInk : "black"
    readonly property color ink: c ? c.primaryInk : "black"
    // 0 nothing to load, 1 loading, 2 picture, 3 failed
    readonly property int status: c ? c.coverStatus : 0
    readonly property bool showsPicture: has && status === 2
    readonly property bool showsLoading: has && status === 1
    function alpha(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    objectName: "coverArea"
    height: visible ? (showsPicture || showsLoading ? (fullWidth ? 160 : 200) : (fullWidth ? 80 : 100)) : 0
    // Without a cover the area fades with the metadata line.
    opacity: has || (c && c.showMetadata) ? 1 : 0
    enabled: has || (c && c.showMetadata)
    Behavior on opacity { NumberAnimation { duration: 200 } }

    HoverHandler {
        enabled: cover.c && cover.c.interactive
        onHoveredChanged: if (cover.c) cover.c.coverHovered = hovered
    }

    // The base is one tap target: browse for a file.
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cover.c.coverPick()
    }

    Rectangle {
        id: placeholder
        objectName: "coverPlaceholder"
        visible: !cover.showsPicture && !cover.showsLoading
        anchors.fill: parent
        radius: cover.radius
        color: cover.alpha(cover.sub, cover.lit ? 0.05 : 0.02)
        border.width: 1.5
        border.color: cover.alpha(cover.sub, cover.lit ? 0.20 : 0.08)
        Behavior on color { ColorAnimation { duration: 200 } }
        Column {
            anchors.centerIn: parent
            spacing: 8
            opacity: cover.c && cover.c.coverHovered && !cover.has ? 0 : cover.lit ? 1 : 0.5
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "add_photo_alternate"
                font.family: "Material Icons"; font.pixelSize: 24
                color: cover.alpha(cover.sub, cover.lit ? 0.6 : 0.3)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: cover.t.addCover || ""
                font.pixelSize: 13
                font.family: cover.c ? cover.c.fontFamily : ""
                font.weight: cover.lit ? 500 : 400
                color: cover.alpha(cover.sub, cover.lit ? 0.7 : 0.4)
            }
        }
    }

    Rectangle {
        objectName: "coverLoading"
        visible: cover.showsLoading
        anchors.fill: parent
        radius: cover.radius
        color: cover.alpha(cover.ink, 0.05)
        BusyRing { anchors.centerIn: parent; ringColor: cover.alpha(cover.ink, 0.3) }
    }

    NoteHeaderCoverImage {
        objectName: "coverPicture"
        visible: cover.showsPicture
        anchors.fill: parent
        radius: cover.radius
        image: cover.c.coverImage
    }

    component BusyRing: Item {
        id: busyRing
        property color ringColor: "white"
        width: 24; height: 24
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: parent.ringColor
        }
        Rectangle { width: 6; height: 6; radius: 3; color: parent.ringColor; x: 9; y: -1 }
        // Turning only while shown: a running animation draws every frame.
        RotationAnimation on rotation { running: busyRing.visible; from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
    }

    component CoverButton: Rectangle {
        id: button
        property string glyph: ""
        property string label: ""
        property bool destructive: false
        signal activated()
        radius: 8
        color: destructive ? Qt.rgba(0.9, 0.22, 0.21, 0.75) : Qt.rgba(1, 1, 1, 0.15)
        Behavior on color { ColorAnimation { duration: 150 } }
        width: row.implicitWidth + 24
        height: row.implicitHeight + 16
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text { text: button.glyph; font.family: "Material Icons"; font.pixelSize: 16; color: "white" }
            Text { text: button.label; font.pixelSize: 12; font.weight: 500; color: "white" }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
    }

    // Paste or browse, over an empty area under the pointer.
    Rectangle {
        objectName: "coverAddOverlay"
        visible: cover.c && cover.c.coverHovered && !cover.has && !cover.c.pastingCover
        anchors.fill: parent
        radius: cover.radius
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea { anchors.fill: parent }  // a tap beside the buttons does nothing
        Row {
            anchors.centerIn: parent
            spacing: 12
            CoverButton {
                objectName: "coverPaste"
                glyph: "content_paste"; label: cover.t.pasteCover || ""
                onActivated: cover.c.coverPaste()
            }
            CoverButton {
                objectName: "coverBrowse"
                glyph: "folder_open"; label: cover.t.browseCover || ""
                onActivated: cover.c.coverPick()
            }
        }
    }

    // Change or remove, over a cover under the pointer.
    Rectangle {
        objectName: "coverChangeOverlay"
        visible: cover.c && cover.c.coverHovered && cover.has
        anchors.fill: parent
        radius: cover.radius
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea { anchors.fill: parent }
        Row {
            anchors.centerIn: parent
            spacing: 16
            CoverButton {
                objectName: "coverChange"
                glyph: "edit"; label: cover.t.changeCover || ""
                onActivated: cover.c.coverPick()
            }
            CoverButton {
                objectName: "coverRemove"
                visible: cover.c && cover.c.canRemoveCover
                glyph: cover.c && cover.c.confirmRemoveCover ? "delete" : "delete_outline"
                label: (cover.c && cover.c.confirmRemoveCover ? cover.t.confirmRemove : cover.t.removeCover) || ""
                destructive: cover.c && cover.c.confirmRemoveCover
                onActivated: cover.c.coverRemove()
            }
        }
    }

    Rectangle {
        objectName: "coverBusy"
        visible: cover.c && cover.c.pastingCover
        anchors.fill: parent
        radius: cover.radius
        color: Qt.rgba(0, 0, 0, 0.3)
        MouseArea { anchors.fill: parent }
        BusyRing { anchors.centerIn: parent; ringColor: "white" }
    }
}
