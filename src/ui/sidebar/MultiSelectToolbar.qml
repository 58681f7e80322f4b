import QtQuick
import Tessik

// Over the list while notes are selected: the count, invert, select all
// and exit; for its first three seconds a hint on the keys.
Column {
    id: bar
    objectName: "multiSelectToolbar"
    property NotesApp app
    property var library: null
    readonly property bool shown: library !== null && library.multiSelect
    readonly property var hint: library ? library.hint : null
    readonly property int selectedCount: library ? library.selectedCount : 0
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    visible: shown
    height: shown ? implicitHeight : 0

    Rectangle {
        width: parent.width
        height: 36
        color: bar.app.colors.primaryContainer
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: bar.tint(bar.app.colors.primary, 0.2) }
        MaterialIcon {
            id: checkIcon
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "check_box"
            size: 18
            color: bar.app.colors.primary
        }
        // The count slides in from below when it changes.
        Item {
            id: countBox
            anchors.left: checkIcon.right
            anchors.leftMargin: 8
            anchors.right: buttons.left
            anchors.verticalCenter: parent.verticalCenter
            height: 20
            clip: true
            Text {
                id: countText
                objectName: "selectedCount"
                width: parent.width
                text: bar.app && bar.app.chinese ? "已选择 " + bar.selectedCount + " 项" : "Selected: " + bar.selectedCount + " items"
                elide: Text.ElideRight
                font.family: bar.app.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: bar.app.colors.onPrimaryContainer
            }
            Connections {
                target: bar
                function onSelectedCountChanged() { slideIn.restart() }
            }
            ParallelAnimation {
                id: slideIn
                NumberAnimation { target: countText; property: "y"; from: countBox.height * 0.3; to: 0; duration: 200 }
                NumberAnimation { target: countText; property: "opacity"; from: 0; to: 1; duration: 200 }
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 1; height: 16; color: bar.tint(bar.app.colors.onSurface, 0.2) }
            Repeater {
                model: [
                    { name: "invertSelection", icon: "swap_horiz", en: "Invert Selection", zh: "反选" },
                    { name: "selectAll", icon: "select_all", en: "Select All", zh: "全选" },
                    { name: "exitMultiSelect", icon: "close", en: "Exit Multi-Select", zh: "退出多选" }
                ]
                delegate: Rectangle {
                    id: action
                    required property var modelData
                    objectName: modelData.name
                    width: 28; height: 28; radius: 14
                    color: actionHover.hovered ? bar.tint(bar.app.colors.primary, 0.16) : "transparent"
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: action.modelData.icon
                        size: 18
                        color: bar.app.colors.primary
                    }
                    HoverHandler { id: actionHover }
                    ToolTipText { shown: actionHover.hovered; text: bar.t(action.modelData.en, action.modelData.zh) }
                    TapHandler {
                        onTapped: {
                            if (!bar.library) return
                            if (action.modelData.name === "invertSelection") bar.library.invertSelection()
                            else if (action.modelData.name === "selectAll") bar.library.selectAll()
                            else bar.library.exitMultiSelect()
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        id: hintStrip
        objectName: "multiSelectHint"
        width: parent.width
        visible: bar.hint !== null && bar.hint.showHint
        height: visible ? 22 : 0
        color: bar.tint(bar.app.colors.primary, 0.05)
        opacity: bar.hint ? bar.hint.hintOpacity : 0
        Behavior on opacity { NumberAnimation { duration: 500 } }
        Text {
            anchors.fill: parent
            anchors.leftMargin: 10
            verticalAlignment: Text.AlignVCenter
            text: bar.t("Shift+Click for range · Ctrl+Click to add/remove", "Shift+点击范围选 · Ctrl+点击加减选")
            elide: Text.ElideRight
            font.family: bar.app.fontFamily
            font.pixelSize: 11
            color: bar.tint(bar.app.colors.onSurface, 0.6)
        }
    }
}
