import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The collapsed chat: a handle that restores the panel (a drag moves it, a
// right click offers to hide the capsule) and a one-line question field.
FrostedPanel {
    id: capsule
    objectName: "aiChatCapsule"
    required property NotesApp app
    required property AiChatLayerState layerState
    required property color ink
    required property color paper
    function t(en, zh) { return app && app.chinese ? zh : en }
    readonly property bool lit: field.activeFocus || layerState.capsuleHasText
    surface: paper
    onSurface: ink
    style: lit ? FrostStyles.copyWith(FrostStyles.floating, 10, 0.96) : FrostStyles.copyWith(FrostStyles.floating, 30, 0.62)
    radius: 18
    width: layerState.capsuleWidth
    height: 36
    Behavior on width { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    opacity: layerState.idle ? 0.95 : 1.0
    Behavior on opacity { NumberAnimation { duration: layerState.idle ? 600 : 200; easing.type: Easing.OutQuad } }

    HoverHandler { onHoveredChanged: capsule.layerState.setCapsuleHovered(hovered) }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 4
        Item {
            id: handle
            objectName: "aiChatCapsuleHandle"
            width: 24; height: 24
            anchors.verticalCenter: parent.verticalCenter
            MaterialIcon {
                anchors.centerIn: parent
                name: "auto_awesome"
                size: 16
                color: capsule.layerState.idle ? "#FF9800" : Qt.rgba(capsule.ink.r, capsule.ink.g, capsule.ink.b, 0.7)
                Behavior on color { ColorAnimation { duration: 600 } }
            }
            MouseArea {
                id: handleArea
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: Qt.SizeAllCursor
                hoverEnabled: true
                property point last
                property bool dragged: false
                onPressed: (mouse) => { last = mapToGlobal(mouse.x, mouse.y); dragged = false }
                onPositionChanged: (mouse) => {
                    if (!pressed) return
                    const p = mapToGlobal(mouse.x, mouse.y)
                    if (!dragged && Math.abs(p.x - last.x) + Math.abs(p.y - last.y) < 3) return
                    dragged = true
                    capsule.layerState.capsuleMoveBy(p.x - last.x, p.y - last.y)
                    last = p
                }
                onReleased: (mouse) => {
                    if (dragged) { capsule.layerState.moveEnd(); return }
                    if (mouse.button === Qt.RightButton) menu.open()
                    else capsule.layerState.openPanel()
                }
            }
            ToolTipText { shown: handleArea.containsMouse; waitMs: 500; text: capsule.t("Restore Panel", "恢复面板") }
        }
        TextField {
            id: field
            objectName: "aiChatCapsuleField"
            width: parent.width - handle.width - (send.visible ? send.width + 4 : 0) - 4
            anchors.verticalCenter: parent.verticalCenter
            text: capsule.layerState.capsuleText
            onTextEdited: capsule.layerState.capsuleText = text
            placeholderText: capsule.t("Ask AI…", "问 AI…")
            placeholderTextColor: Qt.rgba(capsule.ink.r, capsule.ink.g, capsule.ink.b, 0.45)
            color: capsule.ink
            font.pixelSize: 13
            font.family: (capsule.app ? capsule.app.fontFamily : "")
            background: null
            onActiveFocusChanged: capsule.layerState.setCapsuleFocused(activeFocus)
            onAccepted: capsule.layerState.sendFromCapsule()
        }
        Rectangle {
            id: send
            objectName: "aiChatCapsuleSend"
            visible: capsule.layerState.capsuleHasText
            width: 24; height: 24; radius: 8
            anchors.verticalCenter: parent.verticalCenter
            color: capsule.ink
            MaterialIcon { anchors.centerIn: parent; name: "arrow_upward"; size: 16; color: capsule.paper }
            TapHandler { onTapped: capsule.layerState.sendFromCapsule() }
        }
    }

    Menu {
        id: menu
        y: 38
        MenuItem {
            objectName: "aiChatCapsuleHide"
            text: capsule.t("Hide floating capsule", "隐藏悬浮胶囊") + "\n" + capsule.t("Re-enable in Settings > AI", "可在 设置 > AI 中重新打开")
            onTriggered: capsule.layerState.disableCapsule()
        }
    }
}
