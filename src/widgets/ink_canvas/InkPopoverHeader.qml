import QtQuick
import Tessik

// The title row of the ink popovers with its close button.
Item {
    id: header
    property string title: ""
    property color color: "black"
    property string closeName: ""
    property string closeTip: ""
    signal close()
    implicitHeight: 38

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: closeButton.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 1
        text: header.title
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Qt.rgba(header.color.r, header.color.g, header.color.b, 0.85)
        font.pixelSize: 13
        font.weight: 600
    }
    Rectangle {
        id: closeButton
        objectName: header.closeName
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 28; height: 28; radius: 14
        color: closeHover.hovered ? Qt.rgba(header.color.r, header.color.g, header.color.b, 0.08) : "transparent"
        TintedIcon {
            anchors.centerIn: parent
            width: 16; height: 16
            name: "close"
            color: Qt.rgba(header.color.r, header.color.g, header.color.b, 0.7)
        }
        HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: header.close() }
        LazyToolTip { hovered: closeHover.hovered; text: header.closeTip }
    }
}
