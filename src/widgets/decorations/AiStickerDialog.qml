import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Describe, choose a count, generate; AiStickerDialogState runs and reports.
DialogFrame {
    id: view
    required property AiStickerDialogState dialog
    readonly property var t: dialog.texts
    readonly property color ink: dialog.inkColor
    readonly property color muted: tint(ink, 0.6)
    readonly property bool loading: dialog.status === "loading"
    objectName: "aiStickerDialog"
    controller: dialog
    maxContentWidth: 480 - 2 * contentPadding
    contentPadding: 20
    radius: 16
    surfaceColor: dialog.paperColor
    shadowInk: ink
    titleGap: 12
    actionsGap: 16

    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    Component.onCompleted: Qt.callLater(function() { if (view.dialog.open) promptArea.forceActiveFocus() })

    title: Item {
        width: view.contentWidth
        height: 32
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: DialogIcons.glyph("brush")
                font.family: DialogIcons.fontFamily
                font.pixelSize: 20
                color: view.ink
            }
            Text {
                objectName: "aiStickerTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: view.t.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: view.ink
            }
        }
        Rectangle {
            objectName: "aiStickerClose"
            readonly property bool enabledNow: !view.loading
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 16
            opacity: enabledNow ? 1 : 0.35
            color: closeHover.hovered && enabledNow ? view.tint(view.ink, 0.08) : "transparent"
            Text {
                anchors.centerIn: parent
                text: DialogIcons.glyph("close")
                font.family: DialogIcons.fontFamily
                font.pixelSize: 20
                color: view.muted
            }
            HoverHandler { id: closeHover; cursorShape: parent.enabledNow ? Qt.PointingHandCursor : Qt.ArrowCursor }
            TapHandler { enabled: parent.enabledNow; onTapped: view.dialog.close() }
        }
    }

    // The form: the description, the count chips and the buttons.
    Column {
        objectName: "aiStickerForm"
        visible: !view.loading
        width: view.contentWidth
        spacing: 12
        Rectangle {
            width: parent.width
            height: promptArea.lineHeight * 3 + promptArea.topPadding + promptArea.bottomPadding
            radius: 10
            color: "transparent"
            border.width: promptArea.activeFocus ? 2 : 1
            border.color: view.tint(view.ink, promptArea.activeFocus ? 0.35 : 0.12)
            clip: true
            Flickable {
                id: promptFlick
                anchors.fill: parent
                contentHeight: promptArea.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                TextArea.flickable: TextArea {
                    id: promptArea
                    objectName: "aiStickerPrompt"
                    readonly property real lineHeight: promptMetrics.height
                    text: view.dialog.prompt
                    onTextChanged: {
                        if (text.length > 2000) { text = text.substring(0, 2000); cursorPosition = text.length }
                        if (text !== view.dialog.prompt) view.dialog.prompt = text
                    }
                    wrapMode: TextEdit.Wrap
                    placeholderText: view.t.hint
                    placeholderTextColor: view.tint(view.ink, 0.45)
                    font.pixelSize: 14
                    color: view.ink
                    selectionColor: view.tint(view.ink, 0.25)
                    selectedTextColor: view.ink
                    padding: 10
                    background: null
                    FontMetrics { id: promptMetrics; font: promptArea.font }
                }
            }
        }
        Text {
            objectName: "aiStickerCounter"
            visible: view.dialog.prompt.length > 1800
            anchors.right: parent.right
            text: view.dialog.prompt.length + " / 2000"
            font.pixelSize: 11
            color: view.muted
        }
        Text {
            text: view.t.howMany
            font.pixelSize: 13
            color: view.muted
        }
        Row {
            spacing: 10
            Repeater {
                model: [4, 7, 10]
                delegate: Rectangle {
                    id: chip
                    required property int modelData
                    readonly property bool chosen: view.dialog.count === modelData
                    objectName: "aiStickerCount" + modelData
                    width: 88
                    height: 52
                    radius: 10
                    color: chosen ? view.tint(view.ink, 0.08) : chipHover.hovered ? view.tint(view.ink, 0.04) : "transparent"
                    border.width: chosen ? 2 : 1
                    border.color: view.tint(view.ink, chosen ? 0.5 : 0.12)
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: chip.modelData
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: view.ink
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: view.dialog.hintForCount(chip.modelData)
                            font.pixelSize: 11
                            color: view.muted
                        }
                    }
                    HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: view.dialog.chooseCount(chip.modelData) }
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Rectangle {
                objectName: "aiStickerCancel"
                width: cancelText.implicitWidth + 28
                height: 36
                radius: 8
                color: cancelHover.hovered ? view.tint(view.ink, 0.08) : "transparent"
                Text { id: cancelText; anchors.centerIn: parent; text: view.t.cancel; font.pixelSize: 14; color: view.ink }
                HoverHandler { id: cancelHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: view.dialog.close() }
            }
            Rectangle {
                objectName: "aiStickerGenerate"
                width: generateText.implicitWidth + 28
                height: 36
                radius: 8
                color: generateHover.hovered ? view.tint(view.ink, 0.85) : view.ink
                Text { id: generateText; anchors.centerIn: parent; text: view.t.generate; font.pixelSize: 14; font.weight: Font.DemiBold; color: view.dialog.paperColor }
                HoverHandler { id: generateHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: view.dialog.generate() }
            }
        }
    }

    // While a run goes: what it does, and how to stop it.
    Column {
        objectName: "aiStickerLoading"
        visible: view.loading
        width: view.contentWidth
        spacing: 14
        Row {
            spacing: 10
            BusyRing {
                anchors.verticalCenter: parent.verticalCenter
                size: 22
                running: view.loading
                color: view.tint(view.ink, 0.7)
            }
            Text {
                objectName: "aiStickerLoadingText"
                anchors.verticalCenter: parent.verticalCenter
                width: view.contentWidth - 40
                wrapMode: Text.Wrap
                text: view.t.loading
                font.pixelSize: 14
                color: view.ink
            }
        }
        Rectangle {
            objectName: "aiStickerStop"
            anchors.right: parent.right
            width: stopText.implicitWidth + 28
            height: 36
            radius: 8
            border.width: 1
            border.color: view.tint(view.ink, 0.2)
            color: stopHover.hovered ? view.tint(view.ink, 0.08) : "transparent"
            Text { id: stopText; anchors.centerIn: parent; text: view.t.cancel; font.pixelSize: 14; color: view.ink }
            HoverHandler { id: stopHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: view.dialog.cancelInFlight() }
        }
    }

    // Why the last run failed, and a way to try again.
    Row {
        objectName: "aiStickerError"
        visible: view.dialog.errorText.length > 0 && !view.loading
        width: view.contentWidth
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: DialogIcons.glyph("error_outline")
            font.family: DialogIcons.fontFamily
            font.pixelSize: 18
            color: view.muted
        }
        Text {
            objectName: "aiStickerErrorText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, view.contentWidth - 120)
            wrapMode: Text.Wrap
            text: view.dialog.errorText
            font.pixelSize: 13
            color: view.muted
        }
        Rectangle {
            objectName: "aiStickerRetry"
            visible: view.dialog.canRetry
            anchors.verticalCenter: parent.verticalCenter
            width: retryText.implicitWidth + 20
            height: 30
            radius: 6
            color: retryHover.hovered ? view.tint(view.ink, 0.08) : "transparent"
            Text { id: retryText; anchors.centerIn: parent; text: view.t.retry; font.pixelSize: 13; font.weight: Font.DemiBold; color: view.ink }
            HoverHandler { id: retryHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: view.dialog.generate() }
        }
    }
}
