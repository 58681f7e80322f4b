import QtQuick
import Tessik

// The welcome's buttons, drawn as the dialogs' buttons are (filled, tonal or
// outlined, with a leading icon) but built on plain items: the welcome is
// the first thing a start draws, and the controls module alone would cost
// it a sixth of its time.
Item {
    id: button
    required property DialogTheme theme
    // "filled", "tonal" or "outlined"
    property string kind: "outlined"
    property string text: ""
    property string iconName: ""
    property color accent: theme.primary
    property color onAccent: theme.onPrimary
    property real minHeight: 40
    property real pixelSize: 14
    readonly property bool down: mouse.pressed || keyDown_
    readonly property bool hovered: mouse.containsMouse
    // Shown on keyboard focus only, as the dialogs' buttons show it.
    readonly property bool visualFocus: activeFocus && !mouseFocus_
    property bool keyDown_: false
    property bool mouseFocus_: false
    signal clicked()

    readonly property color foreground: {
        if (!enabled)
            return theme.alpha(theme.onSurface, 0.38)
        if (kind === "filled")
            return onAccent
        if (kind === "tonal")
            return theme.onSecondaryContainer
        return accent
    }
    readonly property real sidePadding: 20
    readonly property real iconSpace: iconName !== "" ? 18 + row.spacing : 0

    implicitHeight: Math.max(minHeight, Math.max(18, label.implicitHeight) + 16)
    implicitWidth: iconSpace + label.implicitWidth + 2 * sidePadding
    activeFocusOnTab: true
    onActiveFocusChanged: if (!activeFocus) { mouseFocus_ = false; keyDown_ = false }

    // By name: Accessible.Button would be a script whose first run builds the
    // table of the accessibility enumerations before the welcome's first frame.
    Accessible.role: "Button"
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: {
            if (button.kind === "filled") {
                if (!button.enabled)
                    return button.theme.alpha(button.theme.onSurface, 0.12)
                return button.down ? Qt.darker(button.accent, 1.12) : button.hovered ? Qt.lighter(button.accent, 1.06) : button.accent
            }
            if (button.kind === "tonal")
                return button.enabled ? button.theme.secondaryContainer : button.theme.alpha(button.theme.onSurface, 0.12)
            if (button.down)
                return button.theme.alpha(button.accent, 0.16)
            return button.hovered ? button.theme.alpha(button.accent, 0.08) : "transparent"
        }
        border.width: button.kind === "outlined" ? 1 : 0
        border.color: button.enabled ? button.theme.alpha(button.accent, 0.6) : button.theme.alpha(button.theme.onSurface, 0.12)
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: button.theme.alpha(button.accent, 0.5)
            visible: button.visualFocus
        }
    }

    Row {
        id: row
        spacing: 8
        anchors.centerIn: parent
        MaterialIcon {
            visible: button.iconName !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: button.iconName
            size: 18
            color: button.foreground
        }
        Text {
            id: label
            objectName: "buttonLabel"
            text: button.text
            font.family: button.theme.fontFamily
            font.pixelSize: button.pixelSize
            font.weight: Font.Medium
            color: button.foreground
            elide: Text.ElideRight
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, button.width - 2 * button.sidePadding - button.iconSpace))
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onPressed: {
            button.mouseFocus_ = true
            button.forceActiveFocus(Qt.MouseFocusReason)
        }
        onClicked: button.clicked()
    }
    // Space presses and releases the button, as on the dialogs' buttons.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && enabled) {
            keyDown_ = true
            event.accepted = true
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && keyDown_) {
            keyDown_ = false
            event.accepted = true
            clicked()
        }
    }
}
