import QtQuick
import Tessik

// One template of the Insert template tab: its category's accent bar, the
// emoji, the title, a short preview and up to three chips; stronger while
// the pointer is over it.
Item {
    id: card
    property var entry: ({})
    property color ink: "#DE000000"
    property color accentOnHover: "#3F51B5"
    property string fontFamily: Qt.application.font.family
    readonly property color accent: entry.accent !== undefined ? entry.accent : "#9BA4B5"
    readonly property bool hovered: hover.hovered
    readonly property string text: entry.name || ""
    signal tapped()
    function fade(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }
    implicitHeight: Math.max(64, texts.implicitHeight + 20)

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 10
        color: card.fade(card.ink, card.hovered ? 0.06 : 0.03)
        border.width: 1
        border.color: card.fade(card.ink, card.hovered ? 0.18 : 0.08)
        Behavior on color { ColorAnimation { duration: 150 } }
        Behavior on border.color { ColorAnimation { duration: 150 } }
        clip: true
        Rectangle { width: 3; height: parent.height; color: card.accent }
    }
    // A soft shadow while hovered.
    Rectangle {
        z: -1
        x: 0; y: 2
        width: parent.width; height: parent.height
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.08)
        opacity: card.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    Rectangle {
        id: emojiBox
        x: 13
        anchors.verticalCenter: parent.verticalCenter
        width: 40; height: 40
        radius: 10
        color: card.fade(card.accent, 0.14)
        Text { anchors.centerIn: parent; text: card.entry.emoji || "🧩"; font.pixelSize: 20 }
    }

    Column {
        id: texts
        anchors.left: emojiBox.right
        anchors.leftMargin: 10
        anchors.right: arrow.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            width: parent.width
            text: card.entry.name || ""
            elide: Text.ElideRight
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.family: card.fontFamily
            color: card.ink
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: card.entry.preview || ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: 1.4
            font.pixelSize: 11
            font.family: card.fontFamily
            color: card.fade(card.ink, 0.55)
        }
        Flow {
            width: parent.width
            spacing: 4
            visible: chipRepeater.count > 0
            Repeater {
                id: chipRepeater
                model: {
                    const out = []
                    if (card.entry.category) out.push({ text: card.entry.category, color: card.accent })
                    for (const tag of (card.entry.tags || [])) out.push({ text: tag, color: card.fade(card.ink, 0.45) })
                    return out
                }
                delegate: Rectangle {
                    radius: 4
                    height: chipText.implicitHeight + 4
                    width: chipText.implicitWidth + 10
                    color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, 0.12)
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: modelData.text
                        font.pixelSize: 9
                        font.weight: Font.Medium
                        font.family: card.fontFamily
                        color: modelData.color
                    }
                }
            }
        }
    }

    MaterialIcon {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow_forward"
        size: 16
        color: card.hovered ? card.accentOnHover : card.fade(card.ink, 0.3)
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: card.tapped() }
}
