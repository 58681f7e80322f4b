import QtQuick
import Tessik

// The Links tab: a bar of four segments (incoming, outgoing, unlinked
// mentions, related notes) and the chosen segment's list.
Item {
    id: tab
    objectName: "linksTab"
    property LinksTabState state: null
    property string fontFamily: Qt.application.font.family
    readonly property color ink: state ? state.ink : "black"
    readonly property color accent: state ? state.accent : "black"
    readonly property var t: state ? state.texts : ({})
    readonly property color orange: "#F57C00"
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a * c.a) }

    // The segment bar: marks and counts, the label as a tooltip.
    Row {
        id: bar
        x: 12
        y: 8
        width: parent.width - 24
        height: 32
        Repeater {
            model: tab.state ? tab.state.segments : []
            delegate: Rectangle {
                id: seg
                required property var modelData
                required property int index
                objectName: "linksSegment_" + index
                readonly property bool selected: tab.state !== null && tab.state.segment === index
                width: bar.width / 4
                height: bar.height
                radius: 8
                color: selected ? tab.tint(tab.accent, 0.12) : "transparent"
                Behavior on color { ColorAnimation { duration: 150 } }
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: seg.modelData.icon
                        size: 16
                        color: seg.selected ? tab.accent : tab.tint(tab.ink, 0.6)
                    }
                    Text {
                        objectName: "linksSegmentCount_" + seg.index
                        anchors.verticalCenter: parent.verticalCenter
                        text: seg.modelData.count
                        font.pixelSize: 12
                        font.family: tab.fontFamily
                        font.weight: seg.selected ? Font.DemiBold : Font.Normal
                        color: seg.modelData.warning ? tab.orange : seg.selected ? tab.accent : tab.tint(tab.ink, 0.6)
                    }
                }
                HoverHandler { id: segHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: tab.state.selectSegment(seg.index) }
                ToolTipText { y: seg.height + 4; waitMs: 400; shown: segHover.hovered; text: seg.modelData.tooltip }
            }
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        readonly property int segment: tab.state ? tab.state.segment : 0
        readonly property var rows: !tab.state ? []
                                   : segment === 0 ? tab.state.incomingRows
                                   : segment === 1 ? tab.state.outgoingRows
                                   : segment === 2 ? tab.state.suggestionRows : tab.state.relatedRows

        // Empty states: a faint mark, a line and a hint.
        Column {
            objectName: "linksEmpty"
            visible: content.rows.length === 0 && !(content.segment === 3 && tab.state && tab.state.loadingRelated)
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 8
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: ["call_received", "call_made", "link_off", "hub"][content.segment]
                size: 40
                color: tab.tint(tab.ink, 0.2)
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: [tab.t.incomingEmpty, tab.t.outgoingEmpty, tab.t.unlinkedEmpty, tab.t.relatedEmpty][content.segment] || ""
                font.pixelSize: 14
                font.family: tab.fontFamily
                color: tab.tint(tab.ink, 0.7)
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: [tab.t.incomingHint, tab.t.outgoingHint, tab.t.unlinkedHint, tab.t.findRelated][content.segment] || ""
                font.pixelSize: 12
                font.family: tab.fontFamily
                color: tab.tint(tab.ink, 0.45)
            }
            Text {
                objectName: "linksShowDismissed"
                visible: content.segment === 2 && tab.state !== null && tab.state.dismissedCount > 0
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.t.showDismissed || ""
                font.pixelSize: 12
                font.family: tab.fontFamily
                color: tab.accent
                TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: tab.state.resetDismissed() }
            }
            Text {
                objectName: "linksFindRelated"
                visible: content.segment === 3
                anchors.horizontalCenter: parent.horizontalCenter
                text: "↻ " + (tab.t.findRelated || "")
                font.pixelSize: 12
                font.family: tab.fontFamily
                color: tab.accent
                TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: tab.state.refreshRelated() }
            }
        }
        BusyIndicatorRing {
            visible: content.segment === 3 && tab.state !== null && tab.state.loadingRelated && content.rows.length === 0
            anchors.centerIn: parent
            width: 24; height: 24
        }

        // The unlinked list's header: how many, and Reset while any is dismissed.
        Item {
            id: header
            visible: (content.segment === 2 || content.segment === 3) && content.rows.length > 0
            anchors.left: parent.left
            anchors.right: parent.right
            height: visible ? 28 : 0
            Text {
                objectName: "linksFoundHeader"
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: content.segment === 2 ? (tab.t.found || "") : (tab.t.relatedHeader || "")
                font.pixelSize: 12
                font.family: tab.fontFamily
                color: tab.tint(tab.ink, 0.6)
            }
            Text {
                objectName: "linksReset"
                visible: content.segment === 2 && tab.state !== null && tab.state.dismissedCount > 0
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: tab.t.reset || ""
                font.pixelSize: 12
                font.family: tab.fontFamily
                color: tab.accent
                TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: tab.state.resetDismissed() }
            }
            Text {
                visible: content.segment === 3
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "↻"
                font.pixelSize: 14
                color: tab.accent
                opacity: tab.state && tab.state.loadingRelated ? 0.4 : 1
                TapHandler { gesturePolicy: TapHandler.WithinBounds; enabled: !(tab.state && tab.state.loadingRelated); onTapped: tab.state.refreshRelated() }
            }
        }

        ListView {
            id: list
            objectName: "linksList"
            // An empty list would take the presses meant for the empty state's buttons.
            visible: content.rows.length > 0
            anchors.fill: parent
            anchors.topMargin: header.height
            clip: true
            model: content.rows
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                objectName: "linksRow_" + index
                width: list.width
                height: col.implicitHeight + 14
                readonly property bool linkRow: content.segment <= 1
                readonly property bool tappable: linkRow ? modelData.tappable : true
                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    radius: 8
                    color: rowHover.hovered && row.tappable ? tab.tint(tab.ink, 0.05) : "transparent"
                }
                Rectangle {
                    visible: row.linkRow
                    x: 14
                    y: 13
                    width: 6; height: 6; radius: 3
                    color: row.modelData.exists ? tab.tint(tab.accent, 0.6) : Qt.rgba(0.96, 0.49, 0, 0.7)
                }
                Column {
                    id: col
                    x: row.linkRow ? 28 : 14
                    y: 7
                    width: row.width - x - 70
                    spacing: 2
                    Row {
                        spacing: 6
                        Text {
                            objectName: "linksRowTitle"
                            width: Math.min(implicitWidth, col.width - (notCreated.visible ? notCreated.width + 6 : 0))
                            text: row.linkRow ? row.modelData.title : (content.segment === 2 ? row.modelData.text : row.modelData.title)
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.family: tab.fontFamily
                            font.strikeout: row.linkRow && !row.modelData.exists
                            color: tab.ink
                            opacity: row.linkRow && !row.modelData.exists ? 0.5 : 1
                        }
                        Text {
                            visible: row.linkRow && row.modelData.block.length > 0
                            text: "#" + (row.linkRow ? row.modelData.block : "")
                            font.pixelSize: 11
                            font.family: "monospace"
                            color: tab.tint(tab.ink, 0.55)
                        }
                        Rectangle {
                            id: notCreated
                            visible: row.linkRow && !row.modelData.exists
                            width: ncText.implicitWidth + 8
                            height: ncText.implicitHeight + 2
                            radius: 4
                            color: Qt.rgba(0.96, 0.49, 0, 0.15)
                            Text { id: ncText; anchors.centerIn: parent; text: tab.t.notCreated || ""; font.pixelSize: 10; color: tab.orange }
                        }
                        Text {
                            visible: content.segment === 3
                            text: content.segment === 3 ? row.modelData.score : ""
                            font.pixelSize: 11
                            color: tab.accent
                        }
                    }
                    Text {
                        visible: content.segment === 2
                        text: content.segment === 2 ? "→ " + row.modelData.target : ""
                        font.pixelSize: 11
                        font.family: tab.fontFamily
                        color: tab.tint(tab.ink, 0.55)
                    }
                    Text {
                        visible: content.segment === 0 && row.modelData.context.length > 0
                        width: col.width
                        textFormat: Text.StyledText
                        text: content.segment === 0 ? (tab.escaped(row.modelData.contextBefore) + "<b>" + tab.escaped(row.modelData.contextMatch) + "</b>" + tab.escaped(row.modelData.contextAfter)) : ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        font.family: tab.fontFamily
                        color: tab.tint(tab.ink, 0.6)
                    }
                    Text {
                        visible: row.linkRow && row.modelData.tags.length > 0
                        text: row.linkRow ? row.modelData.tags : ""
                        font.pixelSize: 11
                        font.family: tab.fontFamily
                        color: tab.tint(tab.ink, 0.45)
                    }
                }
                HoverHandler { id: rowHover; cursorShape: row.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor }
                // Taken for itself: the page lies under the panel.
                TapHandler {
                    gesturePolicy: TapHandler.WithinBounds
                    enabled: row.tappable
                    onTapped: {
                        if (content.segment <= 1) tab.state.openLink(content.segment === 0, row.index)
                        else if (content.segment === 2) tab.state.acceptSuggestion(row.index)
                        else tab.state.openRelated(row.index)
                    }
                }
                MaterialIcon {
                    visible: row.linkRow && row.tappable
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.linkRow && row.modelData.block.length > 0 ? "place" : "chevron_right"
                    size: 16
                    color: tab.tint(tab.ink, 0.4)
                }
                // Convert or ignore a mention.
                Row {
                    visible: content.segment === 2
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Repeater {
                        model: [
                            { id: "accept", icon: "add_link" },
                            { id: "ignore", icon: "close" }
                        ]
                        delegate: Item {
                            required property var modelData
                            objectName: "linksSuggestion_" + modelData.id
                            width: 28; height: 28
                            MaterialIcon { anchors.centerIn: parent; name: modelData.icon; size: 16; color: tab.tint(tab.ink, btnHover.hovered ? 0.8 : 0.5) }
                            HoverHandler { id: btnHover }
                            // Takes the press, so the row under it does not also accept.
                            MouseArea {
                                anchors.fill: parent
                                onClicked: modelData.id === "accept" ? tab.state.acceptSuggestion(row.index) : tab.state.dismissSuggestion(row.index)
                            }
                            ToolTipText { y: 30; shown: btnHover.hovered; text: modelData.id === "accept" ? (tab.t.convert || "") : (tab.t.ignore || "") }
                        }
                    }
                }
            }
        }
    }

    function escaped(s) { return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
}
