import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The list offered while a wiki link is typed: frosted, tinted with the
// paper, one 56-px row per entry; a loading row while a note's blocks come.
FrostedPanel {
    id: list
    required property var model
    objectName: "wikiCompletionList"
    visible: model.visible
    x: model.box.x
    y: model.box.y
    width: model.box.width
    height: model.box.height
    radius: 12
    style: FrostStyles.menu
    surface: model.paper
    onSurface: model.ink

    BusyIndicator {
        objectName: "wikiCompletionLoading"
        visible: list.model.loading && list.model.rows.length === 0
        running: visible
        width: 18
        height: 18
        anchors.centerIn: parent
    }

    ListView {
        id: rows
        anchors.fill: parent
        clip: true
        visible: list.model.rows.length > 0
        model: list.model.rows
        contentY: list.model.scroll
        Component.onCompleted: list.model.setViewport(height)
        onHeightChanged: list.model.setViewport(height)
        delegate: Rectangle {
            required property var modelData
            required property int index
            readonly property bool chosen: index === list.model.selected
            width: rows.width
            height: 56
            color: chosen ? Qt.rgba(list.model.ink.r, list.model.ink.g, list.model.ink.b, 0.08) : "transparent"
            Row {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 10
                MaterialIcon {
                    visible: parent.parent.modelData.icon.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    name: parent.parent.modelData.icon
                    size: 18
                    color: Qt.rgba(list.model.ink.r, list.model.ink.g, list.model.ink.b, 0.7)
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (parent.parent.modelData.icon.length > 0 ? 28 : 0)
                    text: parent.parent.modelData.text
                    color: list.model.ink
                    font.pixelSize: 14
                    font.bold: parent.parent.chosen
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: list.model.choose(parent.index)
            }
        }
    }
}
