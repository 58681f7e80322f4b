import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The folder of an existing vault; OpenVaultDialogState decides.
DialogFrame {
    id: view
    required property OpenVaultDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "openVaultDialog"
    controller: dialog
    maxContentWidth: 512
    radius: 20
    narrowForm: "alert"

    Component.onCompleted: Qt.callLater(function() { if (view.dialog.open) pathField.input.forceActiveFocus() })

    title: DialogTitleRow {
        theme: view.theme
        iconName: "folder_open"
        title: view.t.title
    }

    Label {
        text: view.t.selectFolder
        font.pixelSize: 13
        color: view.theme.onSurfaceVariant
    }
    DialogField {
        id: pathField
        objectName: "pathField"
        theme: view.theme
        hint: view.t.fieldHint
        prefixIcon: "folder"
        text: view.dialog.path
        suffixIcon: view.dialog.path.length > 0 ? "clear" : ""
        suffixTooltip: view.t.clear
        onEdited: view.dialog.path = input.text
        onSuffixClicked: view.dialog.clear()
        onAccepted: view.dialog.open()
    }
    DialogButton {
        objectName: "browseButton"
        width: parent.width
        theme: view.theme
        kind: "outlined"
        iconName: "folder_open"
        text: view.t.browse
        onClicked: view.dialog.browse()
    }
    Row {
        objectName: "statusLine"
        width: parent.width
        spacing: 6
        MaterialIcon {
            name: view.dialog.statusKind === "ok" ? "check_circle" : view.dialog.statusKind === "error" ? "error_outline" : "info_outline"
            size: 16
            color: view.dialog.statusKind === "ok" ? "#4CAF50" : view.dialog.statusKind === "error" ? view.theme.error : view.theme.primary
        }
        Label {
            objectName: "statusText"
            width: parent.width - 22
            text: view.dialog.statusText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            color: view.dialog.statusKind === "ok" ? (view.theme.dark ? "#81C784" : "#2E7D32")
                 : view.dialog.statusKind === "error" ? view.theme.error : view.theme.onSurfaceVariant
        }
    }

    Rectangle {
        objectName: "recentBox"
        visible: view.dialog.recent.length > 0
        width: parent.width
        height: recentHeader.height + recentList.height + 1
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: view.theme.outlineVariant
        clip: true
        Row {
            id: recentHeader
            x: 12
            height: 36
            spacing: 8
            MaterialIcon { name: "history"; size: 18; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            Label {
                text: view.t.recentHeading
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: view.theme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        ListView {
            id: recentList
            objectName: "recentList"
            y: recentHeader.height
            width: parent.width
            height: Math.min(contentHeight, 220)
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: view.dialog.recent
            delegate: Rectangle {
                required property var modelData
                required property int index
                objectName: "recentRow" + index
                width: recentList.width
                height: 54
                color: rowArea.containsMouse ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent"
                Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant }
                MaterialIcon {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "folder"
                    color: view.theme.primary
                }
                Column {
                    x: 46
                    width: parent.width - 86
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        width: parent.width
                        text: modelData.label
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: view.theme.onSurface
                    }
                    Label {
                        width: parent.width
                        text: modelData.path
                        elide: Text.ElideMiddle
                        font.pixelSize: 11
                        color: view.theme.onSurfaceVariant
                    }
                }
                MaterialIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_forward"
                    size: 18
                    color: view.theme.onSurfaceVariant
                }
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: view.dialog.tapRecent(index)
                    onDoubleClicked: view.dialog.doubleTapRecent(index)
                }
            }
        }
    }

    actions: Column {
        width: parent.width
        spacing: 8
        DialogButton {
            objectName: "cloudButtonNarrow"
            visible: view.dialog.showCloud && !view.dialog.wide
            width: parent.width
            theme: view.theme
            kind: "outlined"
            iconName: "cloud_download"
            text: view.t.cloud
            onClicked: view.dialog.syncFromCloud()
        }
        Item {
            width: parent.width
            height: buttons.height
            DialogButton {
                objectName: "cloudButton"
                visible: view.dialog.showCloud && view.dialog.wide
                theme: view.theme
                kind: "text"
                iconName: "cloud_download"
                text: view.t.cloud
                onClicked: view.dialog.syncFromCloud()
            }
            Row {
                id: buttons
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
                    objectName: "openButton"
                    theme: view.theme
                    kind: "filled"
                    iconName: "folder_open"
                    text: view.t.open
                    onClicked: view.dialog.open()
                }
            }
        }
    }

    Rectangle {
        objectName: "snackBar"
        parent: view
        visible: view.dialog.snackText !== ""
        width: Math.min(view.width - 32, snackLabel.implicitWidth + 32)
        height: snackLabel.height + 24
        x: (view.width - width) / 2
        y: view.height - height - 24
        z: 10
        radius: 12
        color: view.theme.surfaceContainerHighest
        border.width: 1
        border.color: view.theme.outlineVariant
        Label {
            id: snackLabel
            x: 16
            y: 12
            width: Math.min(implicitWidth, view.width - 64)
            text: view.dialog.snackText
            wrapMode: Text.Wrap
            color: view.theme.onSurface
            font.pixelSize: 14
        }
    }
}
