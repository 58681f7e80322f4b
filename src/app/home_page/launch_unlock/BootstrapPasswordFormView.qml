import QtQuick
import Tessik

// The launch unlock form; its behaviour is BootstrapPasswordForm's.
Item {
    id: view
    objectName: "bootstrapPasswordForm"
    required property NotesApp app
    required property LaunchUnlockRequest request
    readonly property alias form: form
    readonly property var colors: app.colors
    property real shakeT: 0

    implicitHeight: column.implicitHeight

    BootstrapPasswordForm {
        id: form
        request: view.request
    }

    Connections {
        target: form
        function onShakeRequested() { shake.restart() }
        function onClearFieldRequested() { field.clear() }
        function onFocusFieldRequested() { field.forceActiveFocus() }
    }

    NumberAnimation {
        id: shake
        target: view
        property: "shakeT"
        from: 0; to: 1
        duration: 400
        easing.type: Easing.OutCubic
    }

    Column {
        id: column
        width: parent.width
        spacing: 12

        Text {
            objectName: "unlockTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: form.titleText
            font.pixelSize: 22
            font.bold: true
            font.family: view.app.fontFamily
            color: view.colors.onSurface
        }
        Text {
            objectName: "vaultName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: form.vaultName.length > 0
            text: form.vaultName
            elide: Text.ElideMiddle
            font.pixelSize: 13
            font.family: view.app.fontFamily
            color: view.colors.onSurfaceVariant
        }

        // The password field, moved sideways by the shake.
        Rectangle {
            id: fieldBox
            objectName: "passwordBox"
            width: parent.width
            height: 52
            radius: 12
            color: view.colors.surfaceContainerHighest
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? view.colors.primary : view.colors.outlineVariant
            opacity: form.inputEnabled ? 1 : 0.6
            transform: Translate { x: form.shakeOffsetAt(view.shakeT) }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                visible: field.text.length === 0 && !field.inputMethodComposing
                text: form.placeholderText
                font.pixelSize: 16
                font.family: view.app.fontFamily
                color: view.colors.onSurfaceVariant
            }
            TextInput {
                id: field
                objectName: "passwordField"
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                width: parent.width - 16 - toggle.width - 8
                enabled: form.inputEnabled
                echoMode: form.obscure ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                passwordMaskDelay: 0
                // No corrections or predictions while the password is hidden.
                inputMethodHints: form.obscure ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhHiddenText)
                                               : (Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase)
                font.pixelSize: 16
                font.family: view.app.fontFamily
                color: view.colors.onSurface
                selectionColor: view.colors.primary
                selectedTextColor: view.colors.onPrimary
                clip: true
                onTextEdited: form.textEdited()
                Keys.onReturnPressed: form.submit(text)
                Keys.onEnterPressed: form.submit(text)
            }
            Item {
                id: toggle
                objectName: "obscureToggle"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 44; height: 44
                Text {
                    anchors.centerIn: parent
                    // visibility_off while hidden, visibility while shown
                    text: form.obscure ? "\ue8f5" : "\ue8f4"
                    font.family: "Material Icons"
                    font.pixelSize: 22
                    color: view.colors.onSurfaceVariant
                }
                MouseArea {
                    id: toggleMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: form.toggleObscure()
                }
                ToolTipText {
                    text: form.toggleTooltip
                    shown: toggleMouse.containsMouse
                }
            }
        }

        Row {
            objectName: "capsLockWarning"
            visible: form.capsLockWarning
            spacing: 6
            Text { text: "\ue002"; topPadding: 1; font.family: "Material Icons"; font.pixelSize: 16; color: "#FB8C00" }
            Text { text: form.capsLockText; font.pixelSize: 13; font.family: view.app.fontFamily; color: "#FB8C00" }
        }
        Row {
            objectName: "errorRow"
            visible: form.error.length > 0
            width: parent.width
            spacing: 6
            Text { id: errIcon; text: "\ue000"; topPadding: 2; font.family: "Material Icons"; font.pixelSize: 16; color: view.colors.error }
            Text {
                objectName: "errorText"
                width: parent.width - errIcon.width - 6
                wrapMode: Text.Wrap
                text: form.error
                font.pixelSize: 13
                font.family: view.app.fontFamily
                color: view.colors.error
            }
        }
        Row {
            objectName: "hintRow"
            visible: form.hintVisible
            width: parent.width
            spacing: 6
            Text { id: bulb; text: "\ue0f0"; topPadding: 2; font.family: "Material Icons"; font.pixelSize: 16; color: view.colors.onSurfaceVariant }
            Text {
                objectName: "hintText"
                width: parent.width - bulb.width - 6
                wrapMode: Text.Wrap
                text: form.hintText
                font.pixelSize: 13
                font.family: view.app.fontFamily
                color: view.colors.onSurfaceVariant
            }
        }

        Item { width: 1; height: 4 }
        ShellButton {
            objectName: "unlockButton"
            width: parent.width
            height: 48
            filled: true
            enabled: form.unlockEnabled
            busy: form.verifying
            text: form.buttonText
            accent: view.colors.primary
            accentInk: view.colors.onPrimary
            fontFamily: view.app.fontFamily
            neutral: view.colors.onSurface
            onClicked: form.submit(field.text)
        }
        ShellButton {
            objectName: "recoveryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: form.recoveryVisible
            enabled: form.inputEnabled
            icon: "\ue0da"
            text: form.recoveryText
            accent: view.colors.primary
            fontFamily: view.app.fontFamily
            neutral: view.colors.onSurface
            onClicked: form.useRecoveryKey()
        }
        ShellButton {
            objectName: "cancelButton"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: form.inputEnabled
            text: form.cancelText
            accent: view.colors.onSurfaceVariant
            fontFamily: view.app.fontFamily
            neutral: view.colors.onSurface
            onClicked: form.cancel()
        }
    }

    Component.onCompleted: Qt.callLater(() => field.forceActiveFocus())
}
