import QtQuick
import QtQuick.Controls.Basic
import Tessik

// "Select Note": a search field over the library's titles and a list that
// follows every keystroke; a row answers that note, Cancel nothing.
DialogFrame {
    id: view
    required property NotePickerDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "notePickerDialog"
    controller: dialog
    maxContentWidth: 420
    radius: 16
    contentPadding: 16
    titleGap: 12
    actionsGap: 8

    title: Label {
        objectName: "notePickerTitle"
        text: view.t.title
        color: view.theme.onSurface
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }

    Rectangle {
        width: parent.width
        height: 40
        radius: 8
        color: "transparent"
        border.width: search.activeFocus ? 1.5 : 1
        border.color: search.activeFocus ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.25)
        MaterialIcon {
            id: searchIcon
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: view.theme.alpha(view.theme.onSurface, 0.6)
        }
        TextInput {
            id: search
            objectName: "notePickerSearch"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            color: view.theme.onSurface
            font.pixelSize: 14
            selectByMouse: true
            onTextChanged: view.dialog.query = text
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: search.text.length === 0 && search.preeditText.length === 0
                text: view.t.search
                color: view.theme.alpha(view.theme.onSurface, 0.45)
                font: search.font
            }
        }
    }
    Item { width: 1; height: 8 }
    Item {
        objectName: "notePickerListArea"
        width: parent.width
        height: view.dialog.listHeight
        ListView {
            id: list
            objectName: "notePickerList"
            anchors.fill: parent
            clip: true
            visible: count > 0
            model: view.dialog.rows
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "notePickerRow" + index
                width: ListView.view.width
                height: 36
                radius: 6
                color: hover.hovered ? view.theme.alpha(view.theme.onSurface, 0.06) : "transparent"
                MaterialIcon {
                    id: pageIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "description"
                    size: 20
                    color: view.theme.alpha(view.theme.onSurface, 0.6)
                }
                Label {
                    anchors.left: pageIcon.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: view.theme.onSurface
                    font.pixelSize: 14
                }
                HoverHandler { id: hover }
                TapHandler { onTapped: view.dialog.choose(row.modelData.row) }
            }
        }
        Label {
            objectName: "notePickerEmpty"
            anchors.centerIn: parent
            visible: list.count === 0
            text: "…"
            color: view.theme.alpha(view.theme.onSurface, 0.5)
            font.pixelSize: 16
        }
    }

    actions: Row {
        anchors.right: parent.right
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
    }

    Component.onCompleted: Qt.callLater(function() { if (view.dialog.open) search.forceActiveFocus() })
}
