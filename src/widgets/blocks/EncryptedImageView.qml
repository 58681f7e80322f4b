import QtQuick
import Tessik

// One image of a note: a message box, the loading placeholder or the picture
// in its box, with the edge grip while hovered. The controller decides.
Item {
    id: root
    required property EncryptedImageViewController controller
    readonly property string display: controller.display
    readonly property real contentHeight: display === "shown" ? imageBox.height
                                        : display === "loading" ? 150
                                        : message.height
    implicitHeight: contentHeight + 8

    function rowX(w) {
        if (controller.align === "right") return Math.max(0, root.width - w)
        if (controller.align === "center") return Math.max(0, (root.width - w) / 2)
        return 0
    }
    function colorAt(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Unsupported address or a failed load.
    Rectangle {
        id: message
        objectName: "imageMessage"
        visible: root.display === "unsupported" || root.display === "failed"
        x: root.rowX(width)
        y: 4
        width: Math.min(root.width, messageText.implicitWidth + 16)
        height: messageText.implicitHeight + 16
        radius: 4
        color: root.colorAt(root.controller.messageColor, 0.05)
        border.width: 1
        border.color: root.colorAt(root.controller.messageColor, 0.3)
        Text {
            id: messageText
            x: 8; y: 8
            width: parent.width - 16
            text: root.controller.messageText
            color: root.controller.messageColor
            font.pointSize: 12
            wrapMode: Text.WrapAnywhere
        }
    }

    Rectangle {
        objectName: "imagePlaceholder"
        visible: root.display === "loading"
        x: root.rowX(width)
        y: 4
        width: Math.min(root.width, root.controller.placeholderWidth)
        height: 150
        radius: 6
        color: root.controller.placeholderColor
        BusyRing {
            anchors.centerIn: parent
            size: 20
            color: root.controller.inkColor
        }
    }

    Item {
        id: imageBox
        objectName: "imageBox"
        visible: root.display === "shown"
        x: root.rowX(width)
        y: 4
        width: Math.min(root.width, root.controller.boxWidth)
        height: root.controller.boxHeight * (root.controller.boxWidth > 0 ? width / root.controller.boxWidth : 1)

        NoteHeaderCoverImage {
            anchors.fill: parent
            anchors.margins: 2
            image: root.controller.image
            radius: 3
        }
        Rectangle {
            objectName: "imageSelectionBorder"
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: root.controller.selected ? root.colorAt(root.controller.inkColor, 0.55) : "transparent"
        }
        MouseArea {
            objectName: "imageArea"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onEntered: root.controller.hovered = true
            onExited: root.controller.hovered = false
            onPressed: (mouse) => {
                if (mouse.button === Qt.RightButton)
                    root.controller.secondaryPress(mapToGlobal(mouse.x, mouse.y))
            }
            onReleased: root.controller.pointerReleased()
            onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) root.controller.tap() }
            onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton) root.controller.doubleTap() }
        }
        EdgeResizeHandle {
            id: grip
            objectName: "imageResizeHandle"
            visible: root.controller.handleVisible
            axis: Qt.Vertical
            thickness: 8
            hitExtent: 22
            active: root.controller.resizing
            color: root.controller.inkColor
            fillColor: root.controller.paperColor
            x: imageBox.width - 6 - width / 2
            y: (imageBox.height - height) / 2
            MouseArea {
                objectName: "imageResizeArea"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: Qt.SizeHorCursor
                onEntered: root.controller.hovered = true
                onPressed: (mouse) => root.controller.resizePress(mapToGlobal(mouse.x, mouse.y).x, imageBox.width, mouse.button)
                onPositionChanged: (mouse) => { if (pressed) root.controller.resizeMove(mapToGlobal(mouse.x, mouse.y).x) }
                onReleased: root.controller.resizeRelease()
                onCanceled: root.controller.resizeRelease()
            }
        }
    }
}
