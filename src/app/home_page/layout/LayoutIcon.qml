import QtQuick
import Tessik

// Small line icons of the main frame, drawn so that they need no icon font;
// any other name is a glyph of the icon font.
Canvas {
    id: icon
    property string name
    property color color: "black"
    readonly property bool drawn: ["search", "filter", "close", "chevron-up", "chevron-left", "chevron-right",
                                   "arrow-down", "arrow-right", "note-add", "library", "view_list", "view_agenda",
                                   "pin", "sort", "tune"].indexOf(name) >= 0
    implicitWidth: 18
    implicitHeight: 18
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const c = getContext("2d")
        c.reset()
        const s = Math.min(width, height) / 24
        c.scale(s, s)
        c.strokeStyle = icon.color
        c.fillStyle = icon.color
        c.lineWidth = 2
        c.lineCap = "round"
        c.lineJoin = "round"
        c.beginPath()
        switch (icon.name) {
        case "search":
            c.arc(10, 10, 6, 0, Math.PI * 2); c.moveTo(14.5, 14.5); c.lineTo(20, 20); c.stroke(); break
        case "filter":
            c.moveTo(4, 5); c.lineTo(20, 5); c.lineTo(14, 12); c.lineTo(14, 19); c.lineTo(10, 17); c.lineTo(10, 12)
            c.closePath(); c.stroke(); break
        case "close":
            c.moveTo(6, 6); c.lineTo(18, 18); c.moveTo(18, 6); c.lineTo(6, 18); c.stroke(); break
        case "chevron-up":
            c.moveTo(6, 15); c.lineTo(12, 9); c.lineTo(18, 15); c.stroke(); break
        case "chevron-left":
            c.moveTo(15, 6); c.lineTo(9, 12); c.lineTo(15, 18); c.stroke(); break
        case "chevron-right":
            c.moveTo(9, 6); c.lineTo(15, 12); c.lineTo(9, 18); c.stroke(); break
        case "arrow-down":
            c.moveTo(7, 10); c.lineTo(12, 15); c.lineTo(17, 10); c.closePath(); c.fill(); break
        case "arrow-right":
            c.moveTo(10, 7); c.lineTo(15, 12); c.lineTo(10, 17); c.closePath(); c.fill(); break
        case "note-add":
            c.moveTo(6, 3); c.lineTo(14, 3); c.lineTo(19, 8); c.lineTo(19, 21); c.lineTo(6, 21); c.closePath()
            c.moveTo(12.5, 10); c.lineTo(12.5, 17); c.moveTo(9, 13.5); c.lineTo(16, 13.5); c.stroke(); break
        case "library":
            c.moveTo(4, 4); c.lineTo(4, 20); c.moveTo(9, 4); c.lineTo(9, 20)
            c.moveTo(13, 5); c.lineTo(17, 4); c.lineTo(21, 19); c.lineTo(17, 20); c.closePath(); c.stroke(); break
        case "view_list":
            c.moveTo(4, 6); c.lineTo(20, 6); c.moveTo(4, 12); c.lineTo(20, 12); c.moveTo(4, 18); c.lineTo(20, 18)
            c.stroke(); break
        case "view_agenda":
            c.rect(4, 4, 16, 6); c.rect(4, 14, 16, 6); c.stroke(); break
        case "pin":
            c.moveTo(9, 3); c.lineTo(15, 3); c.lineTo(14, 10); c.lineTo(17, 14); c.lineTo(7, 14); c.lineTo(10, 10)
            c.closePath(); c.moveTo(12, 14); c.lineTo(12, 21); c.stroke(); break
        case "sort":
            c.moveTo(4, 6); c.lineTo(20, 6); c.moveTo(4, 12); c.lineTo(15, 12); c.moveTo(4, 18); c.lineTo(10, 18)
            c.stroke(); break
        case "tune":
            c.moveTo(4, 6); c.lineTo(20, 6); c.moveTo(4, 12); c.lineTo(20, 12); c.moveTo(4, 18); c.lineTo(20, 18)
            c.moveTo(15, 4); c.lineTo(15, 8); c.moveTo(8, 10); c.lineTo(8, 14); c.moveTo(13, 16); c.lineTo(13, 20)
            c.stroke(); break
        }
    }

    // A glyph only for the names not drawn here: most icons make none.
    Loader {
        anchors.centerIn: parent
        active: !icon.drawn
        sourceComponent: MaterialIcon {
            name: icon.name
            size: Math.min(icon.width, icon.height)
            color: icon.color
        }
    }
}
