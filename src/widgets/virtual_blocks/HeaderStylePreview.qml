import QtQuick

// A style's schematic card: bars in the ink at fixed opacities.
Rectangle {
    id: preview
    property color ink: "black"
    property color background: "white"
    // 0 default, 1 minimal, 2 classic, 3 magazine, 4 newspaper, 5 academic
    property int card: 0
    function a(op) { return Qt.rgba(ink.r, ink.g, ink.b, op) }

    objectName: "headerStylePreview"
    color: background
    border.width: 1
    border.color: preview.a(0.10)
    radius: 6
    clip: true

    component Bar: Rectangle { property real op: 1; property color base: "black"; color: Qt.rgba(base.r, base.g, base.b, op) }
    component Gap: Item { property real size: 0; width: 1; height: size }
    component ImageGlyph: Text {
        text: "image"
        font.family: "Material Icons"
        font.pixelSize: 10
        color: "transparent"
        anchors.centerIn: parent
    }

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 8

        // default, classic
        Column {
            visible: preview.card === 0 || preview.card === 2
            Gap { size: 4 }
            Bar { base: preview.ink; width: preview.card === 2 ? 75 : 80; height: 10; op: 0.8; radius: 2 }
            Gap { size: 6 }
            Row {
                spacing: 4
                Bar { base: preview.ink; width: preview.card === 2 ? 20 : 24; height: 6; op: 0.3; radius: 3 }
                Bar { base: preview.ink; width: preview.card === 2 ? 16 : 20; height: 6; op: 0.3; radius: 3 }
            }
        }

        // minimal
        Bar {
            visible: preview.card === 1
            width: 70; height: 10; op: 0.8; radius: 2
            anchors.verticalCenter: parent.verticalCenter
        }

        // magazine
        Column {
            visible: preview.card === 3
            width: parent.width
            Bar { base: preview.ink; width: parent.width; height: 20; op: 0.1; radius: 3; ImageGlyph { color: preview.a(0.3) } }
            Gap { size: 4 }
            Bar { base: preview.ink; width: 90; height: 12; op: 0.85; radius: 2 }
            Gap { size: 3 }
            Bar { base: preview.ink; width: 60; height: 6; op: 0.4; radius: 1 }
            Gap { size: 4 }
            Bar { base: preview.ink; width: 24; height: 2; op: 0.15; radius: 1 }
        }

        // newspaper
        Column {
            visible: preview.card === 4
            width: parent.width
            Bar { base: preview.ink; width: parent.width; height: 18; op: 0.1; ImageGlyph { color: preview.a(0.3) } }
            Gap { size: 3 }
            Bar { base: preview.ink; width: 30; height: 5; op: 0.4; radius: 1 }
            Gap { size: 3 }
            Bar { base: preview.ink; width: 100; height: 11; op: 0.9; radius: 2 }
            Gap { size: 3 }
            Bar { base: preview.ink; width: 70; height: 6; op: 0.5; radius: 1 }
            Gap { size: 4 }
            Bar { base: preview.ink; width: parent.width; height: 1; op: 0.1 }
        }

        // academic
        Column {
            visible: preview.card === 5
            width: parent.width
            Gap { size: 2 }
            Bar { base: preview.ink; width: 70; height: 10; op: 0.8; radius: 2; anchors.horizontalCenter: parent.horizontalCenter }
            Gap { size: 3 }
            Bar { base: preview.ink; width: 40; height: 5; op: 0.5; radius: 1; anchors.horizontalCenter: parent.horizontalCenter }
            Gap { size: 4 }
            Rectangle {
                width: parent.width; height: 28; radius: 2
                color: preview.a(0.05)
                border.width: 1; border.color: preview.a(0.15)
                Column {
                    x: 4; y: 4
                    width: parent.width - 8
                    Bar { base: preview.ink; width: 30; height: 4; op: 0.4; radius: 1 }
                    Gap { size: 3 }
                    Bar { base: preview.ink; width: parent.width; height: 3; op: 0.2; radius: 1 }
                    Gap { size: 2 }
                    Bar { base: preview.ink; width: 60; height: 3; op: 0.2; radius: 1 }
                }
            }
        }
    }
}
