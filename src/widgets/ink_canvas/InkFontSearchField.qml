import QtQuick

// The font panel's search field over the panel the overlay paints: 13-px
// text in the paper's ink, its placeholder at 35 % and the outline at 12 %
// (30 % while focused).
Item {
    id: root
    property color inkColor: "#000000"
    property color paperColor: "#ffffff"
    property string hintText: ""
    property string glyphFamily: ""
    property string searchGlyph: ""
    property alias input: input
    signal edited(string text)

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.paperColor
        border.width: 1
        border.color: Qt.rgba(root.inkColor.r, root.inkColor.g, root.inkColor.b, input.activeFocus ? 0.30 : 0.12)
    }
    Text {
        id: glyph
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.searchGlyph
        font.family: root.glyphFamily
        font.pixelSize: 16
        color: Qt.rgba(root.inkColor.r, root.inkColor.g, root.inkColor.b, 0.40)
    }
    TextInput {
        id: input
        objectName: "inkFontSearch"
        x: glyph.x + 16 + 6
        width: root.width - x - 8
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 13
        color: root.inkColor
        clip: true
        selectByMouse: true
        onTextEdited: root.edited(text)
        Keys.onEscapePressed: (event) => { event.accepted = true; root.edited(""); text = "" }
        Text {
            visible: input.text.length === 0 && !input.preeditText
            text: root.hintText
            font: input.font
            color: Qt.rgba(root.inkColor.r, root.inkColor.g, root.inkColor.b, 0.35)
        }
    }
}
