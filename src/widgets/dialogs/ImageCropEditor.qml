import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Full screen: the fitted picture, the dimmed surroundings of the cut, its
// thirds and handles, the actions at the top right and the ratio chips below.
Item {
    id: page
    required property ImageCropEditor dialog
    readonly property var t: dialog.texts
    readonly property rect cut: dialog.cropRect
    objectName: "imageCropEditor"
    anchors.fill: parent

    // What the frosted bars blur: this page, not the window under it.
    Item {
        id: scenery
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: "black" }
        NoteHeaderCoverImage {
            objectName: "cropPicture"
            x: area.x + page.dialog.fitted.x; y: area.y + page.dialog.fitted.y
            width: page.dialog.fitted.width; height: page.dialog.fitted.height
            visible: page.dialog.sizeKnown
            image: page.dialog.image
        }
    }

    // A press anywhere else is taken, so nothing under the page reacts.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    BusyRing {
        objectName: "cropLoading"
        visible: !page.dialog.sizeKnown
        anchors.centerIn: parent
        size: 32
        color: "white"
    }

    Item {
        id: area
        objectName: "cropArea"
        visible: page.dialog.sizeKnown
        x: 24; y: 24
        width: page.width - 48
        height: page.height - 96 - 48
        onWidthChanged: page.dialog.setAreaSize(width, height)
        onHeightChanged: page.dialog.setAreaSize(width, height)
        Component.onCompleted: page.dialog.setAreaSize(width, height)

        // Black at 55 % everywhere but the cut.
        Rectangle { color: Qt.rgba(0, 0, 0, 0.55); x: 0; y: 0; width: area.width; height: page.cut.y }
        Rectangle {
            color: Qt.rgba(0, 0, 0, 0.55)
            x: 0; y: page.cut.y + page.cut.height
            width: area.width; height: Math.max(0, area.height - y)
        }
        Rectangle { color: Qt.rgba(0, 0, 0, 0.55); x: 0; y: page.cut.y; width: page.cut.x; height: page.cut.height }
        Rectangle {
            color: Qt.rgba(0, 0, 0, 0.55)
            x: page.cut.x + page.cut.width; y: page.cut.y
            width: Math.max(0, area.width - x); height: page.cut.height
        }

        // The border and the thirds.
        Item {
            objectName: "cropFrame"
            x: page.cut.x; y: page.cut.y
            width: page.cut.width; height: page.cut.height
            Repeater {
                model: 2
                Rectangle {
                    required property int index
                    x: (index + 1) * parent.width / 3 - 0.25; width: 0.5; height: parent.height
                    antialiasing: true
                    color: Qt.rgba(1, 1, 1, 0.4)
                }
            }
            Repeater {
                model: 2
                Rectangle {
                    required property int index
                    y: (index + 1) * parent.height / 3 - 0.25; height: 0.5; width: parent.width
                    antialiasing: true
                    color: Qt.rgba(1, 1, 1, 0.4)
                }
            }
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.color: "white"
                border.width: 1.5
            }
        }

        component DragArea: MouseArea {
            id: dragArea
            property string handle
            property point last
            preventStealing: true
            onPressed: (mouse) => { last = mapToItem(area, mouse.x, mouse.y) }
            onPositionChanged: (mouse) => {
                const p = mapToItem(area, mouse.x, mouse.y)
                page.dialog.drag(dragArea.handle, p.x - last.x, p.y - last.y)
                last = p
            }
        }

        DragArea {
            objectName: "cropMove"
            handle: "move"
            x: page.cut.x; y: page.cut.y
            width: page.cut.width; height: page.cut.height
            cursorShape: Qt.SizeAllCursor
        }

        Repeater {
            model: [
                { name: "tl", u: 0, v: 0, edge: false }, { name: "tr", u: 1, v: 0, edge: false },
                { name: "bl", u: 0, v: 1, edge: false }, { name: "br", u: 1, v: 1, edge: false },
                { name: "t", u: 0.5, v: 0, edge: true }, { name: "b", u: 0.5, v: 1, edge: true },
                { name: "l", u: 0, v: 0.5, edge: true }, { name: "r", u: 1, v: 0.5, edge: true }
            ]
            DragArea {
                required property var modelData
                objectName: "cropHandle_" + modelData.name
                handle: modelData.name
                visible: !modelData.edge || page.dialog.edgeHandles
                width: 40; height: 40
                x: page.cut.x + modelData.u * page.cut.width - 20
                y: page.cut.y + modelData.v * page.cut.height - 20
                BoxShadow {
                    x: knob.x - boxMargin; y: knob.y - boxMargin
                    width: knob.width + 2 * boxMargin; height: knob.height + 2 * boxMargin
                    color: Qt.rgba(0, 0, 0, 0.3)
                    blurRadius: 4
                    topLeftRadius: 4; topRightRadius: 4; bottomRightRadius: 4; bottomLeftRadius: 4
                }
                Rectangle {
                    id: knob
                    anchors.centerIn: parent
                    width: 16; height: 16; radius: 4
                    color: "white"
                    border.color: Qt.rgba(0, 0, 0, 0.26)
                    border.width: 1
                }
            }
        }
    }

    component PillButton: Item {
        id: pill
        property string icon
        property string tip
        property bool active: true
        signal activated()
        width: 44; height: 44
        opacity: active ? 1 : 0.35
        MaterialIcon { anchors.centerIn: parent; name: pill.icon; size: 28; color: "white" }
        MouseArea {
            id: pillArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: pill.active
            onClicked: pill.activated()
        }
        ToolTip.visible: pillArea.containsMouse && pill.tip !== ""
        ToolTip.text: pill.tip
        ToolTip.delay: 500
    }

    FrostedChrome {
        objectName: "cropActions"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: actions.width + 12
        height: 52
        radius: 22
        blur: 18
        backdrop: scenery
        opacityOfTint: 0.4
        Row {
            id: actions
            x: 6; y: 4
            PillButton {
                objectName: "cropSaveButton"
                visible: !page.dialog.busy
                icon: "check"; tip: page.t.save
                onActivated: page.dialog.confirm()
            }
            Item {
                visible: page.dialog.busy
                width: 44; height: 44
                BusyRing { anchors.centerIn: parent; size: 22; color: "white" }
            }
            PillButton {
                objectName: "cropCancelButton"
                icon: "close"; tip: page.t.cancel; active: !page.dialog.busy
                onActivated: page.dialog.cancel()
            }
        }
    }

    // A cut that could not be made: said here, and the editor stays.
    FrostedChrome {
        objectName: "cropFailure"
        visible: page.dialog.failure !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 14
        width: failureText.implicitWidth + 32
        height: 40
        radius: 20
        blur: 18
        backdrop: scenery
        opacityOfTint: 0.4
        Text {
            id: failureText
            anchors.centerIn: parent
            text: page.dialog.failure
            color: "#FFCDD2"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }

    FrostedChrome {
        objectName: "cropAspectBar"
        visible: page.dialog.sizeKnown
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        width: Math.min(page.width - 32, chips.width + 32)
        height: 48
        radius: 20
        blur: 18
        backdrop: scenery
        opacityOfTint: 0.4
        Flickable {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            contentWidth: chips.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chips
                height: parent.height
                spacing: 4
                Repeater {
                    model: page.dialog.chipTexts
                    Rectangle {
                        id: chip
                        required property int index
                        required property string modelData
                        readonly property bool chosen: page.dialog.aspectIndex === index
                        objectName: "cropChip_" + index
                        anchors.verticalCenter: parent.verticalCenter
                        width: label.implicitWidth + 28
                        height: label.implicitHeight + 16
                        radius: 8
                        color: chosen ? "white" : Qt.rgba(1, 1, 1, 0.12)
                        border.color: chosen ? "white" : Qt.rgba(1, 1, 1, 0.24)
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: chip.modelData
                            font.pixelSize: 13
                            font.weight: chip.chosen ? Font.DemiBold : Font.Normal
                            color: chip.chosen ? "black" : "white"
                        }
                        MouseArea { anchors.fill: parent; onClicked: page.dialog.chooseAspect(chip.index) }
                    }
                }
            }
        }
    }
}
