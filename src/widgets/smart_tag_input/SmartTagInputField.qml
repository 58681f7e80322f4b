import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The tag name field with its list of proposed tags under it.
TextField {
    id: field
    objectName: "smartTagInput"
    property color textColor: "#1C1B1F"
    property color hintColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.5)
    property color backgroundColor: "#FFFFFF"
    property alias hintText: state.hintText
    property alias excludeTagIds: state.excludeTagIds
    property alias dark: state.dark
    readonly property alias state: state

    signal tagSelected(string tagId)
    signal createNew(string text)

    SmartTagInputState {
        id: state
        onTextChanged: if (field.text !== text) { field.text = text; field.cursorPosition = text.length }
        onTagSelected: (tagId) => field.tagSelected(tagId)
        onCreateNew: (text) => field.createNew(text)
    }

    focus: true
    Component.onCompleted: forceActiveFocus()
    leftPadding: 36
    color: textColor
    placeholderText: state.hintText
    placeholderTextColor: hintColor
    font.pixelSize: 14
    selectByMouse: true
    onTextEdited: state.text = text
    onCursorPositionChanged: state.selectionMoved()
    onActiveFocusChanged: if (!activeFocus) state.focusLost()
    Keys.onPressed: (event) => {
        if (event.isAutoRepeat && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) { event.accepted = true; return }
        if (event.key === Qt.Key_Down) { state.arrowDown(); event.accepted = true }
        else if (event.key === Qt.Key_Up) { state.arrowUp(); event.accepted = true }
        else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) { state.submit(); event.accepted = true }
        else if (event.key === Qt.Key_Escape && state.listShown) { state.escape(); event.accepted = true }
    }

    background: Rectangle {
        implicitHeight: 44
        radius: 10
        color: "transparent"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Qt.rgba(field.textColor.r, field.textColor.g, field.textColor.b, 0.5)
                                        : Qt.rgba(field.textColor.r, field.textColor.g, field.textColor.b, 0.25)
        Text {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            font.family: DialogIcons.fontFamily
            font.pixelSize: 18
            color: field.hintColor
            text: DialogIcons.glyph("local_offer")
        }
    }

    Popup {
        id: list
        objectName: "smartTagMatches"
        y: field.height + 4
        width: field.width
        height: Math.min(400, column.implicitHeight + 8)
        padding: 4
        visible: state.listShown
        closePolicy: Popup.NoAutoClose
        focus: false
        background: Rectangle {
            radius: 10
            color: field.backgroundColor
            border.color: Qt.rgba(field.textColor.r, field.textColor.g, field.textColor.b, 0.12)
        }
        contentItem: Flickable {
            clip: true
            contentHeight: column.implicitHeight
            Column {
                id: column
                width: parent.width
                Repeater {
                    model: state.matches
                    Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "smartTagMatch_" + modelData.tagId
                        width: column.width
                        height: pathText.visible ? 44 : 34
                        radius: 6
                        color: index === state.highlight
                               ? Qt.rgba(field.textColor.r, field.textColor.g, field.textColor.b, 0.08) : "transparent"
                        Rectangle {
                            x: 6; width: 3; radius: 1.5
                            anchors.verticalCenter: parent.verticalCenter
                            height: parent.height - 14
                            color: row.modelData.color
                        }
                        Column {
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 80
                            Text {
                                width: parent.width
                                text: row.modelData.name
                                color: field.textColor
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                            Text {
                                id: pathText
                                visible: row.modelData.pathDisplay !== ""
                                width: parent.width
                                text: row.modelData.pathDisplay
                                color: field.hintColor
                                font.pixelSize: 11
                                elide: Text.ElideRight
                            }
                        }
                        Rectangle {
                            visible: row.modelData.isExact
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: exactText.implicitWidth + 10; height: 18; radius: 9
                            color: Qt.rgba(0.13, 0.6, 0.3, 0.15)
                            Text {
                                id: exactText
                                anchors.centerIn: parent
                                text: "Exact"
                                color: "#16A34A"
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: state.choose(row.index)
                        }
                    }
                }
            }
        }
    }
}
