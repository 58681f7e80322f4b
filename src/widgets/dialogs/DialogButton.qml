import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The buttons of the dialogs: filled, tonal, outlined or plain text, with an
// optional leading icon that a progress ring replaces while busy.
Button {
    id: button
    required property DialogTheme theme
    // "filled", "tonal", "outlined" or "text"
    property string kind: "text"
    property string iconName: ""
    property bool busy: false
    // Busy but waiting for the user: the ring is shown without turning.
    property bool waiting: false
    property color accent: theme.primary
    property color onAccent: theme.onPrimary
    // Colours of a disabled filled button, when the kind's own do not suit.
    property var disabledFill: undefined
    property real minHeight: 40
    property bool elide: true

    readonly property color foreground: {
        if (!enabled)
            return theme.alpha(theme.onSurface, 0.38)
        if (kind === "filled")
            return onAccent
        if (kind === "tonal")
            return theme.onSecondaryContainer
        return accent
    }

    implicitHeight: Math.max(minHeight, contentItem.implicitHeight + topPadding + bottomPadding)
    leftPadding: kind === "text" ? 12 : 20
    rightPadding: kind === "text" ? 12 : 20
    topPadding: 8
    bottomPadding: 8
    font.pixelSize: 14
    font.weight: Font.Medium
    focusPolicy: Qt.StrongFocus

    contentItem: Item {
        readonly property real iconSpace: iconBox.visible ? iconBox.width + row.spacing : 0
        implicitWidth: iconSpace + label.implicitWidth
        implicitHeight: Math.max(18, label.implicitHeight)
        Row {
            id: row
            spacing: 8
            anchors.centerIn: parent
            Item {
                id: iconBox
                width: 18
                height: 18
                visible: button.busy || button.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                BusyRing {
                    anchors.centerIn: parent
                    visible: button.busy
                    running: !button.waiting
                    size: 16
                    color: button.foreground
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    visible: !button.busy
                    name: button.iconName
                    size: 18
                    color: button.foreground
                }
            }
            Label {
                id: label
                objectName: "buttonLabel"
                text: button.text
                font: button.font
                color: button.foreground
                elide: button.elide ? Text.ElideRight : Text.ElideNone
                maximumLineCount: 1
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, button.availableWidth - row.parent.iconSpace))
            }
        }
    }

    background: Rectangle {
        radius: height / 2
        color: {
            if (button.kind === "filled") {
                if (!button.enabled)
                    return button.disabledFill !== undefined ? button.disabledFill : button.theme.alpha(button.theme.onSurface, 0.12)
                return button.down ? Qt.darker(button.accent, 1.12) : button.hovered ? Qt.lighter(button.accent, 1.06) : button.accent
            }
            if (button.kind === "tonal")
                return button.enabled ? button.theme.secondaryContainer : button.theme.alpha(button.theme.onSurface, 0.12)
            if (button.down)
                return button.theme.alpha(button.accent, 0.16)
            return button.hovered ? button.theme.alpha(button.accent, 0.08) : "transparent"
        }
        border.width: button.kind === "outlined" ? 1 : 0
        // The dialog's theme goes first as a closed dialog is taken down.
        border.color: !button.theme ? "transparent"
                      : button.enabled ? button.theme.alpha(button.accent, 0.6) : button.theme.alpha(button.theme.onSurface, 0.12)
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
}
