import QtQuick
import Tessik

// The bar above a note in the classic layout. The model derives every text;
// the pane acts on taps.
Item {
    id: header
    objectName: "editorHeader"
    property EditorPaneState paneState: null
    property string fontFamily: Qt.application.font.family
    property color surface: "white"
    readonly property EditorHeaderModel model: headerModel
    // Only a shown header edits: the modern layout's own title field sets the
    // same flag while this header stays hidden.
    // The pane's title part: the field's text and whether it is being edited.
    readonly property var titlePart: paneState ? paneState.part("title") : null
    readonly property var lockPart: paneState ? paneState.part("noteLock") : null
    readonly property bool editing: visible && titlePart !== null && titlePart.editingTitle
    readonly property color ink: headerModel.ink
    visible: headerModel.shown
    height: headerModel.shown ? 44 : 0

    EditorHeaderModel {
        id: headerModel
        titleText: header.titlePart ? header.titlePart.titleText : ""
        tags: header.paneState ? header.paneState.headerTags : []
        createdMs: header.paneState ? header.paneState.createdMs : -1
        updated: header.paneState ? header.paneState.noteUpdated : new Date(0)
        backlinkCount: header.paneState ? header.paneState.backlinkCount : 0
        isLocked: header.lockPart !== null && header.lockPart.noteLocked
        isPinned: header.paneState !== null && header.paneState.pinned
        isWysiwyg: header.paneState === null || header.paneState.richMode
        isPreview: header.paneState !== null && header.paneState.part("sourceMode").previewOn
        canPrint: header.paneState !== null
        windowWidth: header.Window.width
        canvasColorHex: header.paneState ? header.paneState.paperColor : ""
    }

    // While the title is edited, a press anywhere else in the window ends the
    // edit without moving the focus, and goes on to what lies there.
    Item {
        parent: header.Window.window ? header.Window.window.contentItem : header
        anchors.fill: parent
        z: 100000
        visible: header.editing
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: function(mouse) {
                const p = mapToItem(titleEdit, mouse.x, mouse.y)
                if (!titleEdit.contains(p) && header.titlePart) header.titlePart.commitTitle(false)
                mouse.accepted = false
            }
        }
    }

    component IconButton: Item {
        id: ib
        property string icon
        property string tip
        property real iconOpacity: 0.7
        signal tapped()
        width: 30; height: 30
        Rectangle { anchors.fill: parent; radius: 15; color: header.ink; opacity: ibHover.hovered ? 0.08 : 0 }
        MaterialIcon { anchors.centerIn: parent; name: ib.icon; size: 17; color: header.ink; opacity: ib.iconOpacity }
        HoverHandler { id: ibHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: ib.tapped() }
        ToolTipText { x: ib.width - width; y: ib.height + 6; shown: ibHover.hovered; text: ib.tip }
    }

    Row {
        id: left
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.right: actions.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            id: titleArea
            width: Math.max(0, Math.min(260, Math.max(200, implicitW), left.width - chip.width - tagsRow.width - 16))
            readonly property real implicitW: readText.implicitWidth
            height: 32
            Item {
                objectName: "title_read"
                anchors.fill: parent
                opacity: header.editing ? 0 : 1
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 160 } }
                Text {
                    id: readText
                    objectName: "titleReadText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    text: headerModel.titleDisplay
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    font.family: header.fontFamily
                    color: header.ink
                    opacity: headerModel.titleEmpty ? 0.5 : 1
                }
                HoverHandler { id: titleHover; cursorShape: Qt.IBeamCursor }
                TapHandler { onTapped: if (header.titlePart) header.titlePart.beginTitleEdit() }
                ToolTipText { x: 0; y: parent.height + 4; shown: titleHover.hovered; waitMs: 500; text: headerModel.titleTooltip }
            }
            TextInput {
                id: titleEdit
                objectName: "title_edit"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                visible: opacity > 0
                opacity: header.editing ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 160 } }
                // While it fades out the field must not take a click or the keys meant for the title's next edit.
                enabled: header.editing
                // The field takes the focus as soon as it can.
                onEnabledChanged: if (enabled) { forceActiveFocus(); selectAll() }
                text: header.titlePart ? header.titlePart.titleText : ""
                clip: true
                selectByMouse: true
                font.pixelSize: 16
                font.weight: Font.Medium
                font.family: header.fontFamily
                color: header.ink
                onTextEdited: if (header.titlePart) header.titlePart.titleText = text
                onAccepted: if (header.titlePart) header.titlePart.commitTitle(true)
                onActiveFocusChanged: if (!activeFocus && header.editing && header.titlePart) header.titlePart.commitTitle(false)
                Text {
                    visible: titleEdit.text.length === 0
                    text: header.paneState ? header.paneState.bilingualText("Untitled Note", "未命名笔记") : ""
                    font: titleEdit.font
                    color: header.ink
                    opacity: 0.4
                }
            }
        }

        Item {
            id: chip
            objectName: "headerBacklinkChip"
            visible: headerModel.backlinkCount > 0
            width: visible ? chipRow.implicitWidth + 14 : 0
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            Rectangle { anchors.fill: parent; radius: 11; color: header.ink; opacity: chipHover.hovered ? 0.12 : 0.07 }
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 3
                MaterialIcon { name: "south_west"; size: 12; color: header.ink; anchors.verticalCenter: parent.verticalCenter }
                Text { text: headerModel.backlinkCount; font.pixelSize: 11; font.family: header.fontFamily; color: header.ink }
            }
            HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: if (header.paneState) header.paneState.showBacklinks() }
            ToolTipText { x: 0; y: parent.height + 4; shown: chipHover.hovered; text: headerModel.backlinkTooltip }
        }

        Row {
            id: tagsRow
            objectName: "headerTags"
            spacing: 4
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: headerModel.tagChips
                delegate: Item {
                    objectName: "headerTag" + index
                    width: tagRow.implicitWidth + 14
                    height: 22
                    Rectangle { anchors.fill: parent; radius: 11; color: header.ink; opacity: tagHover.hovered ? 0.12 : 0.06 }
                    Row {
                        id: tagRow
                        anchors.centerIn: parent
                        spacing: 4
                        Rectangle { width: 6; height: 6; radius: 3; color: modelData.color; anchors.verticalCenter: parent.verticalCenter }
                        Text { objectName: "headerTagName"; text: modelData.name; font.pixelSize: 11; font.family: header.fontFamily; color: header.ink }
                    }
                    HoverHandler { id: tagHover }
                    ToolTipText { x: 0; y: parent.height + 4; shown: tagHover.hovered; text: modelData.name }
                }
            }
            Item {
                objectName: "headerMoreTags"
                visible: headerModel.moreTagsLabel.length > 0
                width: visible ? moreText.implicitWidth + 12 : 0
                height: 22
                Rectangle { anchors.fill: parent; radius: 11; color: header.ink; opacity: 0.06 }
                Text { id: moreText; anchors.centerIn: parent; text: headerModel.moreTagsLabel; font.pixelSize: 11; font.family: header.fontFamily; color: header.ink }
                HoverHandler { id: moreHover }
                ToolTipText { x: 0; y: parent.height + 4; shown: moreHover.hovered; text: headerModel.moreTagsTooltip }
            }
        }
    }

    Row {
        id: actions
        objectName: "headerActions"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        HoverHandler { onHoveredChanged: headerModel.hovered = hovered }
        IconButton {
            objectName: "headerLockBadge"
            visible: headerModel.isLocked
            icon: "lock"
            tip: header.paneState ? header.paneState.bilingualText("Unlock Note", "解锁笔记") : ""
            onTapped: header.lockPart.toggleNoteLock()
        }
        IconButton {
            objectName: "headerCreatedDate"
            icon: "calendar_today"
            iconOpacity: 0.55
            tip: headerModel.createdTooltip
            onTapped: header.paneState.part("properties").pickCreationDate()
        }
        IconButton {
            objectName: "headerPin"
            visible: headerModel.showPin
            icon: "push_pin"
            iconOpacity: headerModel.isPinned ? 0.9 : 0.4
            tip: headerModel.pinTooltip
            onTapped: header.paneState.part("properties").handleTogglePin()
        }
        FrostedMenuButton {
            id: more
            objectName: "headerMore"
            icon: "more_horiz"
            width: 30; height: 30
            tooltip: header.paneState ? header.paneState.bilingualText("More Actions", "更多操作") : ""
            surface: header.surface
            onSurface: header.ink
            itemBuilder: function() {
                return headerModel.menuItems.map(function(i) {
                    return i.divider ? FrostedMenus.divider() : { value: i.value, label: i.label, icon: i.icon }
                })
            }
            onSelected: function(value) {
                if (!header.paneState) return
                if (value === "pin") header.paneState.part("properties").handleTogglePin()
                else if (value === "lock") header.lockPart.toggleNoteLock()
                else if (value === "print") header.paneState.part("print").handlePrint()
                else if (value === "preview") header.paneState.part("sourceMode").togglePreview()
            }
        }
    }
}
