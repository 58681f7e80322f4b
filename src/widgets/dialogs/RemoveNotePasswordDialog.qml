import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The confirmation of a note password's removal: amber on the theme, or
// paper and ink on a note page.
DialogFrame {
    id: view
    required property RemoveNotePasswordConfirmState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property color amber: "#FFC107"
    readonly property color amber700: "#FFA000"
    readonly property var t: dialog.texts
    objectName: "removeNotePasswordDialog"
    controller: dialog
    maxContentWidth: 352
    radius: 20
    narrowForm: "alert"
    frostWhenWide: false
    alwaysFrosted: dialog.useInk
    titleGap: 16

    title: DialogTitleRow {
        theme: view.theme
        iconName: "lock_open"
        title: view.t.title
        iconColor: view.dialog.useInk ? view.theme.onSurface : view.amber700
        badgeColor: view.dialog.useInk ? view.theme.alpha(view.theme.onSurface, 0.1) : view.theme.alpha(view.amber, 0.14)
    }

    Label {
        width: parent.width
        text: view.t.body
        wrapMode: Text.Wrap
        color: view.theme.onSurface
        font.pixelSize: 14
    }
    Item { width: 1; height: 4 }
    NoticeBox {
        objectName: "removeNotice"
        iconName: "info_outline"
        iconColor: view.dialog.useInk ? view.theme.onSurface : view.amber700
        heading: view.t.noticeHeading
        text: view.t.notice
        textColor: view.theme.onSurface
        color: view.dialog.useInk ? view.theme.alpha(view.theme.onSurface, 0.06) : view.theme.alpha(view.amber, 0.12)
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "removeButton"
            theme: view.theme
            kind: "filled"
            iconName: "lock_open"
            text: view.t.remove
            accent: view.dialog.useInk ? view.theme.primary : view.amber700
            onAccent: view.dialog.useInk ? view.theme.onPrimary : "white"
            onClicked: view.dialog.confirm()
        }
    }
}
