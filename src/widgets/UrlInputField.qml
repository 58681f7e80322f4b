import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The address field of a remote service: the scheme stands before the host
// and path, the swap button at the end switches it, and the line beneath
// shows a bad address or the warning for an unencrypted remote one. All the
// rules live in UrlInputFieldState.
Column {
    id: root
    required property DialogTheme theme
    property string label: ""
    property string hintText: ""
    // The owner's TextController of the full address, or null.
    property alias controller: fieldState.controller
    // The full address to start from without a controller (a string), or undefined.
    property var initialValue: undefined
    // An icon name before the text, or "".
    property string prefixIcon: ""
    // A control placed after the scheme switch, or null.
    property Component trailingSuffix: null
    readonly property string fullUrl: fieldState.fullUrl
    readonly property alias fieldState: fieldState
    property alias input: input
    // The full address after each edit, scheme switch and focus loss.
    signal urlChanged(string url)

    spacing: 4
    width: parent ? parent.width : 360

    UrlInputFieldState {
        id: fieldState
        initialValue: root.initialValue
        onUrlChanged: url => root.urlChanged(url)
    }

    TextField {
        id: input
        objectName: root.objectName.length > 0 ? root.objectName + "Input" : "urlInput"
        width: root.width
        height: 44
        // The field's own writes (a moved prefix, stripped slashes, an address
        // from outside) come through the binding; the caret goes to the end.
        text: fieldState.hostPath
        onTextEdited: fieldState.edit(text)
        onActiveFocusChanged: fieldState.focusChanged(activeFocus)
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        color: root.theme.onSurface
        selectionColor: root.theme.selection
        selectedTextColor: root.theme.onSurface
        font.pixelSize: 13
        font.family: root.theme.fontFamily
        readonly property bool floated: activeFocus || text.length > 0 || preeditText.length > 0
        placeholderText: floated || root.label === "" ? root.hintText : ""
        placeholderTextColor: root.theme.alpha(root.theme.onSurface, 0.4)
        leftPadding: (root.prefixIcon !== "" ? 36 : 12) + (floated ? schemeText.implicitWidth : 0)
        rightPadding: 8 + trailing.width
        topPadding: 10
        bottomPadding: 10
        verticalAlignment: TextInput.AlignVCenter

        background: Rectangle {
            radius: 4
            color: "transparent"
            border.width: input.activeFocus ? 2 : 1
            border.color: fieldState.message !== "" ? root.theme.error
                                                     : input.activeFocus ? root.theme.primary : root.theme.outline
        }
        cursorDelegate: Rectangle {
            width: 2
            color: root.theme.cursor
            visible: input.activeFocus && input.cursorVisible
        }

        MaterialIcon {
            visible: root.prefixIcon !== ""
            name: root.prefixIcon
            size: 18
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            color: root.theme.onSurfaceVariant
        }
        Text {
            id: schemeText
            objectName: "urlScheme"
            visible: input.floated
            text: fieldState.scheme + "://"
            x: root.prefixIcon !== "" ? 36 : 12
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 13
            font.family: root.theme.fontFamily
            color: root.theme.onSurfaceVariant
        }
        // The label sits in the field until it floats onto the border.
        Rectangle {
            visible: root.label !== ""
            x: (input.floated ? 8 : (root.prefixIcon !== "" ? 32 : 8))
            y: input.floated ? -height / 2 : (input.height - height) / 2
            width: labelText.implicitWidth + 8
            height: labelText.implicitHeight
            color: input.floated ? root.theme.surface : "transparent"
            Text {
                id: labelText
                objectName: "urlLabel"
                x: 4
                text: root.label
                font.pixelSize: input.floated ? 11 : 13
                font.family: root.theme.fontFamily
                color: fieldState.message !== "" ? root.theme.error
                                                  : input.activeFocus ? root.theme.primary : root.theme.onSurfaceVariant
            }
        }

        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            AbstractButton {
                id: schemeSwitch
                objectName: "urlSchemeSwitch"
                width: 32
                height: 32
                focusPolicy: Qt.NoFocus
                onClicked: schemeMenu.popup(input, input.width - schemeMenu.width, input.height - 8)
                ToolTip.visible: hovered
                ToolTip.text: fieldState.switchTooltip
                ToolTip.delay: 500
                contentItem: MaterialIcon {
                    name: "swap_horiz"
                    size: 18
                    color: root.theme.onSurfaceVariant
                }
                background: Rectangle {
                    radius: 16
                    color: schemeSwitch.hovered ? root.theme.alpha(root.theme.onSurface, 0.08) : "transparent"
                }
            }
            Loader {
                active: root.trailingSuffix !== null
                sourceComponent: root.trailingSuffix
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Text {
        objectName: "urlMessage"
        visible: text !== ""
        text: fieldState.message
        width: root.width
        leftPadding: 12
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: 12
        font.family: root.theme.fontFamily
        color: root.theme.error
    }

    Menu {
        id: schemeMenu
        objectName: "urlSchemeMenu"
        width: 200
        topPadding: 4
        bottomPadding: 4
        background: Rectangle {
            implicitWidth: 200
            radius: 8
            color: root.theme.surfaceContainerHigh
            border.width: 1
            border.color: root.theme.outlineVariant
        }
        Repeater {
            model: fieldState.schemeEntries
            delegate: MenuItem {
                required property var modelData
                objectName: "urlScheme_" + modelData.value
                height: 48
                onTriggered: fieldState.pickScheme(modelData.value)
                background: Rectangle {
                    color: parent.highlighted ? root.theme.alpha(root.theme.onSurface, 0.08) : "transparent"
                }
                contentItem: Row {
                    spacing: 12
                    leftPadding: 4
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: modelData.icon
                        size: 18
                        color: modelData.insecure ? root.theme.error : root.theme.onSurfaceVariant
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        font.pixelSize: 14
                        font.family: root.theme.fontFamily
                        color: root.theme.onSurface
                    }
                }
            }
        }
    }
}
