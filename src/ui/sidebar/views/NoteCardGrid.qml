import QtQuick
import Tessik

// The library's notes as cards, two columns from 280 px, each in its note's
// paper and ink. Cards are built only while in sight; a card's preview
// loads the first time it is built.
GridView {
    id: grid
    objectName: "noteCardGrid"
    property NotesApp app
    property HomeLayout layout
    property var library: null
    property real topInset: 0
    property real bottomInset: 0
    readonly property var geo: layout ? layout.cards.geometry(width) : ({ columns: 1, width: 0, left: 0, cardWidth: 0, cardHeight: 0 })
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function t(en, zh) { return app && app.chinese ? zh : en }

    model: layout ? layout.cards : null
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Each cell holds its card and the spacing, half on either side: the view
    // fits as many cells as its width less the margins holds, so the margins
    // leave room for exactly the grid's columns (and a pixel to spare for
    // rounding), centred.
    leftMargin: geo.left + 6
    rightMargin: Math.max(0, width - geo.left - geo.width) + 5
    topMargin: topInset + 12
    bottomMargin: bottomInset
    cellWidth: geo.cardWidth + 12
    cellHeight: geo.cardHeight + 12
    reuseItems: false
    ScrollKeeper { view: grid; layout: grid.layout; key: "library_card_grid" }

    delegate: Item {
        id: cell
        required property int index
        required property string noteId
        required property string file
        required property string title
        required property string kindIcon
        required property bool pinned
        required property bool locked
        required property string dateText
        required property var tags
        required property int moreTags
        required property bool active
        required property bool selected
        required property bool loading
        required property string preview
        required property color paper
        required property color ink
        required property string fontFamily
        required property string image
        objectName: "card_" + noteId
        width: grid.cellWidth
        height: grid.cellHeight
        readonly property bool hovered: cardHover.hovered
        readonly property string family: fontFamily.length > 0 ? fontFamily : grid.app.fontFamily
        readonly property bool coverForm: locked || image.length > 0 || loading
        Component.onCompleted: grid.model.cardShown(index)

        Rectangle {
            id: card
            x: 6
            width: grid.geo.cardWidth
            height: grid.geo.cardHeight
            radius: 12
            clip: true
            color: cell.paper
            scale: cell.hovered ? 1.02 : 1.0
            Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            border.width: cell.active || cell.selected ? 2 : 1
            border.color: cell.active ? grid.app.colors.primary
                        : cell.selected ? grid.tint(grid.app.colors.primary, 0.5)
                        : grid.tint(grid.app.colors.outlineVariant, 0.6)
            Behavior on border.color { ColorAnimation { duration: 200 } }

            // ---- Cover form -----------------------------------------------
            Item {
                anchors.fill: parent
                visible: cell.coverForm
                BusyIndicatorRing {
                    anchors.centerIn: parent
                    visible: cell.loading && !cell.locked && cell.image.length === 0
                    width: 20; height: 20
                }
                Rectangle {
                    anchors.fill: parent
                    visible: cell.locked
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0; color: grid.app.colors.surfaceContainerLow }
                        GradientStop { position: 1; color: grid.app.colors.surfaceContainerHigh }
                    }
                    MaterialIcon {
                        objectName: "cardLock"
                        anchors.centerIn: parent
                        name: "lock"
                        size: 32
                        color: grid.tint(grid.app.colors.onSurface, 0.5)
                    }
                }
                Image {
                    id: cover
                    objectName: "cardImage"
                    anchors.fill: parent
                    visible: !cell.locked && cell.image.length > 0
                    source: visible ? cell.image : ""
                    fillMode: Image.PreserveAspectCrop
                    verticalAlignment: Image.AlignTop
                    // The first picture decodes aside; a newer one replaces it
                    // at once, so the old stays until the swap.
                    asynchronous: status !== Image.Ready
                }
                Rectangle {
                    anchors.fill: parent
                    visible: cover.status === Image.Error
                    color: grid.app.colors.errorContainer
                }
                // The strip of kind, marks and date across the bottom.
                Rectangle {
                    objectName: "cardStrip"
                    visible: !cell.loading || cell.locked || cell.image.length > 0
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 28
                    color: cell.paper
                    Row {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        MaterialIcon { name: cell.kindIcon; size: 14; color: grid.tint(cell.ink, 0.6) }
                        MaterialIcon { objectName: "cardStripPin"; visible: cell.pinned; name: "push_pin"; size: 14; color: grid.tint(cell.ink, 0.6) }
                        MaterialIcon { visible: cell.locked; name: "lock"; size: 14; color: grid.tint(cell.ink, 0.6) }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width * 0.55
                        horizontalAlignment: Text.AlignRight
                        objectName: "cardStripDate"
                        text: cell.dateText
                        elide: Text.ElideRight
                        font.family: cell.family
                        font.pixelSize: 11
                        color: grid.tint(cell.ink, 0.6)
                    }
                }
            }

            // ---- Body form ------------------------------------------------
            Column {
                id: body
                visible: !cell.coverForm
                x: 12; y: 12
                width: parent.width - 24
                height: parent.height - 24
                spacing: 6
                Row {
                    width: parent.width
                    spacing: 4
                    Text {
                        id: cardTitle
                        objectName: "cardTitle"
                        width: parent.width - (cell.pinned ? 18 : 0)
                        text: cell.title
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: cell.family
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: cell.ink
                    }
                    MaterialIcon { visible: cell.pinned; name: "push_pin"; size: 14; color: grid.tint(cell.ink, 0.6) }
                }
                Text {
                    objectName: "cardPreview"
                    width: parent.width
                    height: parent.height - cardTitle.height - tagRow.height - footer.height - 18
                    text: cell.preview
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    font.family: cell.family
                    font.pixelSize: 12
                    lineHeight: 1.2
                    color: grid.tint(cell.ink, 0.75)
                }
                Row {
                    id: tagRow
                    visible: cell.tags.length > 0
                    height: visible ? 18 : 0
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: cell.tags
                        delegate: Rectangle {
                            required property string modelData
                            height: 18
                            width: Math.min(tagText.implicitWidth + 12, (tagRow.width - 30) / 2)
                            radius: 9
                            color: grid.tint(grid.app.colors.primary, 0.12)
                            Text {
                                id: tagText
                                objectName: "cardTagText_" + cell.title
                                anchors.centerIn: parent
                                width: parent.width - 8
                                horizontalAlignment: Text.AlignHCenter
                                text: parent.modelData
                                elide: Text.ElideRight
                                font.pixelSize: 10
                                color: grid.app.colors.primary
                            }
                        }
                    }
                    Text {
                        visible: cell.moreTags > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: "+" + cell.moreTags
                        font.pixelSize: 10
                        color: grid.app.colors.primary
                    }
                }
                Row {
                    id: footer
                    width: parent.width
                    height: 16
                    MaterialIcon { id: footIcon; name: cell.kindIcon; size: 14; color: grid.tint(cell.ink, 0.55) }
                    Text {
                        width: parent.width - footIcon.width
                        horizontalAlignment: Text.AlignRight
                        text: cell.dateText
                        elide: Text.ElideRight
                        font.family: cell.family
                        font.pixelSize: 11
                        color: grid.tint(cell.ink, 0.55)
                    }
                }
            }
        }
        HoverHandler { id: cardHover; cursorShape: Qt.PointingHandCursor }
        TapHandler {
            onTapped: {
                if (grid.library) grid.library.tapNote(cell.file, point.modifiers)
                else grid.layout.openNote(cell.file)
            }
            onLongPressed: {
                if (grid.library && grid.library.longPressNote(cell.file, grid.Window.width)) return
                if (grid.library) grid.library.showNoteContextMenu(cell.file, grid, card.mapToGlobal(point.position.x, point.position.y),
                                                                   grid.app.colors.onSurface, grid.app.colors.surface)
            }
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onPressedChanged: {
                if (!pressed || !grid.library) return
                grid.library.showNoteContextMenu(cell.file, grid, card.mapToGlobal(point.position.x, point.position.y),
                                                 grid.app.colors.onSurface, grid.app.colors.surface)
            }
        }
    }
}
