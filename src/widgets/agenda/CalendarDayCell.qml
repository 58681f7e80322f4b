import QtQuick
import Tessik

// One day of the month grid: the day number and its sub-label on its fill,
// and up to two markers under them. A tap chooses the day.
Item {
    id: cell
    property NotesApp app
    // {iso, day, subLabel, emphasised, smallNumber, dimmed, bold, fill, markers: [{shape, color}]}.
    property var look: ({})
    signal tapped(string iso)
    // A secondary click on the cell.
    signal menuRequested(string iso)
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function mix(a, b, t) { return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1) }
    function colorOf(name) {
        const c = cell.app.colors
        const base = name === "error" ? c.error : name === "secondary" ? c.secondary : name === "tertiary" ? c.tertiary : c.onSurface
        // On a filled disc a marker leans 40 % toward the number's colour, so it stays visible.
        if (cell.fill === "shown") return mix(base, c.onPrimary, 0.4)
        if (cell.fill === "shownToday") return mix(base, c.onPrimaryFixed, 0.4)
        return base
    }
    // The pending reminder's dot or ring at 80 %, the others at 85 %; 38 % outside the month.
    function opacityOf(marker) {
        if (cell.look.dimmed) return 0.38
        const pending = marker.shape === "ring" || (marker.shape === "dot" && (marker.color === "secondary" || marker.color === "tertiary"))
        return pending ? 0.8 : 0.85
    }
    readonly property string fill: look.fill || "none"

    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height) - 2
        height: width
        radius: width / 2
        color: cell.fill === "shownToday" ? cell.app.colors.primaryFixed
             : cell.fill === "shown" ? cell.app.colors.primary
             : cell.fill === "today" ? cell.tint(cell.app.colors.primary, 0.10)
             : "transparent"
        border.width: cell.fill === "today" ? 1.5 : 0
        border.color: cell.app.colors.primary
    }
    readonly property bool filled: cell.fill === "shown" || cell.fill === "shownToday"
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: (cell.look.markers || []).length > 0 ? -3 : 0
        width: disc.width * 0.78
        Text {
            objectName: "dayNumber"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: cell.look.day || ""
            font.family: cell.app.fontFamily
            font.pixelSize: cell.look.smallNumber ? 12 : 14
            font.bold: cell.look.bold === true
            color: cell.fill === "shown" ? cell.app.colors.onPrimary
                 : cell.fill === "shownToday" ? cell.app.colors.onPrimaryFixed
                 : cell.tint(cell.app.colors.onSurface, cell.look.dimmed ? 0.35 : 0.9)
        }
        Text {
            objectName: "daySubLabel"
            visible: text.length > 0
            // A holiday's name may use the cell's whole width beyond the circle.
            x: (parent.width - width) / 2
            width: cell.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideNone
            clip: true
            text: cell.look.subLabel || ""
            font.family: cell.app.fontFamily
            font.pixelSize: 9
            font.weight: cell.look.emphasised ? Font.DemiBold : Font.Normal
            // A holiday, festival, term or month name stands out in red inside the month.
            color: cell.look.emphasised && !cell.look.dimmed && !cell.filled ? cell.app.colors.error
                 : cell.fill === "shown" ? cell.tint(cell.app.colors.onPrimary, 0.7)
                 : cell.fill === "shownToday" ? cell.tint(cell.app.colors.onPrimaryFixed, 0.7)
                 : cell.fill === "today" ? cell.app.colors.primary
                 : cell.tint(cell.app.colors.onSurface, cell.look.dimmed ? 0.25 : 0.5)
        }
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: disc.bottom
        anchors.bottomMargin: disc.height * 0.14
        spacing: 3
        Repeater {
            model: cell.look.markers || []
            delegate: Item {
                required property var modelData
                width: 5; height: 5
                opacity: cell.opacityOf(modelData)
                Rectangle {
                    anchors.centerIn: parent
                    width: 5; height: 5
                    radius: parent.modelData.shape === "diamond" ? 0 : 2.5
                    rotation: parent.modelData.shape === "diamond" ? 45 : 0
                    scale: parent.modelData.shape === "diamond" ? 0.8 : 1
                    color: parent.modelData.shape === "ring" ? "transparent" : cell.colorOf(parent.modelData.color)
                    border.width: parent.modelData.shape === "ring" ? 1 : 0
                    border.color: cell.colorOf(parent.modelData.color)
                }
            }
        }
    }
    TapHandler { onTapped: cell.tapped(cell.look.iso) }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: cell.menuRequested(cell.look.iso)
    }

}
