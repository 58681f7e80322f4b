import QtQuick
import Tessik

// The note's headings beside the editor (or in the pane's drawer); a tap
// moves the editor to that heading.
Rectangle {
    id: panel
    objectName: "outlinePanel"
    property EditorPaneState paneState: null
    property color ink: "#1B1C18"
    property string fontFamily: Qt.application.font.family
    signal jump(int index)
    signal closeRequested()
    color: paneState && paneState.paperColor.length > 0 ? paneState.paperColor : "white"

    function t(en, zh) { return paneState ? paneState.bilingualText(en, zh) : en }

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Qt.rgba(panel.ink.r, panel.ink.g, panel.ink.b, 0.08)
    }

    Item {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 44
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: panel.t("Outline", "大纲")
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.family: panel.fontFamily
            color: panel.ink
        }
        Item {
            objectName: "outlineClose"
            width: 32; height: 32
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 18; color: panel.ink; opacity: closeHover.hovered ? 0.8 : 0.45 }
            HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: panel.closeRequested() }
        }
    }

    ListView {
        id: list
        objectName: "outlineList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        clip: true
        model: panel.paneState ? panel.paneState.outline : []
        delegate: Item {
            objectName: "outlineEntry" + index
            width: list.width
            height: 30
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                radius: 6
                color: panel.ink
                opacity: entryHover.hovered ? 0.06 : 0
            }
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 16 + (modelData.level - 1) * 14
                rightPadding: 12
                text: modelData.text
                elide: Text.ElideRight
                font.pixelSize: modelData.level <= 1 ? 14 : 13
                font.weight: modelData.level <= 1 ? Font.DemiBold : Font.Normal
                font.family: panel.fontFamily
                color: panel.ink
                opacity: modelData.level <= 2 ? 0.9 : 0.7
            }
            HoverHandler { id: entryHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: panel.jump(modelData.index) }
        }
        Text {
            visible: list.count === 0
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.top: parent.top
            anchors.topMargin: 8
            text: panel.t("No headings yet", "还没有标题")
            font.pixelSize: 13
            font.family: panel.fontFamily
            color: panel.ink
            opacity: 0.45
        }
    }
}
