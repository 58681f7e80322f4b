import QtQuick

// A small tooltip label above its parent, shown after a short wait.
Rectangle {
    id: tip
    property string text: ""
    property bool shown: false
    property int waitMs: 500
    visible: false
    color: "#E6303030"
    radius: 4
    width: label.implicitWidth + 16
    height: label.implicitHeight + 8
    y: -height - 6
    x: (parent ? parent.width : 0) / 2 - width / 2
    z: 1000
    Text { id: label; anchors.centerIn: parent; text: tip.text; color: "white"; font.pixelSize: 12 }
    Timer { interval: tip.waitMs; running: tip.shown; onTriggered: tip.visible = true }
    onShownChanged: if (!shown) visible = false
}
