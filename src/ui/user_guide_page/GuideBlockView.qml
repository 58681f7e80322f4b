import QtQuick
import Tessik

// One block of a guide section, drawn by its kind: paragraph, tip, bullet
// list or panel, step list, info box, feature card, info grid, heading,
// shortcut table, security cards, warning box, toolbar demo or the layout
// diagram. Body texts can be selected and copied.
Loader {
    id: view
    property var block
    property var colors: ({})
    property string fontFamily: Qt.application.font.family
    property bool dark: false
    function c(name, fallback) { return colors[name] !== undefined ? colors[name] : fallback }
    function tint(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }
    readonly property color primary: c("primary", "#5B7553")
    readonly property color secondary: c("secondary", primary)
    readonly property color onSurface: c("onSurface", "#1B1C18")
    readonly property color error: c("error", "#BA1A1A")
    function role(name) {
        if (name === "primary") return primary
        if (name === "secondary") return secondary
        if (name === "tertiary") return c("tertiary", secondary)
        if (name === "outline") return c("outline", onSurface)
        return primary
    }
    sourceComponent: {
        switch (block.kind) {
        case "heading": return heading
        case "tip": return tip
        case "warning": return warning
        case "bullets": return bullets
        case "bulletPanel": return bulletPanel
        case "toolbarDemo": return toolbarDemo
        case "steps": return steps
        case "infoBox": return infoBox
        case "featureCard": return featureCard
        case "infoGrid": return infoGrid
        case "shortcutTable": return shortcutTable
        case "securityCards": return securityCards
        case "layoutDiagram": return layoutDiagram
        default: return paragraph
        }
    }

    Component {
        id: paragraph
        GuideText { width: view.width; plain: view.block.text; spacing: 1.7; font.pixelSize: 14; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.8) }
    }
    Component {
        id: heading
        Text { width: view.width; wrapMode: Text.Wrap; text: view.block.title; font.pixelSize: view.block.size; font.weight: 600; font.family: view.fontFamily; color: view.onSurface }
    }
    Component {
        id: tip
        Rectangle {
            width: view.width
            height: tipText.implicitHeight + 24
            radius: 10
            color: view.tint(view.c("primaryContainer", view.primary), 0.3)
            border.width: 1
            border.color: view.tint(view.primary, 0.3)
            MaterialIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; name: "lightbulb_outline"; size: 18; color: view.primary }
            GuideText { id: tipText; x: 40; y: 12; width: parent.width - 52; plain: view.block.text; font.pixelSize: 13; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.8) }
        }
    }
    Component {
        id: warning
        Rectangle {
            width: view.width
            height: warnText.implicitHeight + 28
            radius: 10
            color: view.tint(view.c("errorContainer", view.error), 0.3)
            border.width: 1
            border.color: view.tint(view.error, 0.3)
            MaterialIcon { x: 14; anchors.verticalCenter: parent.verticalCenter; name: "warning_amber"; size: 18; color: view.error }
            GuideText { id: warnText; x: 44; y: 14; width: parent.width - 58; plain: view.block.text; font.pixelSize: 13; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.8) }
        }
    }
    Component {
        id: bullets
        BulletColumn { width: view.width; items: view.block.items }
    }
    Component {
        id: bulletPanel
        Rectangle {
            width: view.width
            height: panelColumn.implicitHeight + 32
            radius: 10
            color: view.tint(view.c("surfaceContainerHighest", view.c("surface", "white")), 0.2)
            border.width: 1
            border.color: view.tint(view.c("outlineVariant", view.onSurface), 0.3)
            Column {
                id: panelColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
                Text { visible: view.block.title.length > 0; text: view.block.title; font.pixelSize: 13; font.weight: 600; font.family: view.fontFamily; color: view.onSurface }
                BulletColumn { width: parent.width; items: view.block.items }
            }
        }
    }
    Component {
        id: toolbarDemo
        Rectangle {
            width: view.width
            height: demoFlow.implicitHeight + 24
            radius: 12
            color: view.tint(view.c("surfaceContainerHighest", view.c("surface", "white")), 0.3)
            Flow {
                id: demoFlow
                x: 12; y: 12
                width: parent.width - 24
                spacing: 8
                Repeater {
                    model: view.block.grid
                    delegate: Rectangle {
                        required property var modelData
                        width: chipRow.implicitWidth + 20
                        height: 34
                        radius: 8
                        color: view.dark ? view.c("surfaceContainerHigh", view.c("surface", "white")) : "white"
                        border.width: 1
                        border.color: view.tint(view.onSurface, 0.05)
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 6
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 18; color: view.tint(view.onSurface, 0.7) }
                            Text { anchors.verticalCenter: parent.verticalCenter; text: modelData.title; font.pixelSize: 13; font.family: view.fontFamily; color: view.onSurface }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: keyText.implicitWidth + 10; height: 18; radius: 4
                                color: view.c("surfaceContainerHighest", view.c("surface", "white"))
                                Text { id: keyText; anchors.centerIn: parent; text: modelData.description; font.family: "monospace"; font.pixelSize: 10; color: view.tint(view.onSurface, 0.7) }
                            }
                        }
                    }
                }
            }
        }
    }
    Component {
        id: steps
        Column {
            width: view.width
            spacing: 12
            Repeater {
                model: view.block.items
                delegate: Item {
                    required property string modelData
                    required property int index
                    width: view.width
                    height: Math.max(28, stepText.implicitHeight + 4)
                    Rectangle {
                        width: 28; height: 28; radius: 14; color: view.primary
                        Text { anchors.centerIn: parent; text: index + 1; font.pixelSize: 13; font.weight: 600; color: view.c("onPrimary", "white") }
                    }
                    GuideText { id: stepText; x: 40; y: 4; width: parent.width - 40; plain: modelData; spacing: 1.5; font.pixelSize: 14; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.8) }
                }
            }
        }
    }
    Component {
        id: infoBox
        Rectangle {
            width: view.width
            height: boxColumn.implicitHeight + 32
            radius: 12
            color: view.tint(view.c("secondaryContainer", view.secondary), 0.3)
            MaterialIcon { x: 16; anchors.verticalCenter: parent.verticalCenter; name: view.block.icon; size: 24; color: view.secondary }
            Column {
                id: boxColumn
                x: 56; y: 16
                width: parent.width - 72
                spacing: 4
                Text { width: parent.width; wrapMode: Text.Wrap; text: view.block.title; font.pixelSize: 14; font.weight: 600; font.family: view.fontFamily; color: view.onSurface }
                GuideText { width: parent.width; plain: view.block.text; font.pixelSize: 13; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.7) }
            }
        }
    }
    Component {
        id: featureCard
        Rectangle {
            width: view.width
            height: cardColumn.implicitHeight + 32
            radius: 12
            color: view.tint(view.c("surfaceContainerHighest", view.c("surface", "white")), 0.3)
            border.width: 1
            border.color: view.tint(view.c("outlineVariant", view.onSurface), 0.3)
            Rectangle {
                x: 16; y: 16
                width: 36; height: 36; radius: 10
                color: view.tint(view.c("primaryContainer", view.primary), 0.5)
                MaterialIcon { anchors.centerIn: parent; name: view.block.icon; size: 20; color: view.primary }
            }
            Column {
                id: cardColumn
                x: 64; y: 16
                width: parent.width - 80
                spacing: 4
                Text { width: parent.width; wrapMode: Text.Wrap; text: view.block.title; font.pixelSize: 15; font.weight: 600; font.family: view.fontFamily; color: view.onSurface }
                GuideText { width: parent.width; plain: view.block.text; spacing: 1.5; font.pixelSize: 13; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.7) }
                Rectangle {
                    visible: view.block.example.length > 0
                    width: exampleText.implicitWidth + 16; height: visible ? 26 : 0; radius: 6
                    color: view.c("surfaceContainerHigh", view.c("surface", "white"))
                    Text { id: exampleText; anchors.centerIn: parent; text: view.block.example; font.family: "monospace"; font.pixelSize: 13; color: view.primary }
                }
            }
        }
    }
    Component {
        id: infoGrid
        Flow {
            id: flow
            width: view.width
            spacing: 12
            readonly property real tile: Math.max(100, Math.min(160, (width - 12) / 2))
            Repeater {
                model: view.block.grid
                delegate: Rectangle {
                    required property var modelData
                    width: flow.tile
                    height: tileColumn.implicitHeight + 24
                    radius: 12
                    color: view.tint(view.c("surfaceContainerHighest", view.c("surface", "white")), 0.3)
                    Column {
                        id: tileColumn
                        x: 12; y: 12
                        width: parent.width - 24
                        MaterialIcon { name: modelData.icon; size: 22; color: view.role(modelData.color) }
                        Item { width: 1; height: 10 }
                        Text { width: parent.width; wrapMode: Text.Wrap; text: modelData.title; font.pixelSize: 13; font.weight: 600; font.family: view.fontFamily; color: view.onSurface }
                        Item { width: 1; height: 4 }
                        Text { width: parent.width; wrapMode: Text.Wrap; text: modelData.description; font.pixelSize: 11; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.6) }
                    }
                }
            }
        }
    }
    Component {
        id: shortcutTable
        Column {
            width: view.width
            Repeater {
                model: view.block.grid
                delegate: Item {
                    required property var modelData
                    required property int index
                    width: view.width
                    height: Math.max(36, labelText.implicitHeight + 12)
                    Rectangle { visible: index > 0; width: parent.width; height: 1; color: view.tint(view.onSurface, 0.06) }
                    Rectangle {
                        y: (parent.height - height) / 2
                        width: keysText.implicitWidth + 16
                        height: 24
                        radius: 6
                        color: view.tint(view.onSurface, 0.06)
                        Text { id: keysText; anchors.centerIn: parent; text: modelData.title; font.family: "monospace"; font.pixelSize: 12; font.weight: 500; color: view.onSurface }
                    }
                    GuideText { id: labelText; x: 180; width: parent.width - 180; anchors.verticalCenter: parent.verticalCenter; plain: modelData.description; font.pixelSize: 14; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.8) }
                }
            }
        }
    }
    Component {
        id: securityCards
        Row {
            width: view.width
            spacing: 16
            Repeater {
                model: view.block.grid
                delegate: Rectangle {
                    required property var modelData
                    width: (view.width - 16) / 2
                    height: secColumn.implicitHeight + 32
                    radius: 12
                    color: view.tint(view.c("surfaceContainerHighest", view.c("surface", "white")), 0.3)
                    Column {
                        id: secColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 4
                        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: modelData.icon; size: 32; color: view.primary }
                        Item { width: 1; height: 8 }
                        Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: modelData.title; font.pixelSize: 14; font.weight: 600; font.family: view.fontFamily; color: view.onSurface }
                        Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: modelData.description; font.pixelSize: 12; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.6) }
                    }
                }
            }
        }
    }
    Component {
        id: layoutDiagram
        Rectangle {
            width: view.width
            height: 180 + 16 + 32 + 48
            radius: 12
            color: view.tint(view.c("surfaceContainerHighest", view.c("surface", "white")), 0.3)
            border.width: 1
            border.color: view.tint(view.c("outlineVariant", view.onSurface), 0.3)
            readonly property real inner: width - 48
            Row {
                x: 24; y: 24
                spacing: 8
                DiagramBlock { width: 50; tone: view.c("primaryContainer", view.primary); label: view.block.items[0]; rotated: true }
                DiagramBlock { width: 100; tone: view.c("secondaryContainer", view.secondary); label: view.block.items[1] }
                DiagramBlock { width: Math.max(80, parent.parent.inner - 50 - 100 - 80 - 24); tone: view.c("tertiaryContainer", view.secondary); label: view.block.items[2] }
                DiagramBlock { width: 80; tone: view.c("surfaceContainerHigh", view.c("surface", "white")); label: view.block.items[3] }
            }
            Row {
                x: 24; y: 24 + 180 + 16
                spacing: 8
                Rectangle {
                    width: 158; height: 32; color: "transparent"
                    Rectangle { width: parent.width; height: 2; color: view.primary }
                    Text { anchors.centerIn: parent; text: view.block.items[4]; font.pixelSize: 12; font.weight: 500; color: view.primary; font.family: view.fontFamily }
                }
                Rectangle {
                    width: parent.parent.inner - 158 - 8; height: 32; color: "transparent"
                    Rectangle { width: parent.width; height: 2; color: view.c("tertiary", view.secondary) }
                    Text { anchors.centerIn: parent; text: view.block.items[5]; font.pixelSize: 12; font.weight: 500; color: view.c("tertiary", view.secondary); font.family: view.fontFamily }
                }
            }
        }
    }
    // A read-only text the reader can select and copy (Ctrl+C); the line
    // height goes through the rich-text layout, which plain TextEdit lacks.
    // A body text. It is drawn as plain text, which lays out far faster than
    // an editable one; the page lays its one selectable copy over the text
    // under the pointer (`covered` while it does), so it can be selected and
    // copied.
    component GuideText: Item {
        id: guideText
        readonly property bool selectableGuideText: true
        property string plain
        property real spacing: 1.0
        property alias font: shown.font
        property color color: "black"
        property bool covered: false
        implicitHeight: shown.implicitHeight
        implicitWidth: shown.implicitWidth
        height: implicitHeight
        Text {
            id: shown
            width: guideText.width
            visible: !guideText.covered
            wrapMode: Text.Wrap
            lineHeight: guideText.spacing
            color: guideText.color
            text: guideText.plain
        }
    }
    component BulletColumn: Column {
        property var items: []
        spacing: 8
        Repeater {
            model: parent.items
            delegate: Item {
                required property string modelData
                width: parent.width
                height: bulletText.implicitHeight
                Rectangle { y: 8; width: 6; height: 6; radius: 3; color: view.primary }
                GuideText { id: bulletText; x: 18; width: parent.width - 18; plain: modelData; spacing: 1.5; font.pixelSize: 14; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.8) }
            }
        }
    }
    component DiagramBlock: Rectangle {
        property color tone
        property string label
        property bool rotated: false
        height: 180
        radius: 8
        color: view.tint(tone, 0.5)
        border.width: 1
        border.color: tone
        Text { anchors.centerIn: parent; rotation: parent.rotated ? 270 : 0; text: parent.label; font.pixelSize: 11; font.weight: 500; font.family: view.fontFamily; color: view.tint(view.onSurface, 0.7) }
    }
}
