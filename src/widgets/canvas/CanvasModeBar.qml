import QtQuick
import Tessik

// The bar of canvas mode at the bottom of the narrow layout: a scrolling
// row of the board's commands and Done, which never scrolls away. Its
// controller decides the buttons; the host handles undo, redo, More and Done.
Item {
    id: bar
    objectName: "canvasModeBar"
    required property CanvasModeBarController controller
    property color paper: "white"
    property color ink: "black"
    property real bottomPadding: 0

    function at(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    implicitHeight: 44 + bottomPadding

    FrostedChrome {
        anchors.fill: parent
        color: bar.paper
        opacityOfTint: 0.3
        blur: 8
        topLeftRadius: 12
        topRightRadius: 12
        bottomLeftRadius: 0
        bottomRightRadius: 0
    }
    // Presses on the bar stay off the board under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    Flickable {
        id: scroller
        objectName: "canvasModeBarScroller"
        x: 4
        width: done.x - 4
        height: 44
        clip: true
        contentWidth: row.width
        contentHeight: 44
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        Row {
            id: row
            Repeater {
                model: bar.controller.buttons
                delegate: Item {
                    id: btn
                    required property var modelData
                    objectName: modelData.id === "" ? "" : "canvasModeBtn_" + modelData.id
                    property string text: modelData.label
                    property bool checked: modelData.enabled
                    width: modelData.id === "" ? 9 : 40
                    height: 44
                    Rectangle {
                        visible: btn.modelData.id === ""
                        x: 4; y: 10; width: 1; height: 24
                        color: bar.at(bar.ink, 0.12)
                    }
                    Rectangle {
                        visible: btn.modelData.id !== ""
                        x: 0; y: 2; width: 40; height: 40; radius: 18
                        color: area.pressed ? bar.at(bar.ink, 0.1) : "transparent"
                    }
                    MaterialIcon {
                        visible: btn.modelData.id !== ""
                        x: 10; y: 12
                        name: btn.modelData.icon
                        size: 20
                        color: bar.at(bar.ink, btn.modelData.enabled ? 0.75 : 0.28)
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        enabled: btn.modelData.id !== "" && btn.modelData.enabled
                        onClicked: bar.controller.tap(btn.modelData.id)
                    }
                }
            }
        }
    }
    Item {
        id: done
        objectName: "canvasModeDone"
        property string text: bar.controller.doneLabel
        x: bar.width - width - 4
        width: 48; height: 44
        Rectangle {
            x: 4; y: 6; width: 40; height: 32; radius: 16
            color: bar.at(bar.ink, 0.1)
            MaterialIcon { anchors.centerIn: parent; name: "check"; size: 20; color: bar.at(bar.ink, 0.9) }
        }
        MouseArea { anchors.fill: parent; onClicked: bar.controller.tap("done") }
    }
}
