import QtQuick
import Tessik

// The note header: one column whose rows follow the header style's layout.
// Every decision (what shows, texts, colours) comes from the controller.
Item {
    id: root
    required property NoteHeaderController controller
    readonly property NoteHeaderController c: controller
    readonly property int lay: c.layout   // 0 default, 1 classic, 2 magazine, 3 newspaper, 4 academic
    readonly property real base: c.baseFontSize
    readonly property color ink: c.primaryInk
    readonly property color sub: c.secondaryInk
    readonly property var t: c.texts
    readonly property bool academic: lay === 4

    function alpha(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }
    function alignOf(fallback) {
        var a = c.userTitleAlign
        if (a === Qt.AlignHCenter) return TextEdit.AlignHCenter
        if (a === Qt.AlignRight) return TextEdit.AlignRight
        if (a === Qt.AlignLeft) return TextEdit.AlignLeft
        return fallback
    }

    implicitHeight: column.y + column.implicitHeight
    objectName: "noteHeader"

    HoverHandler {
        id: headerHover
        enabled: root.c.interactive
        cursorShape: Qt.ArrowCursor
        onHoveredChanged: root.c.hovering = hovered
    }
    // Every point of the header takes the pointer, also where nothing is drawn.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.NoButton; hoverEnabled: false }

    component Gap: Item { property real size: 0; width: 1; height: size }
    component Icon: Text {
        property string glyph: ""
        property real size: 14
        text: glyph
        font.family: "Material Icons"
        font.pixelSize: size
    }
    component Tip: ToolTipText {}

    Column {
        id: column
        y: root.c.topPadding
        width: parent.width

        // ---- cover (magazine, newspaper) ----
        NoteHeaderCover {
            id: cover
            visible: (root.lay === 2 || root.lay === 3) && root.c.supportsCoverImage
            controller: root.c
            fullWidth: root.lay === 3
            width: parent.width
        }
        Gap { visible: cover.visible; size: root.lay === 3 ? 12 : 16 }

        // ---- newspaper: compact metadata line above the title ----
        Loader {
            active: root.lay === 3
            visible: active
            width: parent.width
            sourceComponent: metadataLine
            onLoaded: { item.compact = true }
        }
        Gap { visible: root.lay === 3; size: 8 }

        // ---- title ----
        Item {
            width: parent.width
            height: titleEdit.implicitHeight
            TextEdit {
                id: titleEdit
                objectName: "titleField"
                width: parent.width
                readOnly: !root.c.interactive
                wrapMode: TextEdit.Wrap
                color: root.c.titleDimmed ? root.alpha(root.ink, 0.45) : root.ink
                selectionColor: root.alpha(root.ink, 0.25)
                selectedTextColor: root.ink
                font.family: root.c.fontFamily
                font.pixelSize: root.lay === 3 ? 1.75 * root.base : root.lay === 4 ? 1.625 * root.base : 2 * root.base
                font.weight: root.lay === 3 ? 800 : root.lay === 2 ? 700 : 600
                font.letterSpacing: root.lay === 3 ? -0.5 : 0
                horizontalAlignment: root.alignOf(root.academic ? TextEdit.AlignHCenter : TextEdit.AlignLeft)
                cursorDelegate: Rectangle { width: 2; color: root.ink; visible: titleEdit.cursorVisible }
                Component.onCompleted: root.c.registerField(0, titleEdit, null)
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Down) {
                        if (root.c.titleArrowDown()) event.accepted = true
                    } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Tab) {
                        // Tab moves on as in any form field: a title holds no tabs.
                        root.c.submitField(0)
                        event.accepted = true
                    }
                }
                TapHandler { onTapped: function(point) { if (root.c.ownsTapAt(point.scenePosition)) root.c.fieldTapped(0) } }
                Text {
                    visible: titleEdit.text.length === 0
                    width: parent.width
                    text: root.t.untitled
                    color: root.alpha(root.sub, 0.5)
                    font: titleEdit.font
                    horizontalAlignment: titleEdit.horizontalAlignment
                    wrapMode: Text.Wrap
                }
            }
        }

        // ---- academic: actions under the title, never fading ----
        Item {
            visible: root.academic
            width: parent.width
            height: visible ? academicActions.implicitHeight : 0
            ActionsArea { id: academicActions; hr: root; anchors.right: parent.right }
        }

        // ---- subtitle ----
        Gap { visible: subtitleHit.visible; size: root.lay === 3 ? 10 : root.lay === 4 ? 6 : 8 }
        InlineField {
            id: subtitleHit
            hr: root
            objectName: "subtitleHit"
            field: 1
            visible: root.lay >= 2 && root.c.supportsSubtitle
            fieldObjectName: "subtitleField"
            hint: root.t.subtitleHint
            textColor: root.alpha(root.sub, 0.7)
            size: root.lay === 3 ? 0.9375 * root.base : root.lay === 4 ? 0.875 * root.base : root.base
            weight: root.lay === 3 ? 500 : 400
            italic: root.lay === 2
            lineHeightFactor: 1.4
            centered: root.academic || root.c.userTitleAlign === Qt.AlignHCenter
            rightAligned: !root.academic && root.c.userTitleAlign === Qt.AlignRight
        }

        // ---- author (academic) ----
        Gap { visible: authorHit.visible; size: 12 }
        InlineField {
            id: authorHit
            hr: root
            objectName: "authorHit"
            field: 2
            visible: root.academic && root.c.supportsAuthorLine
            fieldObjectName: "authorField"
            hint: root.t.authorHint
            textColor: root.alpha(root.sub, 0.8)
            size: 13
            weight: 500
            lineHeightFactor: 1.3
            centered: true
        }

        // ---- default and classic ----
        Gap { visible: root.lay <= 1; size: 8 }
        Rectangle { visible: root.lay === 1; width: parent.width; height: 1; color: root.alpha(root.ink, 0.18) }
        Gap { visible: root.lay === 1; size: 8 }

        // ---- magazine ----
        Gap { visible: root.lay === 2; size: 16 }
        Rectangle { visible: root.lay === 2; width: 60; height: 3; radius: 2; color: root.alpha(root.ink, 0.15) }
        Gap { visible: root.lay === 2; size: 12 }

        // ---- academic ----
        Gap { visible: root.academic; size: 12 }

        Loader {
            active: root.lay !== 3
            visible: active
            width: parent.width
            sourceComponent: metadataLine
            onLoaded: { item.centered = root.academic }
        }

        // ---- newspaper rules ----
        Gap { visible: root.lay === 3; size: 12 }
        Rectangle { visible: root.lay === 3; width: parent.width; height: 1; color: root.alpha(root.ink, 0.12) }
        Gap { visible: root.lay === 3; size: 2 }
        Rectangle { visible: root.lay === 3; width: parent.width; height: 3; color: root.alpha(root.ink, 0.18) }

        // ---- academic abstract ----
        Gap { visible: abstractBox.visible; size: 16 }
        Rectangle {
            id: abstractBox
            visible: root.academic && root.c.supportsAbstract
            width: parent.width
            height: visible ? abstractColumn.implicitHeight + 32 : 0
            color: root.alpha(root.sub, 0.03)
            border.color: root.alpha(root.sub, 0.10)
            border.width: 1
            radius: 4
            Column {
                id: abstractColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
                Text {
                    text: root.t.abstractCaption
                    font.pixelSize: 11; font.weight: 700; font.letterSpacing: 0.5
                    color: root.alpha(root.sub, 0.6)
                }
                TextEdit {
                    id: abstractEdit
                    objectName: "abstractField"
                    width: parent.width
                    readOnly: !root.c.interactive
                    wrapMode: TextEdit.Wrap
                    color: root.alpha(root.ink, 0.85)
                    font.family: root.c.fontFamily
                    font.pixelSize: 13
                    height: Math.max(implicitHeight, 2 * 13 * 1.6)
                    cursorDelegate: Rectangle { width: 2; color: root.ink; visible: abstractEdit.cursorVisible }
                    Component.onCompleted: root.c.registerField(3, abstractEdit, null)
                    TapHandler { onTapped: function(point) { if (root.c.ownsTapAt(point.scenePosition)) root.c.fieldTapped(3) } }
                    Text {
                        visible: abstractEdit.text.length === 0
                        text: root.t.abstractHint
                        font: abstractEdit.font
                        color: root.alpha(root.sub, 0.3)
                    }
                }
            }
        }
    }

    // A one-line field in a full-width target at least 36 high; empty fields
    // fade in with the pointer over the header but stay tappable.
    component InlineField: Item {
        id: inline
        required property var hr
        property int field: 1
        property string fieldObjectName: ""
        property string hint: ""
        property color textColor: inline.hr.ink
        property real size: 14
        property int weight: 400
        property bool italic: false
        property real lineHeightFactor: 1.4
        property bool centered: false
        property bool rightAligned: false
        readonly property bool alwaysShown: inline.hr.c.fieldAlwaysShown[field] === true
        width: parent ? parent.width : 0
        height: visible ? Math.max(36, edit.implicitHeight) : 0
        TextInput {
            id: edit
            objectName: inline.fieldObjectName
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            readOnly: !inline.hr.c.interactive
            color: inline.textColor
            selectionColor: inline.hr.alpha(inline.hr.ink, 0.25)
            font.family: inline.hr.c.fontFamily
            font.pixelSize: inline.size
            font.weight: inline.weight
            font.italic: inline.italic
            horizontalAlignment: inline.centered ? TextInput.AlignHCenter
                                 : inline.rightAligned ? TextInput.AlignRight : TextInput.AlignLeft
            opacity: inline.alwaysShown || inline.hr.c.hovering ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            cursorDelegate: Rectangle { width: 2; color: inline.hr.ink; visible: edit.cursorVisible }
            onAccepted: inline.hr.c.submitField(inline.field)
            Component.onCompleted: inline.hr.c.registerField(inline.field, edit, inline)
            Text {
                visible: edit.text.length === 0
                width: parent.width
                text: inline.hint
                font: edit.font
                horizontalAlignment: edit.horizontalAlignment
                color: inline.hr.alpha(inline.hr.sub, 0.3)
            }
        }
        TapHandler {
            enabled: inline.hr.c.interactive
            onTapped: function(point) { if (inline.hr.c.ownsTapAt(point.scenePosition)) inline.hr.c.hitTargetReleased(inline.field) }
        }
    }

    // The date, state buttons and backlink badge.
    component ActionsArea: Row {
        id: actionsRow
        required property var hr
        spacing: 0
        HoverHandler {
            enabled: actionsRow.hr.c.interactive
            onHoveredChanged: actionsRow.hr.c.actionsHovered = hovered
        }
        Repeater {
            model: actionsRow.hr.c.actions
            delegate: Rectangle {
                id: btn
                required property var modelData
                readonly property bool badge: modelData.id === "backlinkBadge"
                objectName: "action_" + modelData.id
                width: content.implicitWidth + (badge ? 12 : actionsRow.hr.c.narrow ? 10 : 8)
                height: content.implicitHeight + (badge ? 6 : actionsRow.hr.c.narrow ? 10 : 8)
                radius: badge ? 10 : 6
                color: badge ? actionsRow.hr.alpha(actionsRow.hr.sub, 0.08) : "transparent"
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 3
                    Icon {
                        glyph: btn.modelData.icon
                        size: btn.badge ? 12 : actionsRow.hr.c.narrow ? 15 : 14
                        color: actionsRow.hr.alpha(actionsRow.hr.sub, btn.badge ? 0.5 : btn.modelData.opacity)
                    }
                    Text {
                        visible: btn.badge
                        text: actionsRow.hr.c.backlinkCount
                        font.pixelSize: 11; font.weight: 500; font.family: actionsRow.hr.c.fontFamily
                        color: actionsRow.hr.alpha(actionsRow.hr.sub, 0.6)
                    }
                }
                Tip { text: btn.modelData.tooltip; shown: btnArea.containsMouse }
                MouseArea {
                    id: btnArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: actionsRow.hr.c.triggerAction(btn.modelData.id, btn)
                }
            }
        }
    }

    Component {
        id: metadataLine
        Item {
            id: line
            property bool centered: false
            property bool compact: false
            readonly property bool shown: root.c.showMetadata
            implicitHeight: Math.max(fold.height, rowItems.implicitHeight)
            width: parent ? parent.width : 0

            // The fold toggle never fades.
            Rectangle {
                id: fold
                objectName: "foldToggle"
                color: "transparent"
                width: foldIcon.width + (root.c.narrow ? 12 : 4)
                height: foldIcon.height + (root.c.narrow ? 12 : 4)
                anchors.verticalCenter: parent.verticalCenter
                Icon {
                    id: foldIcon
                    anchors.centerIn: parent
                    glyph: "chevron_right"
                    size: root.c.narrow ? 18 : 14
                    rotation: root.c.headerMetaPinned ? 90 : 0
                    Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                    color: root.alpha(root.sub, root.c.foldToggleHovered ? 0.9 : 0.55)
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
                Tip { text: root.t.fold; shown: foldArea.containsMouse }
                MouseArea {
                    id: foldArea
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: root.c.interactive
                    cursorShape: Qt.PointingHandCursor
                    onContainsMouseChanged: root.c.foldToggleHovered = containsMouse
                    onClicked: root.c.toggleFold()
                }
            }

            Item {
                id: fading
                objectName: "metadataRow"
                anchors.left: fold.right
                anchors.right: parent.right
                height: parent.height
                opacity: line.shown ? 1 : 0
                enabled: line.shown
                Behavior on opacity { NumberAnimation { duration: 200 } }

                Row {
                    id: rowItems
                    spacing: 4
                    anchors.verticalCenter: parent.verticalCenter
                    x: line.centered ? (fading.width - width) / 2 : 0

                    Rectangle {
                        id: kindBox
                        objectName: "kindIcon"
                        color: "transparent"
                        radius: 4
                        width: kindGlyph.width + (root.c.narrow ? 10 : 4)
                        height: kindGlyph.height + (root.c.narrow ? 10 : 4)
                        anchors.verticalCenter: parent.verticalCenter
                        Icon {
                            id: kindGlyph
                            anchors.centerIn: parent
                            glyph: root.c.kindIcon
                            size: root.c.narrow ? 18 : 15
                            color: root.alpha(root.sub, 0.6)
                        }
                        Tip { text: root.c.kindName; shown: kindArea.containsMouse }
                        MouseArea {
                            id: kindArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.c.openKindMenu(kindBox)
                        }
                    }

                    // No tags: a label button, or a plain dash in the compact form.
                    Text {
                        visible: !root.c.hasTags && line.compact
                        text: "\u2014"
                        font.pixelSize: 10
                        color: root.alpha(root.sub, 0.3)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Rectangle {
                        id: emptyTags
                        objectName: "emptyTags"
                        visible: !root.c.hasTags && !line.compact && root.c.tagsEditable
                        color: "transparent"
                        radius: 6
                        width: emptyGlyph.width + (root.c.narrow ? 10 : 8)
                        height: emptyGlyph.height + (root.c.narrow ? 10 : 8)
                        anchors.verticalCenter: parent.verticalCenter
                        Icon {
                            id: emptyGlyph
                            anchors.centerIn: parent
                            glyph: "label_outline"
                            size: root.c.narrow ? 18 : 14
                            color: root.alpha(root.sub, 0.35)
                        }
                        Tip { text: root.t.addTag; shown: emptyArea.containsMouse }
                        MouseArea {
                            id: emptyArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.c.tagsClicked(emptyTags)
                        }
                    }

                    // Ordinary tag chips and "+K", wrapping within what the row leaves them.
                    Flow {
                        id: tagFlow
                        objectName: "tagFlow"
                        visible: root.c.hasTags && !line.compact
                        spacing: 4
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property real naturalWidth: {
                            let w = 0, n = 0
                            for (let i = 0; i < tagRepeater.count; ++i) {
                                const chipItem = tagRepeater.itemAt(i)
                                if (chipItem) { w += chipItem.width; ++n }
                            }
                            if (overflow.visible) { w += overflow.width; ++n }
                            return w + Math.max(0, n - 1) * spacing
                        }
                        readonly property real room: fading.width - kindBox.width - rowItems.spacing
                                                     - (actions.visible ? actions.width + 8 : 0)
                        width: Math.max(0, Math.min(naturalWidth, room))
                        Repeater {
                            id: tagRepeater
                            model: root.c.shownTags
                            delegate: Rectangle {
                                id: chip
                                required property var modelData
                                required property int index
                                objectName: "tagChip_" + index
                                color: "transparent"
                                radius: 4
                                width: Math.min(chipRow.implicitWidth + (root.c.narrow ? 10 : 8),
                                                root.c.narrow ? 120 : 100000)
                                height: chipRow.implicitHeight + (root.c.narrow ? 8 : 6)
                                clip: true
                                Row {
                                    id: chipRow
                                    anchors.verticalCenter: parent.verticalCenter
                                    x: root.c.narrow ? 5 : 4
                                    spacing: 4
                                    Rectangle {
                                        width: 6; height: 6; radius: 3
                                        color: chip.modelData.color
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        objectName: "tagChipName"
                                        text: chip.modelData.name
                                        elide: Text.ElideRight
                                        font.pixelSize: root.c.narrow ? 11.5 : 11
                                        font.family: root.c.fontFamily
                                        color: root.alpha(root.sub, 0.7)
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: root.c.tagsEditable
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.c.tagsClicked(chip)
                                }
                            }
                        }
                        Rectangle {
                            id: overflow
                            objectName: "overflowChip"
                            visible: root.c.overflowCount > 0
                            color: "transparent"
                            width: overflowText.implicitWidth + 12
                            height: overflowText.implicitHeight + 6
                            Text {
                                id: overflowText
                                anchors.centerIn: parent
                                text: "+" + root.c.overflowCount
                                font.pixelSize: 11; font.weight: 500
                                color: root.alpha(root.sub, 0.5)
                            }
                            Tip { text: root.c.overflowTooltip; shown: overflowArea.containsMouse }
                            MouseArea {
                                id: overflowArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.c.expandTags()
                            }
                        }
                    }

                    // Newspaper: upper-case names as one tap area.
                    Rectangle {
                        id: compactTags
                        objectName: "compactTags"
                        visible: root.c.hasTags && line.compact
                        color: "transparent"
                        radius: 4
                        width: compactFlow.implicitWidth + 8
                        height: compactFlow.implicitHeight + 4
                        anchors.verticalCenter: parent.verticalCenter
                        MouseArea {
                            anchors.fill: parent
                            enabled: root.c.tagsEditable
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.c.tagsClicked(compactTags)
                        }
                        Flow {
                            id: compactFlow
                            x: 4; y: 2
                            spacing: 0
                            Repeater {
                                model: root.c.compactTags
                                delegate: Row {
                                    required property var modelData
                                    spacing: 4
                                    Rectangle {
                                        width: 6; height: 6; radius: 3
                                        color: parent.modelData.color
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: parent.modelData.name.toUpperCase()
                                        font.pixelSize: 10; font.weight: 600; font.letterSpacing: 0.5
                                        color: root.alpha(root.sub, 0.6)
                                    }
                                    Item { width: 8; height: 1 }
                                }
                            }
                            Rectangle {
                                objectName: "compactOverflow"
                                visible: root.c.compactOverflowCount > 0
                                color: "transparent"
                                width: compactMore.implicitWidth + 8
                                height: compactMore.implicitHeight + 4
                                Text {
                                    id: compactMore
                                    anchors.centerIn: parent
                                    text: "+" + root.c.compactOverflowCount
                                    font.pixelSize: 10; font.weight: 500
                                    color: root.alpha(root.sub, 0.5)
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.c.expandTags()
                                }
                            }
                        }
                    }
                }

                ActionsArea {
                    id: actions
                    hr: root
                    visible: !line.centered && !root.academic
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    // Narrow windows: the actions in a frosted bottom sheet.
    Component {
        id: sheetContent
        Column {
            id: sheetColumn
            property var sheet
            readonly property var rows: root.c.sheetRows()
            width: parent ? parent.width : 320
            Repeater {
                model: sheetColumn.rows
                delegate: Item {
                    required property var modelData
                    objectName: "sheetRow_" + modelData.callback
                    width: sheetColumn.width
                    height: 44
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 16
                        spacing: 16
                        Icon { glyph: parent.parent.modelData.icon; size: 22; color: root.c.highContrastInk }
                        Text {
                            text: parent.parent.modelData.text
                            font.pixelSize: 14
                            color: root.c.highContrastInk
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (sheetColumn.sheet) sheetColumn.sheet.close(parent.modelData.callback)
                    }
                }
            }
        }
    }
    Connections {
        target: root.c
        function onNarrowSheetRequested(anchor) {
            var ink = root.alpha(root.ink, 1)
            var s = FrostedSheets.showFrostedBottomSheet(sheetContent, anchor, ink, root.c.paperColor, { showHandle: false })
            if (s) s.finished.connect(function(value) { if (value) root.c.sheetRowChosen(value) })
        }
    }
}
