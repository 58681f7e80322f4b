import QtQuick
import Tessik

// The open notes in tab order over the editor area; a row switches to its
// tab, a click beside the panel closes it.
Item {
    id: dialog
    required property Item bar
    signal closed()
    MouseArea { anchors.fill: parent; onClicked: dialog.closed() }
    FrostedPanel {
        id: openedPanel
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 80)
        height: Math.min(480, parent.height - 48, openedColumn.implicitHeight)
        radius: 16
        style: FrostStyles.dialog
        surface: bar.color
        onSurface: bar.ink
        MouseArea { anchors.fill: parent }
        Column {
            id: openedColumn
            width: parent.width
            topPadding: 20
            bottomPadding: 12
            Text {
                x: 24
                text: bar.t("Opened Notes", "已打开的笔记")
                font.family: bar.fontFamily
                font.pixelSize: 22
                color: bar.ink
                bottomPadding: 12
            }
            ListView {
                id: openedList
                width: parent.width
                height: Math.min(contentHeight, 480 - 80)
                clip: true
                model: bar.tabBar ? bar.tabBar.openedTabsList() : []
                delegate: Rectangle {
                    id: openedRow
                    required property var modelData
                    required property int index
                    objectName: "openedNote" + index
                    width: openedList.width
                    height: 42
                    color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, rowMouse.pressed ? 0.12 : rowMouse.containsMouse ? 0.06 : 0)
                    Row {
                        x: 24
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 48
                        spacing: 4
                        Item {
                            width: 16; height: 16
                            TintedIcon { visible: openedRow.modelData.active; anchors.fill: parent; name: "chevron_right"; color: bar.ink }
                        }
                        Text {
                            width: Math.min(implicitWidth, parent.width - 40)
                            text: openedRow.modelData.title
                            elide: Text.ElideRight
                            font.family: bar.fontFamily
                            font.pixelSize: 14
                            font.weight: openedRow.modelData.active ? Font.Bold : Font.Normal
                            color: bar.ink
                        }
                        Item { visible: openedRow.modelData.dirty; width: 4; height: 1 }
                        Rectangle {
                            visible: openedRow.modelData.dirty
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6; height: 6; radius: 3
                            color: bar.app ? bar.app.colors.primary : "#5B7553"
                        }
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            dialog.closed()
                            bar.tabs.activateTab(openedRow.index)
                        }
                    }
                }
            }
        }
    }
}
