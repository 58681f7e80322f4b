import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The margin chips, the four-side editor under "Custom" and the lines that
// name margins matching no preset. Every change leaves through
// marginsChosen; the caller passes the margins back.
Column {
    id: chips
    property var margins: [25.4, 25.4, 25.4, 25.4]
    property bool allowCustom: false
    property bool linked: true
    property var editorMargins: null
    property color textColor: "black"
    property color accentColor: "#3366CC"
    property string fontFamily: Qt.application.font.family
    signal marginsChosen(var margins)
    signal linkToggled(bool linked)
    function fade(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    spacing: 8

    MarginPresetChipsState {
        id: chipsState
        margins: chips.margins
        allowCustom: chips.allowCustom
        linked: chips.linked
        editorMargins: chips.editorMargins
        onMarginsChosen: m => chips.marginsChosen(m)
        onLinkToggled: on => chips.linkToggled(on)
    }
    readonly property var v: chipsState.view

    Flow {
        width: parent.width
        spacing: 6
        Repeater {
            model: chips.v.chips || []
            delegate: Rectangle {
                objectName: "marginChip_" + index
                height: 26
                width: chipLabel.implicitWidth + 18
                radius: 13
                color: modelData.selected ? chips.fade(chips.accentColor, 0.14) : "transparent"
                border.color: modelData.selected ? chips.fade(chips.accentColor, 0.6) : chips.fade(chips.textColor, 0.15)
                Text {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: modelData.label
                    font.pixelSize: 12
                    font.family: chips.fontFamily
                    font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                    color: modelData.selected ? chips.accentColor : chips.fade(chips.textColor, 0.65)
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: index < 4 ? chipsState.tapPreset(index) : chipsState.tapCustom() }
            }
        }
    }

    // Four sides around the link button.
    Item {
        id: editor
        visible: chips.v.showEditor === true
        width: parent.width
        readonly property real fieldWidth: Math.max(56, Math.min(88, (width - 28 - 16) / 2))
        height: visible ? 3 * 44 + 12 : 0
        component MmBox: Column {
            id: box
            property string side: ""
            property string label: ""
            property real value: 0
            width: editor.fieldWidth
            spacing: 2
            MmFieldState {
                id: field
                value: box.value
                onValueChosen: mm => chipsState.setSide(box.side, mm)
            }
            Text { text: box.label; font.pixelSize: 10; color: chips.fade(chips.textColor, 0.5); anchors.horizontalCenter: parent.horizontalCenter }
            Rectangle {
                width: parent.width
                height: 28
                radius: 6
                color: "transparent"
                border.color: input.activeFocus ? chips.accentColor : chips.fade(chips.textColor, 0.15)
                TextField {
                    id: input
                    objectName: "marginField_" + box.side
                    anchors.fill: parent
                    anchors.rightMargin: 22
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 12
                    color: chips.textColor
                    background: null
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: field.text
                    onTextEdited: field.typed(text)
                    onAccepted: field.commit()
                    onActiveFocusChanged: field.focused = activeFocus
                }
                Text { anchors.right: parent.right; anchors.rightMargin: 6; anchors.verticalCenter: parent.verticalCenter; text: "mm"; font.pixelSize: 10; color: chips.fade(chips.textColor, 0.4) }
                WheelHandler {
                    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                    onWheel: function(event) {
                        field.wheel(event.angleDelta.y !== 0 ? -event.angleDelta.y : -event.pixelDelta.y, (event.modifiers & Qt.ShiftModifier) !== 0)
                        event.accepted = true
                    }
                }
            }
        }
        MmBox { side: "top"; label: chipsState.bilingual("Top", "上"); value: chips.margins[0]; x: (editor.width - width) / 2; y: 0 }
        MmBox { side: "left"; label: chipsState.bilingual("Left", "左"); value: chips.margins[3]; x: 0; y: 50 }
        Item {
            objectName: "marginLink"
            width: 28; height: 28
            x: (editor.width - width) / 2
            y: 50 + 14
            MaterialIcon { anchors.centerIn: parent; name: chips.linked ? "link" : "link_off"; size: 18; color: chips.linked ? chips.accentColor : chips.fade(chips.textColor, 0.4) }
            HoverHandler { id: linkHover; cursorShape: Qt.PointingHandCursor }
            ToolTipText { text: chips.linked ? chipsState.bilingual("Unlock — edit each side independently", "解锁 — 四边独立编辑") : chipsState.bilingual("Lock all four sides to the same value", "锁定四边为相同值"); shown: linkHover.hovered; y: -26 }
            TapHandler { onTapped: chipsState.toggleLink() }
        }
        MmBox { side: "right"; label: chipsState.bilingual("Right", "右"); value: chips.margins[1]; x: editor.width - width; y: 50 }
        MmBox { side: "bottom"; label: chipsState.bilingual("Bottom", "下"); value: chips.margins[2]; x: (editor.width - width) / 2; y: 100 }
    }

    Text {
        visible: (chips.v.offPreset || "").length > 0
        text: chips.v.offPreset || ""
        font.pixelSize: 11
        color: chips.fade(chips.textColor, 0.5)
    }
    Row {
        visible: (chips.v.diffHint || "").length > 0
        spacing: 6
        MaterialIcon { name: "info_outline"; size: 14; color: chips.fade(chips.textColor, 0.5); anchors.verticalCenter: parent.verticalCenter }
        Text { text: chips.v.diffHint || ""; font.pixelSize: 11; color: chips.fade(chips.textColor, 0.6); anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: chips.v.resetLabel || ""
            font.pixelSize: 11
            font.underline: true
            color: chips.accentColor
            anchors.verticalCenter: parent.verticalCenter
            TapHandler { onTapped: chipsState.tapReset() }
        }
    }
}
