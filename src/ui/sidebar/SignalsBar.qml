import QtQuick
import Tessik

// A line at the foot of the note list: the status capsule, the sync dot, the
// reminder bell and a count of reminders and notes. Nothing without notes.
Item {
    id: bar
    objectName: "signalsBar"
    property NotesApp app
    property HomeLayout layout
    property bool embedded: false
    readonly property var info: layout ? layout.signalsBar : ({})
    readonly property int noteCount: info.noteCount || 0
    readonly property int reminderCount: info.reminderCount || 0
    readonly property real iconSize: Window.width > 0 && Window.width < 500 ? 16 : 12
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    visible: noteCount > 0
    implicitHeight: visible ? 30 : 0

    FrostedPanel {
        anchors.fill: parent
        visible: !bar.embedded
        surface: bar.app.dark ? bar.app.colors.surfaceContainer : bar.app.colors.surfaceContainerLowest
        onSurface: bar.app.colors.onSurface
        style: FrostStyles.copyWith(FrostStyles.menu, bar.app.dark ? 16 : 6, 0.66)
        radius: 10
        borderColor: bar.tint(bar.app.colors.outlineVariant, 0.5)
        shadowAlpha: 0
    }
    Row {
        id: row
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        SmartSignalHub { anchors.verticalCenter: parent.verticalCenter; app: bar.app; size: bar.embedded ? 16 : 12 }
        SyncStatusDot {
            anchors.verticalCenter: parent.verticalCenter
            size: bar.iconSize
            tapAction: () => bar.layout.openSyncSection()
            conflictTapAction: () => bar.layout.openSyncConflicts()
            errorTapAction: () => bar.layout.openSyncSection()
            setupTapAction: () => bar.layout.openSyncSection()
        }
        Item {
            id: bell
            objectName: "reminderBell"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.iconSize + 4; height: bar.iconSize + 4
            MaterialIcon {
                anchors.centerIn: parent
                name: bar.reminderCount > 0 ? "notifications_active" : "notifications_none"
                size: bar.iconSize
                color: bar.reminderCount > 0 ? bar.tint(bar.app.colors.tertiary, 0.7) : bar.tint(bar.app.colors.onSurface, 0.25)
            }
            HoverHandler { id: bellHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: bar.layout.openAgenda() }
            ToolTipText { shown: bellHover.hovered; waitMs: 300; text: bar.info.tooltip || "" }
        }
    }
    Text {
        objectName: "signalsSummary"
        anchors.left: row.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: bar.info.summary || ""
        elide: Text.ElideRight
        font.family: bar.app.fontFamily
        font.pixelSize: 10
        color: bar.tint(bar.app.colors.onSurface, 0.5)
    }
}
