import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The password dialog's view; every decision is MasterPasswordDialogState's.
DialogFrame {
    id: view
    required property MasterPasswordDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property color amber: "#FFC107"
    readonly property color amber700: "#FFA000"
    readonly property color warnOrange: "#FF9800"
    readonly property var t: dialog.texts
    property real shakeT: 1
    objectName: "masterPasswordDialog"
    controller: dialog

    maxContentWidth: 512
    radius: 20
    narrowForm: "alert"
    alwaysFrosted: dialog.useInk
    narrowInsetH: 12
    narrowInsetV: 24

    NumberAnimation {
        id: shakeAnimation
        target: view; property: "shakeT"
        from: 0; to: 1; duration: 400
    }
    Connections {
        target: view.dialog
        function onShakeRequested() { shakeAnimation.restart() }
        function onPasswordFocusRequested() { passwordField.input.forceActiveFocus() }
        function onConfirmFocusRequested() { if (confirmField.visible) confirmField.input.forceActiveFocus() }
    }
    Component.onCompleted: Qt.callLater(function() { if (view.dialog.open) passwordField.input.forceActiveFocus() })

    title: DialogTitleRow {
        theme: view.theme
        iconName: view.dialog.iconName
        title: view.t.title
        iconColor: view.dialog.amberAccents ? view.amber700 : view.theme.primary
        badgeColor: view.dialog.amberAccents ? view.theme.alpha(view.amber, 0.1) : view.theme.alpha(view.theme.primary, 0.1)
    }

    // 1. subtitle
    Label {
        objectName: "subtitle"
        visible: text !== ""
        width: parent.width
        text: view.t.subtitle
        wrapMode: Text.Wrap
        color: view.theme.onSurfaceVariant
        font.pixelSize: 14
        lineHeight: 1.2
    }

    // 2. the notice of the modes that set a password
    NoticeBox {
        objectName: "importantNotice"
        visible: view.dialog.confirmMode
        iconName: "warning_amber"
        iconColor: view.theme.ink ? view.theme.onSurface : view.amber700
        heading: view.t.importantHeading
        text: view.t.important
        textColor: view.theme.onSurface
        color: view.theme.ink ? view.theme.tipFill : view.theme.alpha(view.amber, 0.12)
    }

    // 3. the password
    DialogField {
        id: passwordField
        objectName: "passwordField"
        theme: view.theme
        label: view.t.fieldLabel
        prefixIcon: "lock_outline"
        masked: view.dialog.obscurePassword
        maskToggle: true
        maskToggleTooltip: view.dialog.obscurePassword ? view.t.showPassword : view.t.hidePassword
        enabled: !view.dialog.isVerifying
        text: view.dialog.password
        xOffset: view.dialog.shakeOffset(view.shakeT)
        onEdited: view.dialog.password = input.text
        onAccepted: view.dialog.passwordReturnPressed()
        onMaskToggled: view.dialog.toggleObscurePassword()
    }

    // 4. Caps Lock and strength
    Item {
        width: parent.width
        height: Math.max(capsRow.height, strengthRow.height)
        // Children are only visible inside a visible parent: decide from the state.
        visible: view.dialog.capsLockWarning || view.dialog.showStrength
        Row {
            id: capsRow
            objectName: "capsLockWarning"
            visible: view.dialog.capsLockWarning
            spacing: 6
            MaterialIcon { name: "warning"; size: 16; color: view.warnOrange }
            Label { text: view.t.capsLock; color: view.warnOrange; font.pixelSize: 12 }
        }
        Row {
            id: strengthRow
            objectName: "strengthMeter"
            visible: view.dialog.showStrength
            anchors.right: parent.right
            spacing: 6
            Label {
                text: view.t.strength
                color: view.theme.onSurfaceVariant
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                width: 60
                height: 6
                radius: 3
                color: view.theme.alpha(view.theme.onSurface, 0.12)
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    objectName: "strengthBar"
                    width: parent.width * view.dialog.strengthFraction
                    height: parent.height
                    radius: 3
                    color: view.dialog.strengthColor
                }
            }
            Label {
                objectName: "strengthLabel"
                text: view.dialog.strengthLabel
                color: view.dialog.strengthColor
                font.pixelSize: 12
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // 5. confirmation, match line, hint
    DialogField {
        id: confirmField
        objectName: "confirmField"
        visible: view.dialog.confirmMode
        theme: view.theme
        label: view.t.confirmField
        prefixIcon: "lock_outline"
        masked: view.dialog.obscureConfirm
        maskToggle: true
        maskToggleTooltip: view.dialog.obscureConfirm ? view.t.showPassword : view.t.hidePassword
        enabled: !view.dialog.isVerifying
        text: view.dialog.confirmation
        onEdited: view.dialog.confirmation = input.text
        onAccepted: view.dialog.submit()
        onMaskToggled: view.dialog.toggleObscureConfirm()
    }
    Row {
        objectName: "matchLine"
        visible: view.dialog.confirmMode && view.dialog.matchState !== 0
        spacing: 6
        MaterialIcon {
            name: view.dialog.matchState === 1 ? "check_circle" : "cancel"
            size: 16
            color: view.dialog.matchState === 1 ? "#4CAF50" : "#F44336"
        }
        Label {
            text: view.dialog.matchState === 1 ? view.t.match : view.t.mismatch
            color: view.dialog.matchState === 1 ? "#4CAF50" : "#F44336"
            font.pixelSize: 12
        }
    }
    DialogField {
        id: hintField
        objectName: "hintField"
        visible: view.dialog.confirmMode
        theme: view.theme
        label: view.t.hintField
        hint: view.t.hintPlaceholder
        prefixIcon: "lightbulb_outline"
        maximumLength: 200
        enabled: !view.dialog.isVerifying
        text: view.dialog.hint
        onEdited: view.dialog.hint = input.text
        onAccepted: view.dialog.submit()
    }
    Label {
        visible: view.dialog.confirmMode
        width: parent.width
        text: view.t.hintPlaintext
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: view.theme.onSurfaceVariant
        topPadding: -6
    }
    NoticeBox {
        objectName: "hintSimilarWarning"
        visible: view.dialog.confirmMode && view.dialog.hintSimilarWarned
        iconName: "warning_amber"
        iconColor: view.theme.ink ? view.theme.onSurface : view.amber700
        text: view.t.hintSimilar
        textColor: view.theme.onSurface
        color: view.theme.ink ? view.theme.tipFill : view.theme.alpha(view.amber, 0.15)
    }

    // 6. error
    NoticeBox {
        objectName: "errorBox"
        visible: view.dialog.errorText !== ""
        iconName: "error_outline"
        iconColor: view.theme.ink ? view.theme.onSurface : view.theme.onErrorContainer
        text: view.dialog.errorText
        textColor: view.theme.ink ? view.theme.onSurface : view.theme.onErrorContainer
        color: view.theme.ink ? view.theme.alpha(view.theme.onSurface, 0.08) : view.theme.errorContainer
    }

    // 7. input help
    NoticeBox {
        objectName: "inputHelp"
        visible: view.dialog.verificationMode && view.dialog.showInputHelp
        iconName: "keyboard"
        text: view.t.inputHelp
        textColor: view.theme.onSurface
        color: view.theme.tipFill
    }

    // 8. the stored hint
    DialogButton {
        objectName: "viewHintButton"
        visible: view.dialog.showViewHintButton
        theme: view.theme
        kind: "text"
        iconName: "lightbulb_outline"
        text: view.t.viewHint
        onClicked: view.dialog.revealHint()
    }
    NoticeBox {
        objectName: "revealedHint"
        visible: view.dialog.hintRevealed
        iconName: "lightbulb_outline"
        heading: view.t.hintHeading
        text: view.dialog.revealedHint
        textColor: view.theme.onSurface
        color: view.theme.tipFill
    }

    // 9. too many attempts
    NoticeBox {
        objectName: "tooManyAttempts"
        visible: view.dialog.verificationMode && view.dialog.tooManyAttempts
        iconName: "error_outline"
        iconColor: view.theme.ink ? view.theme.onSurface : view.theme.error
        heading: view.t.tooManyHeading
        text: view.t.tooMany + (view.dialog.showNoRecoveryKeyNote ? "\n\n" + view.t.noRecoveryKey : "")
        textColor: view.theme.onSurface
        color: view.theme.ink ? view.theme.tipFill : view.theme.alpha(view.theme.error, 0.08)
    }

    // 10. tip
    Rectangle {
        visible: view.dialog.confirmMode
        width: parent.width
        height: tipRow.height + 20
        radius: 10
        color: view.theme.tipFill
        Row {
            id: tipRow
            x: 12
            y: 10
            spacing: 8
            MaterialIcon { name: "lightbulb_outline"; size: 16; color: view.theme.primary }
            Label {
                objectName: "tip"
                width: view.contentWidth - 48
                text: view.t.tip
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: view.theme.onSurfaceVariant
            }
        }
    }

    // 11. recovery key
    DialogButton {
        objectName: "recoveryKeyButton"
        visible: view.dialog.showRecoveryButton
        enabled: !view.dialog.isVerifying
        theme: view.theme
        kind: "text"
        iconName: "vpn_key"
        text: view.t.recoveryKey
        onClicked: view.dialog.useRecoveryKey()
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "dismissButton"
            theme: view.theme
            kind: "text"
            text: view.t.dismiss
            enabled: !view.dialog.isVerifying
            accent: view.theme.primary
            onClicked: view.dialog.dismiss()
        }
        DialogButton {
            objectName: "confirmButton"
            theme: view.theme
            kind: "filled"
            text: view.dialog.confirmLabel
            iconName: view.dialog.iconName
            busy: view.dialog.isVerifying
            enabled: view.dialog.confirmEnabled
            accent: view.dialog.amberAccents ? view.amber700 : view.theme.primary
            onAccent: view.dialog.amberAccents ? "white" : view.theme.onPrimary
            disabledFill: view.dialog.amberAccents ? view.theme.alpha(view.amber700, 0.4) : undefined
            onClicked: view.dialog.submit()
        }
    }
}
