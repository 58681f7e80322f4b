import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The picture alone over the page: turned and cut as the controller says,
// with its toolbar at the top right and the straighten bar at the bottom.
Item {
    id: page
    required property ImageLightboxController dialog
    readonly property var t: dialog.texts
    objectName: "imageLightbox"
    anchors.fill: parent

    // Two fingers zoom between 0.1 and 5 times.
    PinchHandler {
        id: pinch
        target: null
        property real startZoom: 1
        onActiveChanged: if (active) startZoom = page.dialog.zoom
        onActiveScaleChanged: if (active) page.dialog.pinchTo(startZoom, activeScale)
    }

    // A tap beside the picture asks to close.
    MouseArea {
        objectName: "lightboxBackdrop"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: page.dialog.requestClose()
        onWheel: (wheel) => { page.dialog.wheel(-wheel.angleDelta.y); wheel.accepted = true }
    }

    Item {
        id: stage
        anchors.fill: parent
        anchors.margins: 24
        anchors.topMargin: 72
        anchors.bottomMargin: 88
        onWidthChanged: page.dialog.setStageSize(width, height)
        onHeightChanged: page.dialog.setStageSize(width, height)
        Component.onCompleted: {
            page.dialog.setStageSize(width, height)
            if (flight === 1 && rest.width > 0) flyIn.start()
        }

        // 1 while the picture sits where it was in the note, 0 at its place here.
        property real flight: page.dialog.originRect.width > 0 ? 1 : 0
        readonly property rect rest: Qt.rect((width - page.dialog.imageWidth) / 2, (height - page.dialog.imageHeight) / 2,
                                             page.dialog.imageWidth, page.dialog.imageHeight)
        readonly property rect origin: Qt.rect(page.dialog.originRect.x - x, page.dialog.originRect.y - y,
                                               page.dialog.originRect.width, page.dialog.originRect.height)
        transform: [
            Scale {
                origin.x: stage.rest.x; origin.y: stage.rest.y
                xScale: stage.rest.width > 0 ? 1 + stage.flight * (stage.origin.width / stage.rest.width - 1) : 1
                yScale: stage.rest.height > 0 ? 1 + stage.flight * (stage.origin.height / stage.rest.height - 1) : 1
            },
            Translate {
                x: stage.flight * (stage.origin.x - stage.rest.x)
                y: stage.flight * (stage.origin.y - stage.rest.y)
            }
        ]
        NumberAnimation on flight {
            id: flyIn
            running: false
            to: 0; duration: 220; easing.type: Easing.OutCubic
        }
        NumberAnimation {
            id: flyBack
            target: stage; property: "flight"
            to: 1; duration: 150; easing.type: Easing.InCubic
        }
        // The first frame has the fitted size; the flight starts from there.
        onRestChanged: if (flight === 1 && !flyIn.running && page.dialog.open && rest.width > 0) flyIn.start()
        Connections {
            target: page.dialog
            function onClosed() {
                flyIn.stop()
                if (page.dialog.originRect.width > 0 && page.dialog.quarterTurns === 0 && !page.dialog.previewClipped)
                    flyBack.start()
            }
        }

        Item {
            id: zoomArea
            objectName: "lightboxZoomArea"
            width: parent.width
            height: parent.height
            x: page.dialog.panX
            y: page.dialog.panY
            scale: page.dialog.zoom
            transformOrigin: Item.TopLeft

            // The cut stays upright; the picture turns inside it.
            Item {
                id: clipBox
                objectName: "lightboxClip"
                anchors.centerIn: parent
                width: page.dialog.previewClipped ? page.dialog.clipWidth : stage.width
                height: page.dialog.previewClipped ? page.dialog.clipHeight : stage.height
                clip: page.dialog.previewClipped

                Item {
                    id: turned
                    objectName: "lightboxPicture"
                    width: page.dialog.imageWidth
                    height: page.dialog.imageHeight
                    x: (clipBox.width - width) / 2
                    y: (clipBox.height - height) / 2
                    rotation: page.dialog.previewDegrees
                    NoteHeaderCoverImage {
                        anchors.fill: parent
                        image: page.dialog.image
                    }
                    // A tap on the picture itself does nothing; a drag moves the zoomed area.
                    MouseArea {
                        objectName: "lightboxPan"
                        anchors.fill: parent
                        property point last
                        preventStealing: true
                        onPressed: (mouse) => { last = mapToItem(page, mouse.x, mouse.y) }
                        onPositionChanged: (mouse) => {
                            const p = mapToItem(page, mouse.x, mouse.y)
                            page.dialog.pan(p.x - last.x, p.y - last.y)
                            last = p
                        }
                    }
                }
            }
        }
    }

    component ToolButton: Item {
        id: tool
        property string icon
        property string tip
        property bool active: true
        signal activated()
        width: 40; height: 40
        opacity: active ? 1 : 0.35
        MaterialIcon { anchors.centerIn: parent; name: tool.icon; size: 22; color: "white" }
        MouseArea {
            id: toolArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: tool.active
            onClicked: tool.activated()
        }
        ToolTip.visible: toolArea.containsMouse && tool.tip !== ""
        ToolTip.text: tool.tip
        ToolTip.delay: 500
    }

    Rectangle {
        objectName: "lightboxToolbar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        height: 48
        width: tools.width + 16
        radius: 24
        color: Qt.rgba(0.12, 0.12, 0.12, 0.82)
        border.color: Qt.rgba(1, 1, 1, 0.12)
        Row {
            id: tools
            anchors.centerIn: parent
            spacing: 2
            ToolButton {
                objectName: "rotateLeftButton"; visible: !page.dialog.busy
                icon: "rotate_left"; tip: page.t.rotateLeft
                onActivated: page.dialog.rotateLeft()
            }
            ToolButton {
                objectName: "rotateRightButton"; visible: !page.dialog.busy
                icon: "rotate_right"; tip: page.t.rotateRight
                onActivated: page.dialog.rotateRight()
            }
            ToolButton {
                objectName: "cropButton"; visible: !page.dialog.busy && page.dialog.cropAvailable
                icon: "crop"; tip: page.t.crop; active: page.dialog.canCrop
                onActivated: page.dialog.crop()
            }
            ToolButton {
                objectName: "saveButton"; visible: !page.dialog.busy && page.dialog.saveAvailable
                icon: "save"; tip: page.t.save; active: page.dialog.canSave
                onActivated: page.dialog.save()
            }
            Item {
                visible: page.dialog.busy
                width: 40; height: 40
                BusyRing { anchors.centerIn: parent; size: 20; color: "white" }
            }
            ToolButton {
                objectName: "closeButton"
                icon: "close"; tip: page.t.close; active: !page.dialog.busy
                onActivated: page.dialog.requestClose()
            }
        }
    }

    Rectangle {
        objectName: "straightenBar"
        // Straightening is an edit: a viewer with nowhere to save offers turns only.
        visible: !page.dialog.busy && page.dialog.saveAvailable
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 20
        height: 52
        width: Math.min(page.width - 32, 460)
        radius: 26
        color: Qt.rgba(0.12, 0.12, 0.12, 0.82)
        border.color: Qt.rgba(1, 1, 1, 0.12)
        Row {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 8
            ToolButton {
                anchors.verticalCenter: parent.verticalCenter
                icon: "straighten"; tip: page.t.straighten
            }
            Slider {
                id: slider
                objectName: "straightenSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40 - 56 - 40 - 3 * 8
                from: -45; to: 45
                value: Math.max(-45, Math.min(45, page.dialog.fineAngle))
                onMoved: page.dialog.setSliderAngle(value)
            }
            Text {
                objectName: "angleText"
                anchors.verticalCenter: parent.verticalCenter
                width: 56
                horizontalAlignment: Text.AlignHCenter
                text: page.dialog.angleText
                color: "white"
                font.pixelSize: 14
            }
            ToolButton {
                objectName: "resetAngleButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "replay"; tip: page.t.reset; active: page.dialog.canReset
                onActivated: page.dialog.resetAngle()
            }
        }
    }
}
