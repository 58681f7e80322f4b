import QtQuick
import Tessik

// The small marks after a row's title: pinned, protected by a note
// password, hidden, and an unresolved sync conflict (tapped: the comparison).
Loader {
    id: marks
    property NotesApp app
    property bool pinned: false
    property bool locked: false
    property bool hidden: false
    property bool conflict: false
    signal conflictTapped()
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Each mark is made only while it shows: a list of many rows, most of
    // them unmarked, makes none, not even the row that holds them.
    active: pinned || locked || hidden || conflict
    sourceComponent: Row {
        spacing: 4
        Loader {
            active: marks.pinned
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: LayoutIcon {
                objectName: "pinMark"
                width: 12; height: 12
                name: "pin"
                color: "#FFA000"
            }
        }
        Loader {
            active: marks.locked
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: MaterialIcon {
                objectName: "lockMark"
                name: "lock"
                size: 12
                color: "#009688"
            }
        }
        Loader {
            active: marks.hidden
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: MaterialIcon {
                objectName: "hiddenMark"
                name: "visibility_off"
                size: 12
                color: marks.app ? marks.tint(marks.app.colors.onSurface, 0.4) : "grey"
            }
        }
        Loader {
            active: marks.conflict
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: MaterialIcon {
                objectName: "conflictMark"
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
    }
}
