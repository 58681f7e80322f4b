import QtQuick
import Tessik

// The window's floating chat: the panel, or the capsule while the panel is
// closed. Every place, size and bound comes from the layer's state.
Item {
    id: chatLayer
    objectName: "aiChatLayer"
    required property NotesApp app
    required property AiChatLayerState state
    readonly property color ink: state.textColor
    readonly property color paper: state.backgroundColor
    function t(en, zh) { return app && app.chinese ? zh : en }
    function mix(f) { return Qt.rgba(paper.r + (ink.r - paper.r) * f, paper.g + (ink.g - paper.g) * f,
                                     paper.b + (ink.b - paper.b) * f, 1) }

    // Set once every property is given: the panel and the capsule are made after.
    property bool ready: false
    Component.onCompleted: ready = true

    Binding { target: chatLayer.state; property: "screenSize"; value: Qt.size(chatLayer.width, chatLayer.height) }

    // The layer fades in once as it is made.
    NumberAnimation on opacity { from: 0; to: 1; duration: 180; easing.type: Easing.OutQuad }

    Item {
        id: panelBox
        objectName: "aiChatPanelBox"
        visible: chatLayer.state.panelShown
        x: chatLayer.state.offset.x
        y: chatLayer.state.offset.y
        width: chatLayer.state.displaySize.width
        height: chatLayer.state.displaySize.height

        FrostedPanel {
            anchors.fill: parent
            surface: chatLayer.paper
            onSurface: chatLayer.ink
            style: FrostStyles.copyWith(FrostStyles.floating, 30, 0.62)
            radius: 16
            borderColor: chatLayer.mix(0.12)
        }
        Loader {
            anchors.fill: parent
            active: chatLayer.ready && panelBox.visible && chatLayer.state.controller !== null
            sourceComponent: AiChatPanel {
                app: chatLayer.app
                layerState: chatLayer.state
                controller: chatLayer.state.controller
                ink: chatLayer.ink
                paper: chatLayer.paper
            }
        }

        // The five resize handles; later ones lie above earlier ones.
        Repeater {
            model: [
                { edge: "right", shape: Qt.SizeHorCursor },
                { edge: "bottom", shape: Qt.SizeVerCursor },
                { edge: "bottomRight", shape: Qt.SizeFDiagCursor },
                { edge: "left", shape: Qt.SizeHorCursor },
                { edge: "bottomLeft", shape: Qt.SizeBDiagCursor }
            ]
            delegate: MouseArea {
                required property var modelData
                objectName: "aiChatResize_" + modelData.edge
                readonly property bool corner: modelData.edge === "bottomRight" || modelData.edge === "bottomLeft"
                readonly property bool onLeft: modelData.edge === "left" || modelData.edge === "bottomLeft"
                width: corner ? 20 : (modelData.edge === "bottom" ? parent.width - 20 : 6)
                height: corner ? 20 : (modelData.edge === "bottom" ? 6 : parent.height - 20)
                x: onLeft ? 0 : (modelData.edge === "bottom" ? 0 : parent.width - width)
                y: modelData.edge === "left" || modelData.edge === "right" ? 0 : parent.height - height
                cursorShape: modelData.shape
                preventStealing: true
                property point start
                onPressed: (mouse) => {
                    start = mapToGlobal(mouse.x, mouse.y)
                    chatLayer.state.resizeStart(modelData.edge)
                }
                onPositionChanged: (mouse) => {
                    const p = mapToGlobal(mouse.x, mouse.y)
                    chatLayer.state.resizeUpdate(p.x - start.x, p.y - start.y)
                }
                onReleased: chatLayer.state.resizeEnd()
                onCanceled: chatLayer.state.resizeEnd()
                // The grip of the bottom-right corner.
                Canvas {
                    visible: modelData.edge === "bottomRight"
                    anchors.fill: parent
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.strokeStyle = chatLayer.mix(0.15)
                        ctx.lineWidth = 1.2
                        ctx.lineCap = "round"
                        for (const d of [4, 8, 12]) {
                            ctx.beginPath(); ctx.moveTo(width - d, height); ctx.lineTo(width, height - d); ctx.stroke()
                        }
                    }
                }
            }
        }
    }

    Loader {
        active: chatLayer.ready && chatLayer.state.capsuleShown
        x: chatLayer.state.offset.x
        y: chatLayer.state.offset.y
        sourceComponent: AiChatCapsule {
            app: chatLayer.app
            layerState: chatLayer.state
            ink: chatLayer.ink
            paper: chatLayer.paper
        }
    }
}
