import QtQuick
import Tessik

// The note's title at the top of a scrolled note: at rest a faint up arrow;
// under the pointer a pill with the title (and the lock and pin, lock first,
// when the note has them). A tap scrolls back to the top.
Item {
    id: bar
    objectName: "miniHeaderBar"
    property string title: ""
    property bool pinned: false
    property bool locked: false
    property color ink: "#1B1C18"
    property color paper: "white"
    property string fontFamily: Qt.application.font.family
    signal titleTapped()
    signal pinTapped()
    signal lockTapped()

    readonly property bool dark: MiniHeader.isDarkPaper(paper)
    readonly property bool hovered: hover.hovered
    width: Math.min(300, parent ? parent.width - 32 : 300)
    height: 36
    Accessible.role: Accessible.Button
    Accessible.name: MiniHeader.accessibleName(title)

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    MouseArea { anchors.fill: parent; onClicked: bar.titleTapped() }

    Item {
        id: content
        anchors.fill: parent
        // Lifted by 7% of its height while the pill shows.
        transform: Translate { y: bar.hovered ? -content.height * 0.07 : 0; Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } } }

        MaterialIcon {
            objectName: "miniHeaderHint"
            anchors.centerIn: parent
            name: "keyboard_arrow_up"
            size: 14
            color: bar.ink
            opacity: bar.hovered ? 0 : (bar.dark ? 0.22 : 0.15)
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        Rectangle {
            id: pill
            objectName: "miniHeaderPill"
            anchors.centerIn: parent
            width: Math.min(bar.width, row.implicitWidth + 20)
            height: row.implicitHeight + 8
            radius: 6
            color: bar.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.05)
            opacity: bar.hovered ? 1 : 0
            visible: opacity > 0
            enabled: bar.hovered
            Behavior on opacity { NumberAnimation { duration: 150 } }
            readonly property color textColor: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, bar.dark ? 0.60 : 0.55)
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 0
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "keyboard_arrow_up"
                    size: 14
                    color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, bar.dark ? 0.55 : 0.50)
                }
                Item { width: 4; height: 1 }
                Text {
                    id: titleText
                    objectName: "miniHeaderTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, bar.width - 20 - 18 - (bar.locked ? 26 : 0) - (bar.pinned ? 24 : 0))
                    text: MiniHeader.displayTitle(bar.title)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 11
                    font.weight: Font.Normal
                    font.letterSpacing: 0.1
                    font.family: bar.fontFamily
                    color: pill.textColor
                    HoverHandler { id: titleHover }
                    ToolTipText { shown: titleHover.hovered; text: MiniHeader.text("scrollTop") }
                }
                Item { visible: bar.locked; width: 6; height: 1 }
                StatusIcon {
                    objectName: "miniHeaderLock"
                    visible: bar.locked
                    name: "lock"
                    tip: MiniHeader.text("unlock")
                    tint: pill.textColor
                    onTapped: bar.lockTapped()
                }
                Item { visible: bar.pinned; width: 4; height: 1 }
                StatusIcon {
                    objectName: "miniHeaderPin"
                    visible: bar.pinned
                    name: "push_pin"
                    tip: MiniHeader.text("unpin")
                    tint: pill.textColor
                    onTapped: bar.pinTapped()
                }
            }
        }
    }

    // A status icon of the pill: 12 px with 4 px around it, its own tap.
    component StatusIcon: Item {
        id: status
        property string name
        property string tip
        property color tint
        signal tapped()
        width: 20; height: 20
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        MaterialIcon { anchors.centerIn: parent; name: status.name; size: 12; color: status.tint }
        // Its own tap: the bar's scroll to the top does not follow.
        MouseArea { id: statusArea; anchors.fill: parent; hoverEnabled: true; onClicked: status.tapped() }
        ToolTipText { shown: statusArea.containsMouse || statusArea.pressed; text: status.tip }
    }
}
