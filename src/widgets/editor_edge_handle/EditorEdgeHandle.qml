import QtQuick
import Tessik

// The tab at the editor's right edge: the toolbox zone above, the AI zone
// below when offered. Dots at rest, icons under the pointer.
Item {
    id: handle
    objectName: "editorEdgeHandle"
    property EditorEdgeHandleController controller: null
    property string toolboxTooltip: controller ? controller.toolboxTooltip : ""
    readonly property color tint: controller ? controller.tint : "black"
    width: 22
    height: tab.height + 16
    // For the item map: the introduction pulse is running.
    readonly property bool checked: controller !== null && controller.pulsing

    onVisibleChanged: if (controller) controller.setShown(visible)
    Component.onCompleted: if (controller && visible) controller.setShown(true)
    Component.onDestruction: if (controller) controller.setShown(false)
    onControllerChanged: if (controller && visible) controller.setShown(true)

    // Rounded on its outer side only: the rounded fill runs on past the
    // clipped edge.
    Item {
        id: tab
        objectName: "edgeHandleTab"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: handle.controller ? handle.controller.tabWidth : 12
        height: zones.height
        clip: true
        // The pulse steps in the controller, on the caret's grid of steps.
        opacity: handle.controller ? handle.controller.tabOpacity : 1
        Behavior on width { NumberAnimation { duration: 150 } }
        Rectangle {
            width: parent.width + 8
            height: parent.height
            radius: 8
            color: Qt.rgba(handle.tint.r, handle.tint.g, handle.tint.b, handle.controller ? handle.controller.backgroundAlpha : 0.05)
            Behavior on color { ColorAnimation { duration: 150 } }
        }

        Column {
            id: zones
            width: parent.width
            Item {
                id: toolboxZone
                objectName: "edgeToolboxZone"
                visible: handle.controller !== null && handle.controller.toolboxZone
                width: parent.width
                height: visible ? 48 : 0
                readonly property bool lit: handle.controller !== null && (handle.controller.toolboxZoneHovered || handle.controller.open)
                Rectangle {
                    width: parent.width + 8; height: parent.height
                    radius: 8
                    color: Qt.rgba(handle.tint.r, handle.tint.g, handle.tint.b, 0.08)
                    opacity: toolboxZone.lit ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 120 } }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 4; height: 4; radius: 2
                    color: handle.tint
                    opacity: handle.controller && handle.controller.toolboxIconShown ? 0 : 0.35
                    Behavior on opacity { NumberAnimation { duration: 150 } }
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    name: handle.controller ? handle.controller.chevron : "chevron_left"
                    size: 14
                    color: handle.tint
                    opacity: handle.controller && handle.controller.toolboxIconShown ? 0.7 : 0
                    Behavior on opacity { NumberAnimation { duration: 150 } }
                }
                HoverHandler {
                    id: toolboxHover
                    cursorShape: Qt.PointingHandCursor
                    onHoveredChanged: if (handle.controller) handle.controller.setToolboxZoneHovered(hovered)
                }
                TapHandler { onTapped: handle.controller.tapToolbox() }
                ToolTipText { x: -width - 6; y: (parent.height - height) / 2; shown: toolboxHover.hovered; waitMs: 400; text: handle.toolboxTooltip }
            }
            Rectangle {
                visible: handle.controller !== null && handle.controller.divider
                width: parent.width; height: 1
                color: Qt.rgba(handle.tint.r, handle.tint.g, handle.tint.b, 0.12)
            }
            Item {
                id: aiZone
                objectName: "edgeAiZone"
                visible: handle.controller !== null && handle.controller.aiZone
                width: parent.width
                height: visible ? 36 : 0
                Rectangle {
                    width: parent.width + 8; height: parent.height
                    radius: 8
                    color: Qt.rgba(handle.tint.r, handle.tint.g, handle.tint.b, 0.08)
                    opacity: handle.controller && handle.controller.aiZoneHovered ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 120 } }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 4; height: 4; radius: 2
                    color: handle.controller ? handle.controller.aiColor : "black"
                    opacity: handle.controller && handle.controller.aiIconShown ? 0 : 0.5
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "auto_awesome"
                    size: 14
                    color: handle.controller ? handle.controller.aiColor : "black"
                    opacity: handle.controller && handle.controller.aiIconShown ? 0.9 : 0
                    Behavior on opacity { NumberAnimation { duration: 150 } }
                }
                HoverHandler {
                    id: aiHover
                    cursorShape: Qt.PointingHandCursor
                    onHoveredChanged: if (handle.controller) handle.controller.setAiZoneHovered(hovered)
                }
                TapHandler {
                    onTapped: {
                        const p = aiZone.mapToGlobal(0, 0)
                        handle.controller.tapAi(Qt.rect(p.x, p.y, aiZone.width, aiZone.height))
                    }
                }
                ToolTipText { x: -width - 6; y: (parent.height - height) / 2; shown: aiHover.hovered; waitMs: 400; text: handle.controller ? handle.controller.aiTooltip : "" }
            }
        }
    }
    // Around the tab: entering widens it, leaving clears every highlight.
    HoverHandler {
        id: tabHover
        onHoveredChanged: if (handle.controller) handle.controller.setHandleHovered(hovered)
    }
}
