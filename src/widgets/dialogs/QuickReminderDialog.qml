import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A standalone reminder: title, note, the time picker, alerts and colour.
DialogFrame {
    id: view
    required property QuickReminderDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "quickReminderDialog"
    controller: dialog
    maxContentWidth: 400
    narrowForm: "fullscreen"
    wideInsetH: 32
    wideInsetV: 24
    property real dragX: 0
    property real dragY: 0
    panelOffsetX: fullScreen ? 0 : dragX
    panelOffsetY: fullScreen ? 0 : dragY

    Connections {
        target: view.dialog
        function onTitleRefusedChanged() { titleField.input.forceActiveFocus() }
    }
    Component.onCompleted: titleField.input.forceActiveFocus()

    title: Item {
        objectName: "quickReminderHeader"
        width: view.contentWidth
        height: 36
        DialogTitleRow {
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            iconName: "alarm_add"
            title: view.t.header
        }
        // The header moves the floating dialog.
        HoverHandler { enabled: view.frosted; cursorShape: Qt.SizeAllCursor }
        DragHandler {
            enabled: view.frosted
            target: null
            property real startX: 0
            property real startY: 0
            onActiveChanged: if (active) { startX = view.dragX; startY = view.dragY }
            onTranslationChanged: if (active) { view.dragX = startX + translation.x; view.dragY = startY + translation.y }
        }
        DialogButton {
            objectName: "quickReminderClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            kind: "text"
            minHeight: 32
            iconName: "close"
            text: ""
            onClicked: view.dialog.cancel()
        }
    }

    DialogField {
        id: titleField
        objectName: "quickReminderTitle"
        theme: view.theme
        width: parent.width
        hint: view.t.titleHint
        text: view.dialog.title
        onEdited: view.dialog.title = text
        onAccepted: view.dialog.confirm()
    }
    Item {
        width: parent.width
        height: view.dialog.descriptionShown ? noteField.height : notePlaceholder.implicitHeight + 8
        clip: true
        Behavior on height { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        Text {
            id: notePlaceholder
            objectName: "quickReminderNotePlaceholder"
            visible: !view.dialog.descriptionShown
            y: 4
            text: view.t.noteHint
            font.family: view.theme.fontFamily; font.pixelSize: 13
            color: view.theme.alpha(view.theme.onSurface, 0.45)
            TapHandler {
                onTapped: {
                    view.dialog.showDescription()
                    Qt.callLater(() => noteField.input.forceActiveFocus())
                }
            }
        }
        DialogField {
            id: noteField
            objectName: "quickReminderNote"
            visible: view.dialog.descriptionShown
            theme: view.theme
            width: parent.width
            hint: view.t.noteHint
            text: view.dialog.description
            onEdited: view.dialog.description = text
        }
    }

    ReminderTimePicker {
        width: parent.width
        ps: view.dialog.picker
        theme: view.theme
    }

    Column {
        visible: view.dialog.detailsShown
        width: parent.width
        spacing: 10
        Item {
            width: parent.width
            height: 18
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: view.theme.outlineVariant }
            Rectangle {
                anchors.centerIn: parent
                width: alertsLabel.implicitWidth + 16; height: parent.height
                color: view.theme.surface
                Text {
                    id: alertsLabel
                    anchors.centerIn: parent
                    text: view.t.remindMe
                    font.family: view.theme.fontFamily; font.pixelSize: 12
                    color: view.theme.onSurfaceVariant
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: view.dialog.alertChoices.length
                delegate: Rectangle {
                    id: chip
                    required property int index
                    readonly property var modelData: view.dialog.alertChoices[index]
                    objectName: "quickReminderAlert_" + modelData.minutes
                    height: 30
                    // As wide as its label in bold: choosing a chip must not
                    // reflow the row and move what lies below under the tap.
                    width: Math.ceil(boldLabel.advanceWidth) + 22
                    radius: 8
                    color: modelData.selected ? view.theme.secondaryContainer : "transparent"
                    border.width: 1
                    border.color: modelData.selected ? view.theme.secondaryContainer : view.theme.outlineVariant
                    Behavior on color { ColorAnimation { duration: 150 } }
                    TextMetrics {
                        id: boldLabel
                        text: chip.modelData.label
                        font.family: view.theme.fontFamily; font.pixelSize: 12; font.weight: Font.DemiBold
                    }
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData.label
                        font.family: view.theme.fontFamily; font.pixelSize: 12
                        font.weight: chip.modelData.selected ? Font.DemiBold : Font.Normal
                        color: chip.modelData.selected ? view.theme.onSecondaryContainer : view.theme.onSurface
                    }
                    TapHandler { onTapped: view.dialog.toggleAlert(chip.modelData.minutes) }
                }
            }
        }
        Row {
            spacing: 8
            Repeater {
                model: view.dialog.colorChoices.length
                delegate: Rectangle {
                    id: swatch
                    readonly property var modelData: view.dialog.colorChoices[index]
                    required property int index
                    objectName: "quickReminderColor_" + index
                    width: 24; height: 24; radius: 12
                    color: modelData.value.length > 0 ? modelData.value : view.theme.surfaceContainerHigh
                    border.width: modelData.selected ? 2 : 1
                    border.color: modelData.selected ? view.theme.primary : view.theme.outlineVariant
                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: swatch.modelData.value.length === 0 && swatch.modelData.selected
                        name: "block"; size: 14; color: view.theme.onSurfaceVariant
                    }
                    TapHandler { onTapped: view.dialog.chooseColor(swatch.modelData.value) }
                }
            }
        }
    }

    actions: Column {
        width: view.contentWidth
        spacing: 8
        Row {
            visible: view.dialog.linkLine.length > 0
            spacing: 6
            MaterialIcon { name: "link"; size: 14; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "quickReminderLink"
                width: view.contentWidth - 20
                elide: Text.ElideRight
                text: view.dialog.linkLine
                font.family: view.theme.fontFamily; font.pixelSize: 12
                color: view.theme.onSurfaceVariant
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "quickReminderCancel"
                theme: view.theme
                kind: "text"
                text: view.t.cancel
                onClicked: view.dialog.cancel()
            }
            DialogButton {
                objectName: "quickReminderConfirm"
                theme: view.theme
                kind: "filled"
                text: view.t.confirm
                onClicked: view.dialog.confirm()
            }
        }
    }
}
