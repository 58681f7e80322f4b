import QtQuick
import Tessik

// The Mermaid code of a diagram: line numbers, the caret's line band, the
// coloured field, and under it the render error or the hint that the code
// changed since the last render. Keys go to the controller first.
Rectangle {
    id: editor
    required property var controller
    property color ink: "black"
    property bool fullscreen: false
    readonly property var tx: controller.texts !== undefined ? controller.texts : ({})
    property string modifiedText: ""
    property string monoFamily: ""
    readonly property real fontSize: controller.codeFontSize
    // The field's own line height, so that numbers and the band stay on their lines.
    readonly property real lineH: field.cursorRectangle.height > 0 ? field.cursorRectangle.height : fontSize * 1.3
    readonly property bool darkPaper: controller.dark
    readonly property string errorText: controller.errorBarText
    radius: fullscreen ? 0 : 4
    color: Qt.rgba(ink.r, ink.g, ink.b, darkPaper ? 0.04 : 0.025)
    clip: true

    function focusField() { field.forceActiveFocus() }
    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    Connections {
        target: editor.controller
        function onCodeReset() {
            if (field.text === editor.controller.code) return
            field.resetting = true
            field.text = editor.controller.code
            field.resetting = false
        }
    }

    Flickable {
        id: scroll
        width: parent.width
        height: parent.height - bottomBar.height
        contentHeight: Math.max(height, field.implicitHeight + 16)
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        WheelHandler {
            acceptedModifiers: Qt.ControlModifier
            onWheel: function(event) { editor.controller.zoomCode(-event.angleDelta.y) }
        }

        Item {
            id: gutter
            width: Math.min(72, Math.max(40, String(editor.controller.lineCount).length * 9 + 24))
            height: scroll.contentHeight
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: editor.at(editor.ink, 0.08) }
            Column {
                y: 8
                width: parent.width
                Repeater {
                    model: editor.controller.lineCount
                    Rectangle {
                        required property int index
                        width: gutter.width - 1
                        height: editor.lineH
                        color: index === editor.controller.cursorLine ? editor.at(editor.ink, editor.darkPaper ? 0.06 : 0.04) : "transparent"
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.index + 1
                            font.family: editor.monoFamily
                            font.pixelSize: editor.fontSize
                            font.weight: parent.index === editor.controller.cursorLine ? Font.DemiBold : Font.Normal
                            color: editor.at(editor.ink, parent.index === editor.controller.cursorLine ? 0.65 : 0.3)
                        }
                    }
                }
            }
        }
        Rectangle {
            x: gutter.width
            y: field.y + editor.lineH * editor.controller.cursorLine
            width: scroll.width - gutter.width
            height: editor.lineH
            color: editor.at(editor.ink, editor.darkPaper ? 0.06 : 0.04)
        }
        TextEdit {
            id: field
            objectName: editor.fullscreen ? "diagramFullscreenCode" : "diagramCodeField"
            property bool resetting: false
            x: gutter.width + 12
            y: 8
            width: scroll.width - x - 8
            font.family: editor.monoFamily
            font.pixelSize: editor.fontSize
            color: editor.at(editor.ink, 0.87)
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.PlainText
            cursorDelegate: Rectangle { width: 2; color: "#1976D2"; visible: field.activeFocus }
            Component.onCompleted: {
                resetting = true
                text = editor.controller.code
                resetting = false
                highlight.document = field.textDocument
            }
            onTextChanged: if (!resetting) editor.controller.codeEdited(text)
            onCursorPositionChanged: editor.controller.caretMoved(cursorPosition)
            onInputMethodComposingChanged: if (!editor.fullscreen) editor.controller.setComposing(inputMethodComposing)
            onActiveFocusChanged: if (!editor.fullscreen) editor.controller.codeFocusChanged(activeFocus)
            Keys.onPressed: function(event) {
                if (event.key === Qt.Key_Escape) {
                    if (!editor.fullscreen) editor.controller.escapePressed()
                    else editor.controller.close()
                    event.accepted = true
                    return
                }
                var a = editor.controller.handleCodeKey(event.key, event.modifiers, field.selectionStart, field.selectionEnd)
                if (!a.handled) return
                event.accepted = true
                if (a.selectAll) field.selectAll()
                if (a.text !== undefined) {
                    if (field.text !== a.text) {
                        field.resetting = true
                        field.text = a.text
                        field.resetting = false
                    }
                    field.select(a.selectionStart, a.selectionEnd)
                }
            }
        }
        MermaidHighlight { id: highlight; dark: editor.darkPaper }
        TapHandler { onTapped: field.forceActiveFocus() }
    }

    Item {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: errorBar.visible ? errorBar.height : (hint.visible ? hint.height : 0)
        Rectangle {
            id: errorBar
            objectName: "diagramCodeError"
            visible: editor.errorText !== ""
            width: parent.width
            height: errorRow.implicitHeight + 12
            color: Qt.rgba(0.957, 0.263, 0.212, editor.darkPaper ? 0.15 : 0.08)
            Rectangle { width: parent.width; height: 1; color: Qt.rgba(0.957, 0.263, 0.212, 0.3) }
            Row {
                id: errorRow
                x: 12; y: 6
                width: parent.width - 24
                spacing: 6
                MaterialIcon { name: "error_outline"; size: 14; color: "#EF5350" }
                Text {
                    width: parent.width - 20
                    text: editor.errorText
                    color: "#EF5350"
                    font.pixelSize: 11
                    font.family: editor.monoFamily
                    wrapMode: Text.Wrap
                    maximumLineCount: editor.controller.errorExpanded && !editor.fullscreen ? 1000 : 2
                    elide: Text.ElideRight
                }
            }
            TapHandler {
                enabled: !editor.fullscreen && (editor.errorText.length > 120 || editor.errorText.indexOf("\n") >= 0)
                onTapped: editor.controller.toggleErrorExpanded()
            }
        }
        Rectangle {
            id: hint
            objectName: "diagramModifiedHint"
            visible: editor.controller.codeModified && !errorBar.visible
            width: parent.width
            height: hintRow.implicitHeight + 10
            color: Qt.rgba(0.098, 0.463, 0.824, editor.darkPaper ? 0.12 : 0.06)
            Rectangle { width: parent.width; height: 1; color: Qt.rgba(0.098, 0.463, 0.824, 0.2) }
            Row {
                id: hintRow
                x: 12; y: 5
                spacing: 6
                MaterialIcon { name: "info_outline"; size: 13; color: Qt.rgba(0.098, 0.463, 0.824, 0.7) }
                Text { text: editor.modifiedText; font.pixelSize: 11; color: Qt.rgba(0.098, 0.463, 0.824, 0.8) }
            }
            TapHandler { onTapped: if (!editor.controller.isRendering) editor.controller.manualRender() }
        }
    }
}
