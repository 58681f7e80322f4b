import QtQuick
import Tessik

// The open note's links under its page: a header with the two directions
// and a chevron, then the rows of the chosen direction. Nothing at all when
// no link leads here or away.
Item {
    id: root
    required property BacklinksPanelController controller
    readonly property BacklinksPanelController c: controller
    readonly property color ink: c.ink
    readonly property color subtle: c.subtle
    readonly property color orange: "#E07B00"
    function alpha(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    objectName: "backlinksPanel"
    visible: c.hasLinks
    implicitHeight: c.hasLinks ? header.height + body.height : 0
    clip: true

    component Icon: Text {
        property string glyph: ""
        property real size: 14
        text: glyph
        font.family: "Material Icons"
        font.pixelSize: size
    }

    component DirectionButton: Rectangle {
        id: button
        property string label: ""
        property int count: 0
        property bool selected: false
        property bool warning: false
        signal tapped()
        radius: 4
        color: root.alpha(root.ink, selected ? 0.12 : 0.05)
        width: buttonRow.implicitWidth + 16
        height: buttonRow.implicitHeight + 6
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 4
            Text {
                text: button.label
                font.pixelSize: 11
                font.weight: button.selected ? 600 : 400
                color: root.alpha(root.ink, 0.75)
            }
            Rectangle {
                objectName: "countBadge"
                radius: 6
                color: button.warning ? root.alpha(root.orange, 0.16) : root.alpha(root.ink, 0.12)
                width: badgeRow.implicitWidth + 8
                height: badgeRow.implicitHeight + 2
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 2
                    Icon { visible: button.warning; glyph: "warning"; size: 10; color: root.orange }
                    Text {
                        text: button.count
                        font.pixelSize: 10; font.weight: 700
                        color: button.warning ? root.orange : root.alpha(root.ink, 0.7)
                    }
                }
            }
        }
        TapHandler { onTapped: button.tapped() }
    }

    Item {
        id: header
        objectName: "backlinksHeader"
        width: parent.width
        height: 36
        TapHandler { onTapped: root.c.toggleExpanded() }
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Icon { glyph: "link"; size: 16; color: root.alpha(root.subtle, 0.8); anchors.verticalCenter: parent.verticalCenter }
            DirectionButton {
                objectName: "incomingButton"
                label: root.c.incomingLabel
                count: root.c.incomingCount
                selected: !root.c.outgoing
                onTapped: root.c.selectDirection(false)
            }
            DirectionButton {
                objectName: "outgoingButton"
                label: root.c.outgoingLabel
                count: root.c.outgoingCount
                selected: root.c.outgoing
                warning: root.c.outgoingWarning
                onTapped: root.c.selectDirection(true)
            }
        }
        Icon {
            objectName: "backlinksChevron"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            glyph: "expand_more"
            size: 18
            color: root.alpha(root.subtle, 0.8)
            rotation: root.c.expanded ? 0 : -90
            Behavior on rotation { NumberAnimation { duration: 200 } }
        }
    }

    Item {
        id: body
        objectName: "backlinksBody"
        anchors.top: header.bottom
        width: parent.width
        height: root.c.expanded ? list.implicitHeight + 8 : 0
        opacity: root.c.expanded ? 1 : 0
        Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
        Behavior on opacity { NumberAnimation { duration: 250 } }

        Column {
            id: list
            x: 12
            width: parent.width - 24
            spacing: 2
            Text {
                text: root.c.caption
                font.pixelSize: 11
                color: root.alpha(root.ink, 0.5)
                bottomPadding: 4
            }
            Text {
                objectName: "backlinksEmpty"
                visible: root.c.rows.length === 0
                text: root.c.emptyText
                font.pixelSize: 12
                font.italic: true
                color: root.alpha(root.ink, 0.45)
            }
            Repeater {
                model: root.c.rows
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "backlinkRow" + index
                    width: list.width
                    height: rowColumn.implicitHeight + 10
                    radius: 4
                    color: rowHover.hovered && modelData.exists ? root.alpha(root.ink, 0.05) : "transparent"
                    HoverHandler { id: rowHover; cursorShape: row.modelData.exists ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    TapHandler { onTapped: root.c.openRow(row.index) }
                    Rectangle {
                        x: 6; y: 11
                        width: 6; height: 6; radius: 3
                        color: row.modelData.exists ? root.alpha(root.subtle, 0.7) : root.orange
                    }
                    Column {
                        id: rowColumn
                        x: 20
                        y: 5
                        width: parent.width - 44
                        spacing: 2
                        Row {
                            spacing: 6
                            width: parent.width
                            Text {
                                objectName: "backlinkTitle"
                                text: row.modelData.title
                                font.pixelSize: 13
                                font.strikeout: !row.modelData.exists
                                color: root.alpha(root.ink, row.modelData.exists ? 0.85 : 0.45)
                                elide: Text.ElideRight
                                width: Math.min(implicitWidth, parent.width - 140)
                            }
                            Rectangle {
                                visible: row.modelData.blockId.length > 0
                                radius: 3
                                color: root.alpha(root.ink, 0.07)
                                width: blockRow.implicitWidth + 8
                                height: blockRow.implicitHeight + 2
                                Row {
                                    id: blockRow
                                    anchors.centerIn: parent
                                    spacing: 2
                                    Icon { glyph: "tag"; size: 10; color: root.alpha(root.subtle, 0.8) }
                                    Text {
                                        text: row.modelData.blockId
                                        font.family: "monospace"
                                        font.pixelSize: 10
                                        color: root.alpha(root.ink, 0.6)
                                    }
                                }
                            }
                            Rectangle {
                                visible: !row.modelData.exists
                                radius: 3
                                color: root.alpha(root.orange, 0.14)
                                width: missingText.implicitWidth + 8
                                height: missingText.implicitHeight + 2
                                Text {
                                    id: missingText
                                    anchors.centerIn: parent
                                    text: row.modelData.notCreated
                                    font.pixelSize: 10
                                    color: root.orange
                                }
                            }
                        }
                        Text {
                            objectName: "backlinkContext"
                            visible: row.modelData.hasContext
                            width: parent.width
                            textFormat: Text.StyledText
                            text: row.modelData.hasContext ? root.snippet(row.modelData) : ""
                            font.pixelSize: 11
                            color: root.alpha(root.ink, 0.55)
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                        }
                    }
                    Icon {
                        visible: row.modelData.exists
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        y: 6
                        glyph: row.modelData.blockId.length > 0 ? "gps_fixed" : "subdirectory_arrow_left"
                        size: 14
                        color: root.alpha(root.subtle, 0.5)
                    }
                }
            }
        }
    }

    function escaped(t) { return t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
    // The title's first occurrence stronger, on a faint ground.
    function snippet(r) {
        if (r.match.length === 0) return escaped(r.before)
        return escaped(r.before) + "<b><span style=\"background-color:" + Qt.tint(c.paper, alpha(ink, 0.1)) + "\">" + escaped(r.match)
               + "</span></b>" + escaped(r.after)
    }
}
