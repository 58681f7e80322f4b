import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The find and replace panel over the editor's top right corner: query,
// counter, previous/next/close; option chips and the pattern error; the
// replace row in replace mode. Everything it shows comes from `model`.
FocusScope {
    id: root
    required property FindReplacePanelModel model
    readonly property color ink: model.inkColor
    readonly property var t: model.texts
    objectName: "findReplacePanel"
    width: Math.max(420, Math.min(620, parent ? parent.width * 0.55 : 460))
    height: panel.height

    function inkAt(alpha) { return Qt.rgba(ink.r, ink.g, ink.b, alpha) }
    function focusFind() {
        findField.forceActiveFocus()
        findField.selectAll()
    }
    Connections {
        target: root.model
        function onFocusFindField() { root.focusFind() }
    }
    Keys.onPressed: (event) => {
        if (root.model.panelKey(event.key, event.modifiers)) event.accepted = true
    }

    component IconBtn: AbstractButton {
        id: btn
        property string glyph: ""
        property bool active: false
        property real iconSize: 18
        property real pad: 6
        property string tip: ""
        implicitWidth: iconSize + 2 * pad
        implicitHeight: iconSize + 2 * pad
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            radius: 8
            color: btn.active ? root.inkAt(0.16) : (btn.hovered ? root.inkAt(0.08) : "transparent")
        }
        contentItem: MaterialIcon {
            name: btn.glyph
            size: btn.iconSize
            color: root.inkAt(0.9)
        }
        ToolTipText { text: btn.tip; shown: btn.hovered && btn.tip.length > 0 }
    }
    component ToggleChip: AbstractButton {
        id: chip
        property string label: ""
        property string tip: ""
        property bool active: false
        implicitHeight: 24
        implicitWidth: chipLabel.implicitWidth + 16
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            radius: 12
            color: chip.active ? root.inkAt(0.18) : (chip.hovered ? root.inkAt(0.07) : "transparent")
            border.width: 1
            border.color: root.inkAt(chip.active ? 0.5 : 0.2)
        }
        contentItem: Text {
            id: chipLabel
            text: chip.label
            color: root.inkAt(0.9)
            font.pixelSize: 12
            font.bold: chip.active
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        ToolTipText { text: chip.tip; shown: chip.hovered }
    }
    component Field: TextField {
        id: field
        property string hint: ""
        placeholderText: hint
        placeholderTextColor: root.inkAt(0.45)
        color: root.inkAt(0.9)
        selectByMouse: true
        font.pixelSize: 14
        leftPadding: 10
        rightPadding: 10
        implicitHeight: 32
        background: Rectangle {
            radius: 8
            color: root.inkAt(0.06)
            border.width: field.activeFocus ? 1.5 : 1
            border.color: root.inkAt(field.activeFocus ? 0.45 : 0.15)
        }
    }

    FrostedPanel {
        id: panel
        width: root.width
        height: column.implicitHeight + 20
        style: FrostStyles.floating
        surface: root.model.panelColor
        onSurface: root.ink
        radius: 14

        Column {
            id: column
            x: 10
            y: 10
            width: panel.width - 20
            spacing: 8

            Row {
                id: topRow
                width: parent.width
                spacing: 4
                MaterialIcon {
                    objectName: "findDragHandle"
                    name: "drag_indicator"
                    size: 18
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.inkAt(0.5)
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.SizeAllCursor
                        property point last
                        onPressed: (m) => last = mapToItem(null, m.x, m.y)
                        onPositionChanged: (m) => {
                            const p = mapToItem(null, m.x, m.y)
                            root.model.drag(p.x - last.x, p.y - last.y)
                            last = p
                        }
                    }
                }
                IconBtn {
                    objectName: "findModeButton"
                    glyph: "find_replace"
                    active: root.model.replaceMode
                    tip: root.t.modeTip
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.model.toggleReplace()
                }
                Field {
                    id: findField
                    objectName: "findField"
                    hint: root.t.findHint
                    width: topRow.width - x - counter.width - 3 * 30 - 4 * topRow.spacing
                    text: root.model.findText
                    onTextEdited: root.model.queryChanged(text)
                    onAccepted: root.model.submitFind()
                }
                Text {
                    id: counter
                    objectName: "findCounter"
                    text: root.model.counterText
                    width: Math.max(44, implicitWidth + 8)
                    horizontalAlignment: Text.AlignHCenter
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.inkAt(0.7)
                    font.pixelSize: 12
                }
                IconBtn {
                    objectName: "findPrevButton"
                    glyph: "arrow_upward"
                    tip: root.t.prevTip
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.model.prev()
                }
                IconBtn {
                    objectName: "findNextButton"
                    glyph: "arrow_downward"
                    tip: root.t.nextTip
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.model.next()
                }
                IconBtn {
                    objectName: "findCloseButton"
                    glyph: "close"
                    tip: root.t.closeTip
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.model.close()
                }
            }

            Row {
                width: parent.width
                spacing: 6
                ToggleChip {
                    objectName: "findCaseChip"
                    label: "Aa"
                    tip: root.t.caseTip
                    active: root.model.caseSensitive
                    onClicked: root.model.toggleCase()
                }
                ToggleChip {
                    objectName: "findWholeWordChip"
                    label: root.t.wholeWord
                    tip: root.t.wholeWord
                    active: root.model.wholeWord
                    onClicked: root.model.toggleWholeWord()
                }
                ToggleChip {
                    objectName: "findRegexChip"
                    label: ".*"
                    tip: root.t.regexTip
                    active: root.model.useRegex
                    onClicked: root.model.toggleRegex()
                }
                Text {
                    objectName: "findError"
                    visible: root.model.errorText.length > 0
                    text: root.model.errorText
                    width: parent.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#D32F2F"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }

            Row {
                visible: root.model.replaceMode
                width: parent.width
                spacing: 4
                Field {
                    id: replaceField
                    objectName: "replaceField"
                    hint: root.t.replaceHint
                    width: parent.width - 2 * 30 - 2 * parent.spacing
                    text: root.model.replaceText
                    onTextEdited: root.model.replaceTextChanged(text)
                    onAccepted: root.model.replace()
                }
                IconBtn {
                    objectName: "replaceButton"
                    glyph: "find_replace"
                    tip: root.t.replaceTip
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.model.replace()
                }
                IconBtn {
                    objectName: "replaceAllButton"
                    glyph: "done_all"
                    tip: root.t.replaceAllTip
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.model.replaceAll()
                }
            }
        }
    }
}
