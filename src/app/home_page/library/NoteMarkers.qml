import QtQuick
import Tessik

// The small marks after a row's title: pinned, protected by a note
// password, hidden, and an unresolved sync conflict (tapped: the comparison).
Row {
    id: marks
    property NotesApp app
    property bool pinned: false
    property bool locked: false
    property bool hidden: false
    property bool conflict: false
    signal conflictTapped()
    spacing: 4
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    LayoutIcon {
        objectName: "pinMark"
        visible: marks.pinned
        anchors.verticalCenter: parent.verticalCenter
        width: 12; height: 12
        name: "pin"
        color: "#FFA000"
    }
    MaterialIcon {
        objectName: "lockMark"
        visible: marks.locked
        anchors.verticalCenter: parent.verticalCenter
        name: "lock"
        size: 12
        color: "#009688"
    }
    MaterialIcon {
        objectName: "hiddenMark"
        visible: marks.hidden
        anchors.verticalCenter: parent.verticalCenter
        name: "visibility_off"
        size: 12
        color: marks.app ? marks.tint(marks.app.colors.onSurface, 0.4) : "grey"
    }
    MaterialIcon {
        objectName: "conflictMark"
        visible: marks.conflict
        anchors.verticalCenter: parent.verticalCenter
        name: "sync_problem"
        size: 14
        color: "#E53935"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: marks.conflictTapped()
        }
    }
}
