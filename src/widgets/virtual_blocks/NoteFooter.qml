import QtQuick
import Tessik

// The links footer: a header row with two tabs and a chevron, and the list of
// the selected tab, cross-faded in and out.
Item {
    id: root
    required property NoteFooterController controller
    readonly property NoteFooterController c: controller
    readonly property color ink: c.ink
    readonly property color subtle: c.subtleInk
    function alpha(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    objectName: "noteFooter"
    visible: !c.empty
    implicitHeight: c.empty ? 0 : 24 + 1 + headerRow.height + listBox.height

    Rectangle { y: 24; width: parent.width; height: 1; color: root.alpha(root.subtle, 0.25) }

    component Icon: Text {
        property string glyph: ""
        property real size: 14
        text: glyph
        font.family: "Material Icons"
        font.pixelSize: size
    }

    component Tab: Rectangle {
        id: tab
        required property var fr
        property string label: ""
        property int count: 0
        property bool selected: false
        signal tapped()
        radius: 4
        color: tab.fr.alpha(tab.fr.ink, selected ? 0.12 : 0.06)
        width: Math.min(tabRow.implicitWidth + 16, 200)
        height: tabRow.implicitHeight + 6
        Row {
            id: tabRow
            anchors.centerIn: parent
            spacing: 4
            Text {
                text: tab.label
                font.pixelSize: 10
                font.weight: tab.selected ? 600 : 400
                color: tab.fr.alpha(tab.fr.ink, 0.7)
                elide: Text.ElideRight
            }
            Rectangle {
                radius: 6
                color: tab.fr.alpha(tab.fr.ink, 0.15)
                width: countText.implicitWidth + 8
                height: countText.implicitHeight + 2
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: tab.count
                    font.pixelSize: 9; font.weight: 700
                    color: tab.fr.alpha(tab.fr.ink, 0.7)
                }
            }
        }
        MouseArea { anchors.fill: parent; onClicked: tab.tapped() }
    }

    Rectangle {
        id: headerRow
        objectName: "footerHeaderRow"
        y: 25
        width: parent.width
        height: headerContent.implicitHeight + 20
        color: rowHover.hovered ? root.alpha(root.ink, 0.05) : "transparent"
        HoverHandler { id: rowHover }
        MouseArea { anchors.fill: parent; onClicked: root.c.headerRowTapped() }
        Row {
            id: headerContent
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Icon { glyph: "link"; size: 14; color: root.alpha(root.subtle, 0.6); anchors.verticalCenter: parent.verticalCenter }
            Item { width: 8; height: 1 }
            Tab {
                fr: root
                objectName: "incomingTab"
                label: root.c.incomingLabel
                count: root.c.incomingCount
                selected: !root.c.outgoingSelected
                onTapped: root.c.tabTapped(false)
            }
            Item { width: 6; height: 1 }
            Tab {
                fr: root
                objectName: "outgoingTab"
                label: root.c.outgoingLabel
                count: root.c.outgoingCount
                selected: root.c.outgoingSelected
                onTapped: root.c.tabTapped(true)
            }
        }
        Icon {
            objectName: "footerChevron"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            glyph: "expand_more"
            size: 18
            color: root.alpha(root.subtle, 0.6)
            rotation: root.c.expanded ? 0 : -90
            Behavior on rotation { NumberAnimation { duration: 200 } }
        }
    }

    Item {
        id: listBox
        objectName: "footerList"
        y: headerRow.y + headerRow.height
        width: parent.width
        clip: true
        height: root.c.expanded ? listColumn.implicitHeight : 0
        opacity: root.c.expanded ? 1 : 0
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Column {
            id: listColumn
            width: parent.width
            Item { width: 1; height: root.c.rows.length > 0 ? 0 : 12 }
            Text {
                objectName: "footerEmpty"
                visible: root.c.rows.length === 0
                text: root.c.emptyText
                font.italic: true; font.pixelSize: 11
                color: root.alpha(root.subtle, 0.5)
            }
            Item { width: 1; height: root.c.rows.length > 0 ? 0 : 12 }
            Text {
                visible: root.c.rows.length > 0
                text: root.c.caption
                font.pixelSize: 10
                color: root.alpha(root.ink, 0.4)
                bottomPadding: 8
            }
            Repeater {
                model: root.c.rows
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "footerEntry_" + index
                    width: listColumn.width
                    height: entryRow.implicitHeight + 12
                    color: entryHover.hovered ? root.alpha(root.ink, 0.05) : "transparent"
                    HoverHandler { id: entryHover }
                    Row {
                        id: entryRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0
                        Rectangle {
                            width: 4; height: 4; radius: 2
                            anchors.verticalCenter: parent.verticalCenter
                            color: entry.modelData.missing ? Qt.rgba(1, 0.6, 0, 0.7) : root.alpha(root.subtle, 0.5)
                        }
                        Item { width: 12; height: 1 }
                        Text {
                            objectName: "footerEntryTitle"
                            text: entry.modelData.title
                            font.pixelSize: 11
                            font.strikeout: entry.modelData.missing
                            color: root.alpha(root.ink, entry.modelData.missing ? 0.4 : 0.8)
                            elide: Text.ElideRight
                            width: Math.min(implicitWidth, listColumn.width - 160)
                        }
                        Item { width: 6; height: 1; visible: entry.modelData.blockBadge !== "" }
                        Rectangle {
                            visible: entry.modelData.blockBadge !== ""
                            radius: 3
                            color: root.alpha(root.ink, 0.08)
                            width: badgeRow.implicitWidth + 8
                            height: badgeRow.implicitHeight + 2
                            anchors.verticalCenter: parent.verticalCenter
                            Row {
                                id: badgeRow
                                anchors.centerIn: parent
                                spacing: 2
                                Icon { glyph: "tag"; size: 9; color: root.alpha(root.ink, 0.4) }
                                Text {
                                    text: entry.modelData.blockBadge
                                    font.family: "monospace"; font.pixelSize: 9
                                    color: root.alpha(root.ink, 0.5)
                                }
                            }
                        }
                        Item { width: 6; height: 1; visible: entry.modelData.missing }
                        Rectangle {
                            visible: entry.modelData.missing
                            radius: 3
                            color: Qt.rgba(1, 0.6, 0, 0.15)
                            width: missingText.implicitWidth + 8
                            height: missingText.implicitHeight + 2
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                id: missingText
                                anchors.centerIn: parent
                                text: root.c.notCreatedLabel
                                font.pixelSize: 9
                                color: Qt.rgba(1, 0.6, 0, 0.8)
                            }
                        }
                    }
                    Icon {
                        visible: entry.modelData.icon !== ""
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: entry.modelData.icon
                        size: 12
                        color: root.alpha(root.subtle, 0.3)
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !entry.modelData.missing
                        cursorShape: entry.modelData.missing ? Qt.ArrowCursor : Qt.PointingHandCursor
                        onClicked: root.c.entryTapped(entry.index)
                    }
                }
            }
            Item { width: 1; height: root.c.rows.length > 0 ? 16 : 0 }
        }
    }
}
