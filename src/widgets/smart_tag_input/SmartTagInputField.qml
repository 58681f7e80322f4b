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
    property alias hintText: inputState.hintText
    property alias excludeTagIds: inputState.excludeTagIds
    property alias dark: inputState.dark
    readonly property alias tagInput: inputState

    signal tagSelected(string tagId)
    signal createNew(string text)

    SmartTagInputState {
        id: inputState
        onTextChanged: if (field.text !== text) { field.text = text; field.cursorPosition = text.length }
        onTagSelected: (tagId) => field.tagSelected(tagId)
        onCreateNew: (text) => field.createNew(text)
    }

    focus: true
    Component.onCompleted: forceActiveFocus()
    leftPadding: 36
    color: textColor
    placeholderText: inputState.hintText
    placeholderTextColor: hintColor
    font.pixelSize: 14
    selectByMouse: true
    onTextEdited: inputState.text = text
    onCursorPositionChanged: inputState.selectionMoved()
    onActiveFocusChanged: if (!activeFocus) inputState.focusLost()
    Keys.onPressed: (event) => {
        if (event.isAutoRepeat && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) { event.accepted = true; return }
        if (event.key === Qt.Key_Down) { inputState.arrowDown(); event.accepted = true }
        else if (event.key === Qt.Key_Up) { inputState.arrowUp(); event.accepted = true }
        else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) { inputState.submit(); event.accepted = true }
        else if (event.key === Qt.Key_Escape && inputState.listShown) { inputState.escape(); event.accepted = true }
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
        visible: inputState.listShown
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
                    model: inputState.matches
                    Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "smartTagMatch_" + modelData.tagId
                        width: column.width
                        height: pathText.visible ? 44 : 34
                        radius: 6
                        color: index === inputState.highlight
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
                            onClicked: inputState.choose(row.index)
                        }
                    }
                }
            }
        }
    }
}
