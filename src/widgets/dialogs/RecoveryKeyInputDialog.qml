import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The recovery key entry; RecoveryKeyInputDialogState decides.
DialogFrame {
    id: view
    required property RecoveryKeyInputDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "recoveryKeyInputDialog"
    controller: dialog
    maxContentWidth: 432
    radius: 16
    frostStyle: FrostStyles.sheet
    narrowForm: "fullscreen"

    Component.onCompleted: Qt.callLater(function() { if (view.dialog.open) keyArea.forceActiveFocus() })

    title: DialogTitleRow {
        theme: view.theme
        badge: false
        iconName: "vpn_key"
        title: view.t.title
    }

    Label {
        width: parent.width
        text: view.t.explanation
        wrapMode: Text.Wrap
        color: view.theme.onSurfaceVariant
        font.pixelSize: 14
    }

    Rectangle {
        width: parent.width
        height: Math.max(56, Math.min(keyArea.implicitHeight, keyArea.lineHeight * 3 + keyArea.topPadding + keyArea.bottomPadding))
        radius: view.theme.fieldRadius
        color: view.theme.fieldFill
        border.width: keyArea.activeFocus ? view.theme.fieldFocusWidth : view.theme.fieldBorderWidth
        border.color: keyArea.activeFocus ? view.theme.fieldFocusBorder : view.theme.fieldBorder
        clip: true
        TextArea {
            id: keyArea
            objectName: "recoveryKeyField"
            readonly property real lineHeight: fontMetrics.height
            anchors.fill: parent
            enabled: !view.dialog.verifying && !view.dialog.passwordChanged
            text: view.dialog.keyText
            onTextChanged: if (text !== view.dialog.keyText) view.dialog.keyText = text
            wrapMode: TextEdit.WrapAnywhere
            placeholderText: view.t.placeholder
            placeholderTextColor: view.theme.alpha(view.theme.onSurface, 0.4)
            font.family: "monospace"
            font.pixelSize: 15
            color: view.theme.onSurface
            selectionColor: view.theme.selection
            selectedTextColor: view.theme.onSurface
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhMultiLine
            padding: 14
            background: null
            FontMetrics { id: fontMetrics; font: keyArea.font }
        }
    }

    Row {
        objectName: "checksumLine"
        visible: view.dialog.showChecksum
        spacing: 6
        MaterialIcon {
            name: view.dialog.isValid ? "check_circle" : "cancel"
            size: 16
            color: view.dialog.isValid ? "#4CAF50" : "#F44336"
        }
        Label {
            text: view.dialog.isValid ? view.t.checksumValid : view.t.checksumMismatch
            color: view.dialog.isValid ? "#4CAF50" : "#F44336"
            font.pixelSize: 12
        }
    }

    NoticeBox {
        objectName: "errorBox"
        visible: view.dialog.error !== ""
        iconName: "error_outline"
        iconColor: view.theme.onErrorContainer
        text: view.dialog.error
        textColor: view.theme.onErrorContainer
        color: view.theme.errorContainer
    }

    NoticeBox {
        objectName: "changedNotice"
        visible: view.dialog.changedNotice !== ""
        iconName: "warning_amber"
        iconColor: "#FFA000"
        text: view.dialog.changedNotice
        textColor: view.theme.onSurface
        color: view.theme.alpha("#FFC107", 0.14)
    }

    Label {
        objectName: "inputHelp"
        visible: view.dialog.showInputHelp && !view.dialog.passwordChanged
        width: parent.width
        text: view.t.inputHelp
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: view.theme.onSurfaceVariant
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            visible: !view.dialog.passwordChanged
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            enabled: !view.dialog.verifying
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "verifyButton"
            theme: view.theme
            kind: "filled"
            iconName: "vpn_key"
            busy: view.dialog.verifying
            waiting: view.dialog.awaitingUser
            text: view.dialog.primaryLabel
            enabled: view.dialog.primaryEnabled
            onClicked: view.dialog.primaryPressed()
        }
    }
}
