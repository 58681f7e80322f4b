import QtQuick
import QtQuick.Controls
import Tessik

// A whiteboard's frames as slides over the whole window: the bar with the
// leave button and the slide's number, one read-only board a page, and the
// pill with the previous and next buttons. The controller takes the keys.
Popup {
    id: show
    objectName: "canvasPresentation"
    required property CanvasPresentationController controller
    readonly property color paper: controller.paperColor
    readonly property color ink: controller.inkColor
    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0
    modal: true
    focus: true
    visible: true
    closePolicy: Popup.NoAutoClose
    enter: null
    exit: null

    background: Rectangle { color: show.paper }
    contentItem: Item {
        id: body
        focus: true
        Keys.onPressed: (event) => { event.accepted = show.controller.key(event.key) }
        Component.onCompleted: forceActiveFocus()

        Item {
            id: bar
            width: parent.width
            height: 48
            Rectangle {
                id: close
                objectName: "canvasPresentationExit"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 36; height: 36; radius: 18
                color: closeMouse.containsMouse ? show.at(show.ink, 0.08) : "transparent"
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 22; color: show.ink }
                MouseArea {
                    id: closeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: show.controller.exit()
                }
                ToolTipText { shown: closeMouse.containsMouse; text: show.controller.texts.exit }
            }
            Text {
                objectName: "canvasPresentationTitle"
                anchors.left: close.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: show.controller.title
                font.pixelSize: 14
                font.weight: Font.Medium
                color: show.ink
            }
        }

        ListView {
            id: pages
            objectName: "canvasPresentationPages"
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 280
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: show.controller.count
            onCurrentIndexChanged: show.controller.setIndex(currentIndex)
            Connections {
                target: show.controller
                function onPageRequested(i) { pages.currentIndex = i }
            }
            delegate: Item {
                required property int index
                width: pages.width
                height: pages.height
                InfiniteCanvasWidget {
                    id: slide
                    objectName: "canvasPresentationSlide" + parent.index
                    x: 40; y: 40
                    width: parent.width - 80
                    height: parent.height - 120
                    Component.onCompleted: show.controller.attachSlide(slide, parent.index)
                }
            }
        }

        Rectangle {
            objectName: "canvasPresentationPill"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            width: pill.implicitWidth + 32
            height: pill.implicitHeight + 16
            radius: 20
            color: show.at(show.paper, 0.85)
            border.width: 1
            border.color: show.at(show.ink, 0.12)
            Row {
                id: pill
                anchors.centerIn: parent
                spacing: 4
                Repeater {
                    model: [{name: "canvasPresentationPrev", icon: "chevron_left", on: show.controller.canPrev, go: -1},
                            {name: "", icon: "", on: false, go: 0},
                            {name: "canvasPresentationNext", icon: "chevron_right", on: show.controller.canNext, go: 1}]
                    delegate: Item {
                        required property var modelData
                        width: modelData.go === 0 ? position.implicitWidth + 12 : 32
                        height: 32
                        Text {
                            id: position
                            objectName: "canvasPresentationPosition"
                            visible: modelData.go === 0
                            anchors.centerIn: parent
                            text: show.controller.position
                            font.pixelSize: 13
                            color: show.ink
                        }
                        MaterialIcon {
                            visible: modelData.go !== 0
                            objectName: modelData.name
                            anchors.centerIn: parent
                            name: modelData.icon
                            size: 22
                            color: modelData.on ? show.ink : show.at(show.ink, 0.3)
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: modelData.go !== 0 && modelData.on
                            onClicked: modelData.go > 0 ? show.controller.next() : show.controller.prev()
                        }
                    }
                }
            }
        }
    }
}
