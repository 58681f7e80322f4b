import QtQuick
import Tessik

// The tag assistant's bubble: a frosted card of up to three suggested tags,
// each accepted or rejected, with "Accept all" and "Don't show again". Its
// header drags it about inside the item it sits in.
Item {
    id: bubble
    objectName: "tagAssistantBubble"
    property TagAssistantState assistant: null
    property color ink: "#1B1C18"
    property color paper: "white"
    property string fontFamily: Qt.application.font.family
    readonly property color accent: "#5C6BC0"
    readonly property color ruleColor: "#26A69A"
    readonly property var t: assistant ? assistant.texts : ({})
    // Where the drag has moved it from its resting place.
    property real dragX: 0
    property real dragY: 0
    // The area it may be dragged in, and where it rests in that area.
    property real stackWidth: 0
    property real stackHeight: 0
    property real restX: 0
    property real restY: 0
    width: Math.max(0, Math.min(300, stackWidth - 48))
    height: panel.implicitHeight
    function fade(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Slides up a little and fades in once, when it first shows.
    opacity: 0
    // It takes no input until it has come in: loaded under the pointer, its
    // header's drag took the presses of the first frames, which the user,
    // seeing nothing there yet, meant for what lies under it.
    property bool entered: false
    enabled: entered
    transform: Translate { id: slide; x: bubble.dragX; y: bubble.dragY + bubble.entrance }
    property real entrance: height * 0.3
    Component.onCompleted: enter.start()
    ParallelAnimation {
        id: enter
        NumberAnimation { target: bubble; property: "entrance"; to: 0; duration: 350; easing.type: Easing.OutBack; easing.overshoot: 1.2 }
        NumberAnimation { target: bubble; property: "opacity"; to: 1; duration: 350; easing.type: Easing.OutCubic }
        // The animation leaves the binding in place: without this, a chip
        // going shrank the bubble and the binding dropped it by a third of
        // its new height, away from its place and under the pointer.
        onFinished: {
            bubble.entrance = 0
            bubble.entered = true
        }
    }

    FrostedPanel {
        id: panel
        width: bubble.width
        surface: Qt.tint(bubble.paper, bubble.fade(bubble.ink, 0.03))
        onSurface: bubble.ink
        radius: 14
        padding: 12
        borderColor: bubble.fade(bubble.accent, 0.35)
        Column {
            width: bubble.width - 24
            spacing: 10
            // The header is the drag handle.
            Item {
                objectName: "tagAssistantHeader"
                width: parent.width
                height: 22
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Text { text: "✨"; color: bubble.accent; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "tagAssistantTitle"
                        text: bubble.t.title || ""
                        color: bubble.ink
                        font.pixelSize: 13; font.weight: Font.DemiBold; font.family: bubble.fontFamily
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Repeater {
                        model: (bubble.assistant && bubble.assistant.aiPill ? [{ id: "ai", icon: "auto_awesome", label: "AI", colour: bubble.accent }] : [])
                               .concat(bubble.assistant && bubble.assistant.rulePill ? [{ id: "rule", icon: "tune", label: bubble.t.rule || "", colour: bubble.ruleColor }] : [])
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "tagAssistantPill_" + modelData.id
                            anchors.verticalCenter: parent.verticalCenter
                            height: 18
                            width: pillRow.implicitWidth + 10
                            radius: 9
                            color: bubble.fade(modelData.colour, 0.12)
                            Row {
                                id: pillRow
                                anchors.centerIn: parent
                                spacing: 3
                                MaterialIcon { name: modelData.icon; size: 11; color: modelData.colour; anchors.verticalCenter: parent.verticalCenter }
                                Text { text: modelData.label; font.pixelSize: 10; font.weight: Font.DemiBold; color: modelData.colour; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                    }
                }
                DragHandler {
                    id: drag
                    target: null
                    cursorShape: Qt.ClosedHandCursor
                    property real startX: 0
                    property real startY: 0
                    onActiveChanged: {
                        if (!active) return
                        startX = bubble.dragX
                        startY = bubble.dragY
                        if (bubble.assistant) bubble.assistant.interacted()
                    }
                    onTranslationChanged: bubble.moveTo(startX + translation.x, startY + translation.y)
                }
                HoverHandler { cursorShape: Qt.OpenHandCursor }
                Item {
                    objectName: "tagAssistantClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22; height: 22
                    MaterialIcon { anchors.centerIn: parent; name: "close"; size: 15; color: bubble.fade(bubble.ink, closeHover.hovered ? 0.8 : 0.5) }
                    HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: bubble.assistant.dismiss() }
                }
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: bubble.assistant ? bubble.assistant.chips : []
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        required property int index
                        objectName: "tagAssistantChip_" + index
                        property bool leaving: false
                        property string pending: ""
                        height: 28
                        width: chipRow.implicitWidth + 16
                        radius: 14
                        color: bubble.fade(bubble.accent, chipHover.hovered ? 0.16 : 0.09)
                        border.color: bubble.fade(bubble.accent, chipHover.hovered ? 0.5 : 0.3)
                        transformOrigin: Item.Left
                        HoverHandler { id: chipHover }
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 4
                            Text {
                                objectName: "tagAssistantChipName"
                                text: chip.modelData.name
                                color: bubble.ink
                                font.pixelSize: 12; font.family: bubble.fontFamily
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            // Its place is kept while the pointer is away: a mark
                            // appearing under the pointer moved the check mark the
                            // pointer was heading for, and the click missed it.
                            Item {
                                objectName: "tagAssistantChipInfo"
                                visible: chip.modelData.reasons.length > 0
                                width: 16; height: 16
                                anchors.verticalCenter: parent.verticalCenter
                                MaterialIcon { anchors.centerIn: parent; visible: chipHover.hovered; name: "info_outline"; size: 13; color: bubble.fade(bubble.ink, 0.5) }
                                HoverHandler { id: infoHover }
                                ToolTipText { y: 20; shown: infoHover.hovered; text: chip.modelData.reasons }
                            }
                            Repeater {
                                model: [
                                    { id: "accept", colour: bubble.accent, icon: "check" },
                                    { id: "reject", colour: bubble.ink, icon: "close" }
                                ]
                                delegate: Rectangle {
                                    required property var modelData
                                    objectName: "tagAssistantChip_" + modelData.id
                                    width: 20; height: 20; radius: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: bubble.fade(modelData.colour, chipHover.hovered ? 0.16 : 0.08)
                                    MaterialIcon { anchors.centerIn: parent; name: modelData.icon; size: 13; color: modelData.colour }
                                    TapHandler {
                                        enabled: !chip.leaving
                                        onTapped: { chip.pending = modelData.id; chip.leaving = true; leave.start() }
                                    }
                                }
                            }
                        }
                        // Shrinks and fades, then the decision is made.
                        ParallelAnimation {
                            id: leave
                            NumberAnimation { target: chip; property: "scale"; to: 0.6; duration: 200; easing.type: Easing.InBack }
                            NumberAnimation { target: chip; property: "opacity"; to: 0; duration: 200; easing.type: Easing.InCubic }
                            onFinished: {
                                if (!bubble.assistant) return
                                bubble.assistant.interacted()
                                if (chip.pending === "accept") bubble.assistant.accept(chip.modelData.tagId)
                                else bubble.assistant.reject(chip.modelData.tagId)
                            }
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 6
                Repeater {
                    model: [{ id: "dontShow", label: bubble.t.dontShow || "", colour: bubble.ink, primary: false },
                            { id: "acceptAll", label: bubble.t.acceptAll || "", colour: bubble.accent, primary: true }]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "tagAssistant_" + modelData.id
                        height: 26
                        width: label.implicitWidth + 20
                        radius: 8
                        color: bubble.fade(modelData.colour, (modelData.primary ? 0.1 : 0) + (btnHover.hovered ? 0.08 : 0))
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: modelData.label
                            color: modelData.colour
                            font.pixelSize: 12; font.family: bubble.fontFamily
                            font.weight: modelData.primary ? Font.DemiBold : Font.Normal
                        }
                        HoverHandler { id: btnHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler {
                            onTapped: {
                                if (modelData.id === "acceptAll") { bubble.assistant.interacted(); bubble.assistant.acceptAll() }
                                else bubble.assistant.disableForGood()
                            }
                        }
                    }
                }
            }
        }
    }

    // Kept inside the stack: each coordinate between its two edges.
    function moveTo(x, y) {
        if (!bubble.assistant || bubble.width <= 0 || bubble.height <= 0 || stackWidth <= 0) return
        dragX = bubble.assistant.clampLoose(x, -restX, stackWidth - bubble.width - restX)
        dragY = bubble.assistant.clampLoose(y, -restY, stackHeight - bubble.height - restY)
    }
}
