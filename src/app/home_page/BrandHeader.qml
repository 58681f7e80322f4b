import QtQuick
import Tessik

// The brand column of the splashes, the gate and the launch unlock: the
// leaf, the product's name and its tagline.
Column {
    id: brand
    objectName: "brandHeader"
    property NotesApp app
    // The gate and the launch unlock pass 72; the splashes keep 96.
    property real iconSize: 96
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    spacing: 0

    TesLeafIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        size: brand.iconSize
        color: "#5B7553"
    }
    Item { width: 1; height: 20 }
    Text {
        objectName: "brandName"
        anchors.horizontalCenter: parent.horizontalCenter
        text: brand.app ? brand.app.title : ""
        font.pixelSize: 24
        font.bold: true
        font.family: brand.app ? brand.app.fontFamily : Qt.application.font.family
        color: brand.app ? brand.tint(brand.app.colors.onSurface, 0.85) : "black"
    }
    Item { width: 1; height: 8 }
    Text {
        objectName: "brandTagline"
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: brand.app && brand.app.chinese ? "简单 · 安心 · 灵犀" : "Simple · Secure · Smart"
        font.pixelSize: 14
        font.family: brand.app ? brand.app.fontFamily : Qt.application.font.family
        color: brand.app ? brand.tint(brand.app.colors.onSurface, 0.40) : "gray"
    }
}
