import QtQuick
import QtQuick.Controls.Basic as Basic
import Tessik

// The floating find bar of the Markdown source: a find field with its
// counter, previous/next/close, and a replace row that folds out. The pane
// holds the find state; this only draws it and reports what was typed.
Rectangle {
    id: bar
    objectName: "sourceSearchToolbar"
    property int matchCount: 0
    property int currentIndex: 0
    property string counterText: ""
    property string query: ""
    property bool showReplace: false
    property color accentColor: "black"
    property color backgroundColor: "white"
    property color errorColor: "#B3261E"
    property var texts: ({})
    property string fontFamily: Qt.application.font.family
    // Increments when the find field is to take the keyboard.
    property int focusSerial: 0
    property bool expandReplace: showReplace
    signal closeRequested()
    signal nextRequested()
    signal prevRequested()
    signal replaceRequested()
    signal replaceAllRequested()
    signal queryEdited(string text)
    signal replaceEdited(string text)

    width: Math.min(360, column.implicitWidth + 16)
    height: column.implicitHeight + 16
    radius: 10
    color: Qt.rgba(backgroundColor.r, backgroundColor.g, backgroundColor.b, 0.96)
    border.width: 1
    border.color: Qt.rgba(accentColor.r, accentColor.g, accentColor.b, 0.2)

    function a(alpha) { return Qt.rgba(accentColor.r, accentColor.g, accentColor.b, alpha) }
    onShowReplaceChanged: if (showReplace) expandReplace = true
    onQueryChanged: if (findField.text !== query) { findField.text = query; findField.selectAll() }
    // The find field takes the keyboard only while the bar shows.
    function takeKeyboard() {
        if (!visible) return
        findField.forceActiveFocus()
        findField.selectAll()
    }
    onFocusSerialChanged: Qt.callLater(takeKeyboard)
    onVisibleChanged: if (visible) Qt.callLater(takeKeyboard)
    Component.onCompleted: {
        findField.text = query
        Qt.callLater(takeKeyboard)
    }

    component IconButton: Rectangle {
        id: button
        property string icon: ""
        property string tip: ""
        signal clicked()
        width: 30; height: 30; radius: 6
        color: hover.hovered ? bar.a(0.1) : "transparent"
        TintedIcon { anchors.centerIn: parent; width: 18; height: 18; name: button.icon; color: bar.a(0.8) }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.clicked() }
        LazyToolTip { hovered: hover.hovered; text: button.tip }
    }

    component Field: Basic.TextField {
        height: 36
        font.pointSize: 10
        font.family: bar.fontFamily
        color: bar.accentColor
        placeholderTextColor: bar.a(0.5)
        leftPadding: 10; rightPadding: 10
        selectByMouse: true
        background: Rectangle {
            radius: 6
            color: Qt.tint(bar.backgroundColor, bar.a(0.08))
            border.width: parent.activeFocus ? 2 : 1
            border.color: parent.activeFocus ? bar.a(0.6) : bar.a(0.2)
        }
    }

    Column {
        id: column
        x: 8; y: 8
        spacing: 8
        Row {
            spacing: 0
            Rectangle {
                objectName: "searchExpandToggle"
                width: 26; height: 36; radius: 4; color: "transparent"
                TintedIcon {
                    anchors.centerIn: parent; width: 18; height: 18
                    name: bar.expandReplace ? "expand_more" : "chevron_right"
                    color: bar.a(0.7)
                }
                TapHandler { onTapped: bar.expandReplace = !bar.expandReplace }
            }
            Item { width: 4; height: 1 }
            Field {
                id: findField
                objectName: "searchFindField"
                width: 170
                placeholderText: bar.texts.search || ""
                onTextEdited: bar.queryEdited(text)
                Keys.onPressed: function(event) {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        if (event.modifiers & Qt.ShiftModifier) bar.prevRequested(); else bar.nextRequested()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Escape) {
                        bar.closeRequested()
                        event.accepted = true
                    }
                }
            }
            Item { width: 6; height: 1 }
            Text {
                objectName: "searchCounter"
                visible: findField.text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 4; rightPadding: 4
                text: bar.counterText
                color: bar.matchCount === 0 ? bar.errorColor : bar.a(0.6)
                font.pixelSize: 12
                font.family: bar.fontFamily
            }
            IconButton { objectName: "searchPrev"; icon: "arrow_upward"; tip: bar.texts.previous || ""; onClicked: bar.prevRequested() }
            IconButton { objectName: "searchNext"; icon: "arrow_downward"; tip: bar.texts.next || ""; onClicked: bar.nextRequested() }
            IconButton { objectName: "searchClose"; icon: "close"; tip: bar.texts.close || ""; onClicked: bar.closeRequested() }
        }
        Row {
            visible: bar.expandReplace
            spacing: 0
            Item { width: 28; height: 1 }
            Field {
                id: replaceField
                objectName: "searchReplaceField"
                width: 170
                placeholderText: bar.texts.replace || ""
                onTextEdited: bar.replaceEdited(text)
            }
            Item { width: 6; height: 1 }
            IconButton { objectName: "searchReplaceOne"; icon: "find_replace"; tip: bar.texts.replaceOne || ""; onClicked: bar.replaceRequested() }
            IconButton { objectName: "searchReplaceAll"; icon: "checklist"; tip: bar.texts.replaceAll || ""; onClicked: bar.replaceAllRequested() }
            Item { width: 36; height: 1 }
        }
    }
}
