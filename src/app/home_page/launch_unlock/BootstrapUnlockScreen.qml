import QtQuick
import Tessik

// The full-screen launch unlock: the brand, then the unlock form, at most
// 380 wide, scrolling when the window is short.
Item {
    id: screen
    objectName: "bootstrapUnlockScreen"
    required property NotesApp app
    required property LaunchUnlockRequest request
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real topPadding: height >= 604 ? 72 : 24
    readonly property real bottomPadding: keyboardHeight + 48

    BrandedBackground { anchors.fill: parent; app: screen.app }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + screen.topPadding + screen.bottomPadding)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 32 + (parent.width - 64 - width) / 2
            width: Math.min(380, parent.width - 64)
            y: screen.topPadding + Math.max(0, (screen.height - screen.topPadding - screen.bottomPadding - implicitHeight) / 2)

            BrandHeader {
                anchors.horizontalCenter: parent.horizontalCenter
                app: screen.app
                iconSize: 72
            }
            Item { width: 1; height: 36 }
            BootstrapPasswordFormView {
                width: parent.width
                app: screen.app
                request: screen.request
            }
        }
    }
}
