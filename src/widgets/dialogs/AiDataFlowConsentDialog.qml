import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The acknowledgement before outside AI clients may read notes;
// AiDataFlowConsentDialogState decides.
DialogFrame {
    id: view
    required property AiDataFlowConsentDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "aiDataFlowConsentDialog"
    controller: dialog
    maxContentWidth: 480
    radius: 16
    wideInsetH: 40
    wideInsetV: 24
    narrowForm: "fullscreen"

    title: Column {
        width: parent.width
        spacing: 12
        MaterialIcon {
            objectName: "consentIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "privacy_tip"
            size: 32
            color: view.theme.error
        }
        Label {
            objectName: "consentTitle"
            width: parent.width
            text: view.t.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: view.theme.onSurface
            font.pixelSize: 22
        }
    }

    Label {
        objectName: "consentExplanation"
        width: parent.width
        text: view.t.explanation
        wrapMode: Text.Wrap
        color: view.theme.onSurfaceVariant
        font.pixelSize: 14
        lineHeight: 1.2
    }
    Rectangle {
        width: parent.width
        height: uses.height + 24
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: view.theme.outlineVariant
        Column {
            id: uses
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 6
            Label {
                objectName: "consentSuitable"
                width: parent.width
                text: view.t.suitable
                wrapMode: Text.Wrap
                color: view.theme.onSurface
                font.pixelSize: 12
            }
            Label {
                objectName: "consentUnsuitable"
                width: parent.width
                text: view.t.unsuitable
                wrapMode: Text.Wrap
                color: view.theme.error
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }
    DialogCheckRow {
        objectName: "consentAcknowledgeRow"
        theme: view.theme
        checkedState: view.dialog.acknowledged
        label: view.t.acknowledge
        onToggleRequested: view.dialog.toggle()
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "consentCancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "consentConfirmButton"
            theme: view.theme
            kind: "filled"
            text: view.t.confirm
            enabled: view.dialog.acknowledged
            onClicked: view.dialog.confirm()
        }
    }
}
