import QtQuick
import Tessik

// Over the list while notes are selected: the count, invert, select all
// and exit; for its first three seconds a hint on the keys.
Rectangle {
    id: bar
    objectName: "multiSelectToolbar"
    property NotesApp app
    property var library: null
    readonly property bool shown: library !== null && library.multiSelect
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    visible: shown
    height: shown ? content.implicitHeight + 12 : 0
    radius: 8
    color: tint(app.colors.primary, 0.08)
    onShownChanged: if (shown) { hint.visible = true; hintTimer.restart() }

    Timer { id: hintTimer; interval: 3000; onTriggered: hint.visible = false }

    Column {
        id: content
        x: 8; y: 6
        width: parent.width - 16
        spacing: 4
        Text {
            objectName: "selectedCount"
            width: parent.width
            text: bar.app && bar.app.chinese ? "已选择 " + (bar.library ? bar.library.selectedCount : 0) + " 项"
                                             : "Selected: " + (bar.library ? bar.library.selectedCount : 0) + " items"
            elide: Text.ElideRight
            font.family: bar.app.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: bar.app.colors.onSurface
        }
        Flow {
            width: parent.width
            spacing: 4
            Repeater {
                model: [
                    { name: "invertSelection", en: "Invert Selection", zh: "反选" },
                    { name: "selectAll", en: "Select All", zh: "全选" },
                    { name: "exitMultiSelect", en: "Exit Multi-Select", zh: "退出多选" }
                ]
                delegate: Rectangle {
                    id: action
                    required property var modelData
                    objectName: modelData.name
                    height: 24; radius: 12
                    width: label.implicitWidth + 16
                    color: actionHover.hovered ? bar.tint(bar.app.colors.primary, 0.16) : bar.tint(bar.app.colors.primary, 0.06)
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: bar.t(action.modelData.en, action.modelData.zh)
                        font.family: bar.app.fontFamily
                        font.pixelSize: 12
                        color: bar.app.colors.primary
                    }
                    HoverHandler { id: actionHover }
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
        Text {
            id: hint
            objectName: "multiSelectHint"
            width: parent.width
            visible: false
            text: bar.t("Shift+Click for range · Ctrl+Click to add/remove", "Shift+点击范围选 · Ctrl+点击加减选")
            elide: Text.ElideRight
            font.family: bar.app.fontFamily
            font.pixelSize: 11
            color: bar.tint(bar.app.colors.onSurface, 0.55)
        }
    }
}
