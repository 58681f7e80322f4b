import QtQuick
import Tessik

// A titled box whose body folds away. Layout only; the controller decides.
Item {
    id: root
    required property QVCollapsibleBlockController controller
    readonly property QVCollapsibleBlockController c: controller
    readonly property color ink: c.textColor
    function alpha(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    objectName: "collapsibleBlock"
    implicitHeight: box.height + 2 * c.verticalMargin

    HoverHandler {
        cursorShape: Qt.IBeamCursor
        onHoveredChanged: root.c.hovered = hovered
    }

    Connections {
        target: root.c
        function onFieldTextSet(field, text, selStart, selEnd) {
            const edit = field === 0 ? titleEdit : contentEdit
            if (!edit) return
            edit.text = text
            edit.select(selStart, selEnd)
        }
        function onFocusRequested(field) {
            const edit = field === 0 ? titleEdit : contentEdit
            if (edit) edit.forceActiveFocus()
        }
        function onSelectAllRequested(field) {
            const edit = field === 0 ? titleEdit : contentEdit
            if (edit) edit.selectAll()
        }
    }

    component Field: TextEdit {
        id: edit
        required property int field
        property string hint: ""
        width: parent.width
        wrapMode: TextEdit.Wrap
        color: root.ink
        selectionColor: root.alpha(root.ink, 0.25)
        selectedTextColor: root.ink
        selectByMouse: true
        font.family: root.c.fontFamily
        font.pixelSize: root.c.fontSize
        cursorDelegate: Component { Rectangle { width: 2; color: root.ink; visible: edit.cursorVisible } }
        onActiveFocusChanged: root.c.setFieldFocus(field, activeFocus)
        onTextChanged: field === 0 ? root.c.titleEdited(text) : root.c.contentEdited(text)
        onPreeditTextChanged: root.c.setComposing(field, preeditText.length > 0)
        onCursorPositionChanged: if (field === 1) root.c.contentCaretMoved(selectionStart === selectionEnd && cursorPosition === length)
        TapHandler { onTapped: root.c.fieldTapped(edit.field) }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onPressed: root.c.fieldSecondaryPressed(edit.field)
            onReleased: (mouse) => {
                const p = edit.mapToItem(null, mouse.x, mouse.y)
                const valid = edit.selectionStart !== edit.selectionEnd
                root.c.fieldSecondaryReleased(edit.field, p.x, p.y, valid ? edit.selectionStart : -1,
                                              valid ? edit.selectionEnd : -1,
                                              root.Window.width, root.Window.height)
            }
        }
        Text {
            text: edit.hint
            visible: edit.length === 0 && !edit.activeFocus
            color: root.alpha(root.ink, 0.35)
            font: edit.font
            x: edit.leftPadding
            y: edit.topPadding
        }
    }

    Rectangle {
        id: box
        y: root.c.verticalMargin
        width: parent.width
        height: column.height
        radius: 8
        color: root.c.paperColor
        border.width: 1
        border.color: root.alpha(root.ink, root.c.borderOpacity)
        clip: true

        Rectangle {
            width: 4; height: parent.height; radius: 8
            color: root.alpha(root.ink, root.c.accentOpacity)
        }

        Column {
            id: column
            width: parent.width

            Rectangle {
                id: header
                width: parent.width
                height: Math.max(32, titleEdit.implicitHeight)
                color: root.alpha(root.ink, 0.035)
                radius: 8
                // Square lower corners while the body hangs below.
                Rectangle {
                    visible: root.c.expanded
                    anchors.bottom: parent.bottom
                    width: parent.width; height: 8
                    color: parent.color
                }
                Rectangle {
                    visible: root.c.expanded
                    anchors.bottom: parent.bottom
                    width: parent.width; height: 1
                    color: root.alpha(root.ink, 0.1)
                }
                Item {
                    id: chevron
                    objectName: "chevron"
                    width: 32; height: 32
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        anchors.centerIn: parent
                        text: "\ue5cf"  // expand_more
                        font.family: "Material Icons"
                        font.pixelSize: 20
                        color: root.alpha(root.ink, root.c.chevronOpacity)
                        rotation: root.c.expanded ? 0 : -90
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        preventStealing: true
                        onPressed: (mouse) => root.c.chevronPressed(mouse.x, mouse.y)
                        onPositionChanged: (mouse) => root.c.chevronMoved(mouse.x, mouse.y)
                        onReleased: root.c.chevronReleased()
                        onCanceled: root.c.chevronCanceled()
                    }
                }
                Field {
                    id: titleEdit
                    objectName: "titleField"
                    field: 0
                    hint: root.c.titleHint
                    x: chevron.x + chevron.width
                    width: parent.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 10; rightPadding: 10; topPadding: 8; bottomPadding: 8
                    font.weight: 600
                    Keys.onReturnPressed: (event) => { root.c.titleSubmitted(); event.accepted = true }
                    Keys.onEnterPressed: (event) => { root.c.titleSubmitted(); event.accepted = true }
                    Component.onCompleted: text = root.c.fieldText(0)
                }
            }

            Item {
                visible: root.c.expanded
                width: parent.width
                height: visible ? contentEdit.implicitHeight + 8 + 1 : 0
                Field {
                    id: contentEdit
                    objectName: "contentField"
                    field: 1
                    hint: root.c.contentHint
                    x: 30
                    width: parent.width - 30 - 8
                    padding: 10
                    Component.onCompleted: text = root.c.fieldText(1)
                }
                Item { objectName: "cbb_content_end"; y: contentEdit.height; width: 1; height: 1 }
            }
        }
    }

    // The fields' menu, on the window's overlay layer.
    Item {
        parent: root.Window.contentItem
        anchors.fill: parent ? parent : undefined
        visible: root.c.menuOpen
        z: 1000
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: root.c.closeMenu()
        }
        // Elevation 8: a soft shadow in the text colour under the panel.
        BoxShadow {
            objectName: "collapsibleMenuShadow"
            x: root.c.menuRect.x - boxMargin; y: root.c.menuRect.y - boxMargin
            width: root.c.menuRect.width + 2 * boxMargin; height: root.c.menuRect.height + 2 * boxMargin
            color: root.alpha(root.ink, 0.15)
            blurRadius: 8
            offsetY: 4
            topLeftRadius: 10; topRightRadius: 10
            bottomRightRadius: 10; bottomLeftRadius: 10
        }
        Rectangle {
            objectName: "collapsibleMenu"
            x: root.c.menuRect.x; y: root.c.menuRect.y
            width: root.c.menuRect.width; height: root.c.menuRect.height
            radius: 10
            color: root.alpha(root.c.paperColor, 0.98)
            border.width: 1
            border.color: root.alpha(root.ink, 0.12)
            Column {
                y: 4
                width: parent.width
                Repeater {
                    model: root.c.menuRows
                    Rectangle {
                        id: row
                        required property var modelData
                        width: parent.width; height: 38
                        color: rowHover.hovered ? root.alpha(root.ink, 0.08) : "transparent"
                        HoverHandler { id: rowHover }
                        Row {
                            x: 16; spacing: 10
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                text: row.modelData.icon
                                font.family: "Material Icons"; font.pixelSize: 18
                                color: root.alpha(root.ink, 0.85)
                            }
                            Text { text: row.modelData.label; color: root.alpha(root.ink, 0.85) }
                        }
                        TapHandler { onTapped: root.c.chooseMenuItem(row.modelData.action) }
                    }
                }
            }
        }
    }
}
