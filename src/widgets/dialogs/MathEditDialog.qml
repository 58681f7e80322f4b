import QtQuick
import QtQuick.Controls.Basic
import Tessik

// One formula: monospaced input, live preview, inline or block.
DialogFrame {
    id: view
    required property MathEditDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "mathEditDialog"
    controller: dialog
    maxContentWidth: 592
    radius: 16
    alwaysFrosted: true
    surfaceColor: dialog.surfaceColor
    shadowInk: dialog.inkColor

    title: Row {
        width: parent ? parent.width : 0
        spacing: 10
        Label {
            objectName: "mathTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: view.dialog.title
            color: view.dialog.inkColor
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: [false, true]
                delegate: Rectangle {
                    required property bool modelData
                    objectName: modelData ? "blockSegment" : "inlineSegment"
                    width: segText.implicitWidth + 20
                    height: 28
                    radius: 6
                    color: view.dialog.isBlock === modelData ? view.theme.alpha(view.dialog.inkColor, 0.12) : "transparent"
                    border.color: view.dialog.borderColor
                    Label {
                        id: segText
                        anchors.centerIn: parent
                        text: parent.modelData ? view.t.block : view.t.inline
                        color: view.dialog.inkColor
                        font.pixelSize: 12
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: view.dialog.isBlock = parent.modelData
                    }
                }
            }
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: view.dialog.keyHint
            color: view.theme.alpha(view.dialog.inkColor, 0.35)
            font.pixelSize: 11
        }
    }

    TextArea {
        id: input
        objectName: "latexInput"
        width: parent.width
        height: view.dialog.isBlock ? Math.max(72, Math.min(108, implicitHeight)) : 40
        text: view.dialog.latex
        placeholderText: view.t.hint
        placeholderTextColor: view.theme.alpha(view.dialog.inkColor, 0.25)
        color: view.dialog.inkColor
        font.family: "monospace"
        font.pixelSize: 14
        wrapMode: view.dialog.isBlock ? TextEdit.Wrap : TextEdit.NoWrap
        focus: true
        background: Rectangle {
            radius: 8
            color: view.dialog.surfaceColor
            border.color: input.activeFocus ? view.theme.alpha(view.dialog.inkColor, 0.4) : view.dialog.borderColor
        }
        onTextChanged: view.dialog.latex = text
        Keys.onPressed: (event) => { event.accepted = view.dialog.keyPressed(event.key, event.modifiers) }
        Component.onCompleted: Qt.callLater(function() { input.forceActiveFocus(); input.selectAll() })
    }

    Rectangle {
        objectName: "mathPreview"
        width: parent.width
        height: Math.max(56, preview.implicitHeight + 24)
        radius: 8
        color: "transparent"
        border.color: view.dialog.borderColor
        TexMathView {
            id: preview
            objectName: "mathPreviewFormula"
            anchors.centerIn: parent
            tex: view.dialog.latex
            display: view.dialog.isBlock
            color: view.dialog.inkColor
            fontSize: 18
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            accent: view.theme.alpha(view.dialog.inkColor, 0.5)
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "okButton"
            theme: view.theme
            kind: "filled"
            text: view.t.ok
            enabled: view.dialog.canSubmit
            accent: view.theme.alpha(view.dialog.inkColor, 0.85)
            onAccent: view.dialog.surfaceColor
            onClicked: view.dialog.submit()
        }
    }
}
