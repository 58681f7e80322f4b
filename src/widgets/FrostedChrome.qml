import QtQuick
import Tessik

// Blur and tint without the panel's sheen, rim and shadow: chips and bars.
// Without a blur the tint is opaque, as a panel's fill is.
Item {
    id: chrome

    property color color: "black"
    property real blur: 8
    property real opacityOfTint: 0.3
    property real radius: 0
    property real topLeftRadius: radius
    property real topRightRadius: radius
    property real bottomRightRadius: radius
    property real bottomLeftRadius: radius
    property real padding: 0
    property Item backdrop: FrostStyles.backdropRevision >= 0 && Window.window ? FrostStyles.backdropFor(chrome) : null

    readonly property alias contentItem: content
    default property alias contentData: content.data
    implicitWidth: content.childrenRect.width + 2 * padding
    implicitHeight: content.childrenRect.height + 2 * padding

    FrostBlurLayer {
        id: blurLayer
        objectName: "frostBlur"
        anchors.fill: parent
        backdrop: chrome.backdrop
        blur: chrome.blur
        // identity: no colour matrix on chrome
        colorMatrix: Qt.matrix4x4()
        colorOffset: Qt.vector4d(0, 0, 0, 0)
        topLeftRadius: chrome.topLeftRadius
        topRightRadius: chrome.topRightRadius
        bottomRightRadius: chrome.bottomRightRadius
        bottomLeftRadius: chrome.bottomLeftRadius
    }

    RoundedBox {
        objectName: "frostFill"
        anchors.fill: parent
        color: FrostStyles.chromeFill(chrome.color, chrome.opacityOfTint, blurLayer.active)
        topLeftRadius: chrome.topLeftRadius
        topRightRadius: chrome.topRightRadius
        bottomRightRadius: chrome.bottomRightRadius
        bottomLeftRadius: chrome.bottomLeftRadius
    }

    FrostClip {
        objectName: "frostClip"
        anchors.fill: parent
        topLeftRadius: chrome.topLeftRadius
        topRightRadius: chrome.topRightRadius
        bottomRightRadius: chrome.bottomRightRadius
        bottomLeftRadius: chrome.bottomLeftRadius

        Item {
            id: content
            anchors.fill: parent
            anchors.margins: chrome.padding
        }
    }
}
