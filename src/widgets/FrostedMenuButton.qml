import QtQuick
import Tessik

// An icon button that opens a frosted menu anchored on itself.
Item {
    id: button

    property string icon: "more"
    property string tooltip: ""
    required property color surface
    required property color onSurface
    // function() returning the entries
    property var itemBuilder: function() { return [] }
    property real menuWidth: 220
    readonly property bool menuOpen: menu !== null
    property FrostedMenuController menu: null

    // Runs before the menu opens.
    signal open()
    // A chosen value; never emitted for a dismissed menu.
    signal selected(var value)

    implicitWidth: 36
    implicitHeight: 36

    function openMenu() {
        button.open()
        const m = FrostedMenus.showFrostedMenu(button, button.itemBuilder(), button.onSurface, button.surface,
                                               { width: button.menuWidth })
        if (!m)
            return
        button.menu = m
        m.finished.connect(function(value) {
            button.menu = null
            if (value !== undefined && value !== null)
                button.selected(value)
        })
    }

    Rectangle {
        anchors.centerIn: parent
        width: 40; height: 40; radius: 20
        color: Qt.rgba(button.onSurface.r, button.onSurface.g, button.onSurface.b, 0.08)
        visible: hover.hovered
    }
    TintedIcon {
        anchors.centerIn: parent
        width: 20; height: 20
        name: button.icon
        color: button.onSurface
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.openMenu() }
    ToolTipText {
        text: button.tooltip
        shown: hover.hovered && button.tooltip.length > 0
    }
}
