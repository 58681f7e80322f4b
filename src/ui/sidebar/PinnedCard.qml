import QtQuick
import Tessik

// The card of pinned notes heading a list, drawn one list row at a time so
// the list stays lazy: "header" (title, count, show/hide), "row" (the frame
// behind one note row) and "footer" (expand or fold). The home page decides
// which notes are rows; this only draws and reports taps.
Item {
    id: card
    property NotesApp app
    property string part: "header"
    property int totalCount: 0
    property bool isHidden: false
    property bool isExpanded: false
    // The footer shows only with more than one pinned note while shown.
    readonly property bool footerShown: !isHidden && totalCount > 1
    readonly property bool last: part === "footer" || (part === "header" && isHidden) || (part === "row" && !footerShown)
    signal toggleHidden()
    signal toggleExpanded()
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // The frame: surface container, radius 12 at the card's two ends, a faint outline.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            x: 0
            width: parent.width
            y: card.part === "header" ? 0 : -14
            height: parent.height + (card.part === "header" ? 0 : 14) + (card.last ? 0 : 14)
            radius: 12
            color: card.app.colors.surfaceContainer
            border.width: 1
            border.color: card.tint(card.app.colors.outlineVariant, 0.4)
        }
    }

    Item {
        objectName: "pinnedHeader"
        visible: card.part === "header"
        anchors.fill: parent
        MaterialIcon {
            id: pinIcon
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "push_pin"
            size: 15
            color: card.app.colors.primary
        }
        Text {
            anchors.left: pinIcon.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: card.t("Pinned Notes", "置顶笔记")
            font.family: card.app.fontFamily
            font.pixelSize: 12
            font.bold: true
            color: card.app.colors.primary
        }
        Text {
            objectName: "pinnedCount"
            visible: card.footerShown
            anchors.right: toggle.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: card.totalCount
            font.pixelSize: 11
            color: card.tint(card.app.colors.primary, 0.6)
        }
        Item {
            id: toggle
            objectName: "pinnedCardToggle"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 28; height: 28
            MaterialIcon {
                anchors.centerIn: parent
                name: card.isHidden ? "unfold_more" : "unfold_less"
                size: 16
                color: card.tint(card.app.colors.primary, 0.75)
            }
            HoverHandler { id: toggleHover }
            TapHandler { onTapped: card.toggleHidden() }
            ToolTipText { shown: toggleHover.hovered; text: card.isHidden ? card.t("Show Pinned", "显示置顶") : card.t("Hide Pinned", "隐藏置顶") }
        }
    }

    Item {
        objectName: "pinnedCardFooter"
        visible: card.part === "footer"
        anchors.fill: parent
        clip: true
        // Shaded toward the card's edge while folded.
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 11
            visible: !card.isExpanded
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: card.tint(card.app.colors.surfaceVariant, 0.15) }
            }
        }
        Row {
            anchors.centerIn: parent
            spacing: 2
            Text {
                objectName: "pinnedCardFooterText"
                anchors.verticalCenter: parent.verticalCenter
                text: card.isExpanded ? card.t("Fold Up", "收起")
                                      : card.t("Expand More (", "展开更多 (") + (card.totalCount - 1) + ")"
                font.family: card.app.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: card.tint(card.app.colors.primary, 0.8)
            }
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "expand_more"
                size: 16
                color: card.tint(card.app.colors.primary, 0.8)
                rotation: card.isExpanded ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 300; easing.type: Easing.InOutBack } }
            }
        }
        TapHandler { onTapped: card.toggleExpanded() }
    }
}
