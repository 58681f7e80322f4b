import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A filled text field of the dialogs: label floating above the text, leading
// icon, optional eye button for masked input, and an error line beneath.
Column {
    id: root
    required property DialogTheme theme
    property string label: ""
    property string hint: ""
    property string prefixIcon: ""
    property bool masked: false
    // Shows the eye button that asks to toggle `masked`.
    property bool maskToggle: false
    property string maskToggleTooltip: ""
    property string errorText: ""
    property int maximumLength: 32767
    property bool monospace: false
    property bool readOnlyField: false
    property string suffixIcon: ""
    property color suffixIconColor: theme.onSurfaceVariant
    property string suffixTooltip: ""
    property alias text: input.text
    property alias input: input
    property real xOffset: 0
    signal accepted()
    signal edited()
    signal maskToggled()
    signal suffixClicked()

    spacing: 4
    width: parent ? parent.width : 300

    TextField {
        id: input
        objectName: root.objectName.length > 0 ? root.objectName + "Input" : "fieldInput"
        x: root.xOffset
        width: root.width
        height: 56
        readOnly: root.readOnlyField
        echoMode: root.masked ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        maximumLength: root.maximumLength
        color: enabled ? root.theme.onSurface : root.theme.alpha(root.theme.onSurface, 0.5)
        selectionColor: root.theme.selection
        selectedTextColor: root.theme.onSurface
        placeholderText: (activeFocus || root.label === "") ? root.hint : ""
        placeholderTextColor: root.theme.alpha(root.theme.onSurface, 0.4)
        font.pixelSize: 15
        font.family: root.monospace ? "monospace" : root.theme.fontFamily
        inputMethodHints: root.masked ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase) : Qt.ImhNone
        leftPadding: root.prefixIcon !== "" ? 48 : 16
        rightPadding: (root.maskToggle || root.suffixIcon !== "") ? 48 : 16
        topPadding: root.label !== "" ? 22 : 12
        bottomPadding: root.label !== "" ? 6 : 12
        verticalAlignment: TextInput.AlignVCenter
        onAccepted: root.accepted()
        onTextEdited: root.edited()

        background: Rectangle {
            radius: root.theme.fieldRadius
            color: root.theme.fieldFill
            border.width: input.activeFocus ? root.theme.fieldFocusWidth
                                            : (root.errorText !== "" ? 1 : root.theme.fieldBorderWidth)
            border.color: root.errorText !== "" ? root.theme.error
                                                : input.activeFocus ? root.theme.fieldFocusBorder : root.theme.fieldBorder
        }

        cursorDelegate: Rectangle {
            width: 2
            color: root.theme.cursor
            visible: input.activeFocus && input.cursorVisible
        }

        Label {
            objectName: "fieldLabel"
            text: root.label
            visible: root.label !== ""
            readonly property bool floated: input.activeFocus || input.text.length > 0 || input.preeditText.length > 0
            x: input.leftPadding
            y: floated ? 7 : (input.height - height) / 2
            font.pixelSize: floated ? 12 : 15
            font.family: root.theme.fontFamily
            color: root.errorText !== "" ? root.theme.error
                                         : input.activeFocus ? root.theme.primary : root.theme.onSurfaceVariant
            Behavior on y { NumberAnimation { duration: 120 } }
        }

        MaterialIcon {
            visible: root.prefixIcon !== ""
            name: root.prefixIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            color: root.theme.onSurfaceVariant
        }

        AbstractButton {
            objectName: "fieldToggle"
            visible: root.maskToggle || root.suffixIcon !== ""
            enabled: input.enabled || root.suffixIcon !== ""
            width: 40
            height: 40
            x: parent.width - width - 6
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.NoFocus
            onClicked: root.maskToggle ? root.maskToggled() : root.suffixClicked()
            ToolTip.visible: hovered && (root.maskToggle ? root.maskToggleTooltip : root.suffixTooltip) !== ""
            ToolTip.text: root.maskToggle ? root.maskToggleTooltip : root.suffixTooltip
            ToolTip.delay: 500
            contentItem: MaterialIcon {
                name: root.maskToggle ? (root.masked ? "visibility" : "visibility_off") : root.suffixIcon
                color: root.maskToggle ? root.theme.onSurfaceVariant : root.suffixIconColor
            }
            background: Rectangle {
                radius: 20
                color: parent.hovered ? root.theme.alpha(root.theme.onSurface, 0.08) : "transparent"
            }
        }
    }

    Label {
        objectName: root.objectName.length > 0 ? root.objectName + "Error" : "fieldError"
        visible: root.errorText !== ""
        text: root.errorText
        width: root.width
        leftPadding: 16
        wrapMode: Text.Wrap
        font.pixelSize: 12
        font.family: root.theme.fontFamily
        color: root.theme.error
    }
}
