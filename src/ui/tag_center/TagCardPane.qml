import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The card view: a grid of tag cards after a card that creates a tag.
// Control-click marks a card for the page's multi-selection; a double click
// renames the tag in place.
Item {
    id: pane
    objectName: "tagCardView"
    property TagCenterPage page
    readonly property DialogTheme theme: page.theme
    function t(en, zh) { return page.chinese ? zh : en }
    Column {
        visible: !pane.page.hasTags
        anchors.centerIn: parent
        spacing: 16
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "label_off"; size: 64; color: pane.theme.alpha(pane.theme.outline, 0.5) }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: pane.page.emptyText
            font.pixelSize: 16; color: pane.theme.outline
        }
    }
    GridView {
        id: grid
        objectName: "tagCardGrid"
        visible: pane.page.hasTags
        anchors.fill: parent
        anchors.margins: 16
        clip: true
        readonly property int columns: Math.max(1, Math.ceil((width + 12) / (280 + 12)))
        cellWidth: width / columns
        cellHeight: (cellWidth - 12) / 1.6 + 12
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: [{ create: true }].concat(pane.page.cardRows)
        delegate: Item {
            id: cell
            required property var modelData
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                objectName: "tagCardNew"
                visible: cell.index === 0
                x: 6; y: 6
                width: parent.width - 12; height: parent.height - 12
                radius: 12
                color: "transparent"
                border.width: 1.5
                border.color: pane.theme.outlineVariant
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 40; height: 40; radius: 20
                        color: pane.theme.alpha(pane.theme.primaryContainer, 0.5)
                        MaterialIcon { anchors.centerIn: parent; name: "add"; size: 24; color: pane.theme.primary }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: pane.t("New Tag", "新建标签")
                        font.pixelSize: 13; font.weight: Font.Medium; color: pane.theme.onSurface
                    }
                }
                TapHandler { onTapped: pane.page.askCreate() }
            }
            Loader {
                active: cell.index > 0
                x: 6; y: 6
                width: parent.width - 12; height: parent.height - 12
                sourceComponent: Rectangle {
                    id: card
                    readonly property var tag: cell.modelData
                    property bool renaming: false
                    onRenamingChanged: pane.page.setInlineEditing(renaming)
                    Component.onDestruction: if (renaming) pane.page.setInlineEditing(false)
                    Connections {
                        target: pane.page
                        function onInlineEditCancelled() { card.cancelRename() }
                    }
                    // Escape reaches the page first (the dialog's key), which hands it back here.
                    function cancelRename() {
                        if (!renaming) return
                        renaming = false
                        renameField.text = tag.name
                    }
                    objectName: "tagCard_" + tag.tagId
                    radius: 12
                    color: tag.marked ? pane.theme.alpha(pane.theme.primaryContainer, 0.6)
                                      : tag.current ? pane.theme.alpha(tag.color, pane.theme.dark ? 0.2 : 0.1)
                                                    : pane.theme.alpha(pane.theme.surfaceContainerHighest, 0.5)
                    border.width: tag.current ? 2 : 1
                    border.color: tag.current ? tag.color : pane.theme.alpha(pane.theme.outlineVariant, 0.3)
                    Behavior on color { ColorAnimation { duration: 200 } }
                    function startRename() {
                        renameField.text = tag.name
                        renaming = true
                        renameField.forceActiveFocus()
                        renameField.selectAll()
                    }
                    // Enter and the loss of focus each end one rename.
                    function submitRename() {
                        if (!renaming) return
                        renaming = false
                        pane.page.renameFromCard(tag.tagId, renameField.text)
                    }
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: (mouse) => {
                            if (card.renaming) return
                            if (mouse.button === Qt.RightButton) {
                                // Hosted by the pane: a refresh builds the cards again while the menu is open.
                                pane.page.showTagMenu(card.tag.tagId, pane, mapToGlobal(mouse.x, mouse.y))
                            } else if (mouse.modifiers & Qt.ControlModifier) {
                                pane.page.toggleSelection(card.tag.tagId, !card.tag.marked)
                            } else {
                                pane.page.selectTag(card.tag.tagId)
                            }
                        }
                        onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton) card.startRename() }
                    }
                    ToolTipText { shown: cardHover.hovered && card.tag.tooltip !== "" && !card.renaming; text: card.tag.tooltip; waitMs: 400 }
                    HoverHandler { id: cardHover }
                    QVTagChip {
                        visible: !card.renaming
                        x: 12; y: 12
                        width: Math.min(implicitWidth, card.width - 56)
                        label: card.tag.name
                        tagStyle: card.tag.style
                        dark: pane.theme.dark
                        tapEnabled: true
                        onTapped: pane.page.selectTag(card.tag.tagId)
                    }
                    TextField {
                        id: renameField
                        objectName: "tagCardRename_" + card.tag.tagId
                        visible: card.renaming
                        x: 12; y: 10
                        width: card.width - 24
                        height: 28
                        font.pixelSize: 13
                        color: pane.theme.onSurface
                        topPadding: 4; bottomPadding: 4
                        background: Rectangle {
                            radius: 6
                            color: pane.theme.surface
                            border.color: pane.theme.primary
                            border.width: renameField.activeFocus ? 2 : 1
                        }
                        onAccepted: card.submitRename()
                        onActiveFocusChanged: if (!activeFocus) card.submitRename()
                        Keys.onEscapePressed: (event) => {
                            card.cancelRename()
                            event.accepted = true
                        }
                    }
                    Row {
                        x: 12
                        anchors.bottom: preview.top; anchors.bottomMargin: 8
                        spacing: 12
                        Row {
                            spacing: 4
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "description"; size: 14; color: pane.theme.onSurfaceVariant }
                            Text {
                                objectName: "tagCardNotes_" + card.tag.tagId
                                text: card.tag.noteCount
                                font.pixelSize: 12;
                                color: pane.theme.onSurfaceVariant
                            }
                        }
                        Row {
                            visible: card.tag.childCount > 0
                            spacing: 4
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "subdirectory_arrow_right"; size: 14; color: pane.theme.onSurfaceVariant }
                            Text {
                                text: card.tag.childCount
                                font.pixelSize: 12;
                                color: pane.theme.onSurfaceVariant
                            }
                        }
                    }
                    Rectangle {
                        anchors.right: parent.right; anchors.rightMargin: 12
                        anchors.bottom: preview.top; anchors.bottomMargin: 8
                        width: variantText.implicitWidth + 10; height: 18; radius: 4
                        color: pane.theme.surfaceContainerHighest
                        Text {
                            id: variantText
                            anchors.centerIn: parent
                            text: card.tag.variant
                            font.pixelSize: 10; font.weight: Font.Medium
                            color: pane.theme.onSurfaceVariant
                        }
                    }
                    Row {
                        id: preview
                        x: 12
                        anchors.bottom: parent.bottom; anchors.bottomMargin: 12
                        spacing: 8
                        Rectangle {
                            width: 16; height: 16; radius: 4
                            color: card.tag.color
                            border.width: 1; border.color: pane.theme.alpha(pane.theme.outline, 0.3)
                        }
                        MaterialIcon { visible: card.tag.glow; name: "flare"; size: 14; color: card.tag.color }
                    }
                    Rectangle {
                        objectName: "tagCardStyle_" + card.tag.tagId
                        visible: !card.renaming
                        anchors.right: parent.right; anchors.rightMargin: card.tag.marked ? 30 : 6
                        anchors.top: parent.top; anchors.topMargin: 6
                        width: 28; height: 28; radius: 14
                        color: cardStyleHover.hovered ? pane.theme.alpha(pane.theme.onSurface, 0.08) : "transparent"
                        MaterialIcon { anchors.centerIn: parent; name: "palette"; size: 16; color: pane.theme.onSurfaceVariant }
                        HoverHandler { id: cardStyleHover }
                        ToolTipText { shown: cardStyleHover.hovered; text: pane.t("Edit Style", "修改样式") }
                        TapHandler { onTapped: pane.page.showStyleEditor(card.tag.tagId) }
                    }
                    Rectangle {
                        visible: card.tag.marked
                        objectName: "tagCardMark_" + card.tag.tagId
                        anchors.right: parent.right; anchors.rightMargin: 6
                        anchors.top: parent.top; anchors.topMargin: 6
                        width: 20; height: 20; radius: 10
                        color: pane.theme.primary
                        MaterialIcon { anchors.centerIn: parent; name: "check"; size: 14; color: pane.theme.onPrimary }
                    }
                }
            }
        }
    }
}
