import QtQuick
import Tessik

// The view of one open frosted menu; placement and choosing are decided by
// its controller.
Item {
    id: overlay
    required property FrostedMenuController controller
    anchors.fill: parent

    FocusScope {
        id: focusArea
        x: overlay.controller.left
        y: overlay.controller.top
        width: overlay.controller.width
        height: panel.height
        opacity: 0
        NumberAnimation on opacity { from: 0; to: 1; duration: 120; easing.type: Easing.Linear }

        FrostedPanel {
            id: panel
            objectName: "frostedMenuPanel"
            width: overlay.controller.width
            height: Math.min(column.implicitHeight, overlay.controller.maxHeight)
            style: FrostStyles.menu
            radius: 12
            surface: overlay.controller.surface
            onSurface: overlay.controller.onSurface
            Component.onCompleted: overlay.controller.panel = panel

            Flickable {
                id: scroller
                objectName: "frostedMenuScroller"
                anchors.fill: parent
                contentWidth: width
                contentHeight: column.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height

                Column {
                    id: column
                    width: scroller.width
                    topPadding: 4
                    bottomPadding: 4
                    onImplicitHeightChanged: overlay.controller.fitContentHeight(implicitHeight)
                    Repeater {
                        id: rows
                        model: overlay.controller.entries
                        onItemAdded: overlay.measure()
                        delegate: FrostedMenuRow {
                            required property var modelData
                            required property int index
                            width: column.width
                            entry: modelData
                            entryIndex: index
                            controller: overlay.controller
                            onNaturalWidthChanged: if (overlay) overlay.measure()
                        }
                    }
                }
            }
        }
    }

    // The menu widens to its widest row: a label is never cut while the
    // window has room for it.
    function measure() {
        let most = 0
        for (let i = 0; i < rows.count; ++i) {
            const r = rows.itemAt(i)
            if (r) most = Math.max(most, r.naturalWidth)
        }
        overlay.controller.fitContent(most)
    }

    // The menu takes the keyboard after its first frame; Escape is handled
    // by the controller so no view underneath sees it.
    Component.onCompleted: Qt.callLater(function() { if (!overlay.controller.closed) focusArea.forceActiveFocus() })
}
