import QtQuick
import QtQuick.Controls
import Tessik

// The full-screen diagram editor over the whole window: the code on the
// left, the picture on the right, rendered 800 ms after the last edit.
Popup {
    id: fs
    objectName: "diagramFullscreen"
    required property var controller
    property var texts: ({})
    property var templates: []
    property var themes: []
    property string monoFamily: ""
    readonly property color ink: controller.inkColor
    readonly property color paper: controller.paperColor
    readonly property color muted: Qt.rgba(ink.r, ink.g, ink.b, 0.5)
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0
    modal: true
    focus: true
    visible: true
    closePolicy: Popup.NoAutoClose

    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }
    function below(item) { return item.mapToGlobal(0, item.height + 4) }

    Connections {
        target: fs.controller
        function onAccentPickerRequested() { accentDialog.open() }
        function onCustomWidthRequested() { customWidth.open() }
    }
    Component.onCompleted: Qt.callLater(function() { code.focusField() })

    background: Rectangle { color: fs.paper }
    contentItem: FocusScope {
        focus: true
        Keys.onEscapePressed: fs.controller.close()
        Rectangle {
            id: toolbar
            objectName: "diagramFullscreenToolbar"
            width: parent.width
            height: 36
            color: "transparent"
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: fs.at(fs.ink, 0.1) }
            Row {
                x: 12
                height: parent.height
                spacing: 2
                MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "schema"; size: 14; color: fs.muted }
                Item { width: 2; height: 1 }
                Text { anchors.verticalCenter: parent.verticalCenter; text: fs.texts.fullscreenTitle; font.pixelSize: 11; font.weight: Font.Medium; color: fs.muted }
                Item { width: 10; height: 1 }
                DiagramToolButton {
                    id: templateButton
                    objectName: "diagramFullscreenTemplateButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "dashboard"; tooltip: fs.texts.template; ink: fs.ink
                    onTapped: templatePicker.openAt(fs.below(templateButton))
                }
                Rectangle {
                    id: themeChip
                    objectName: "diagramFullscreenThemeChip"
                    anchors.verticalCenter: parent.verticalCenter
                    width: themeRow.implicitWidth + 12; height: 22; radius: 4
                    color: "transparent"; border.color: fs.at(fs.ink, 0.08)
                    Row {
                        id: themeRow
                        anchors.centerIn: parent
                        spacing: 3
                        Text { objectName: "diagramFullscreenThemeLabel"; text: fs.controller.themeLabel; font.pixelSize: 11; font.weight: Font.Medium; color: fs.muted }
                        Rectangle {
                            visible: fs.controller.themeId === "custom" && fs.controller.accentColor !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10; height: 10; radius: 5
                            color: fs.controller.accentColor !== "" ? fs.controller.accentColor : "#2196F3"
                            TapHandler { onTapped: accentDialog.open() }
                        }
                        MaterialIcon { name: "arrow_drop_down"; size: 14; color: fs.muted }
                    }
                    TapHandler { onTapped: themeMenu.openAt(fs.below(themeChip)) }
                }
                Rectangle {
                    id: widthChip
                    objectName: "diagramFullscreenWidthChip"
                    anchors.verticalCenter: parent.verticalCenter
                    width: widthRow.implicitWidth + 12; height: 22; radius: 4
                    color: "transparent"; border.color: fs.at(fs.ink, 0.08)
                    Row {
                        id: widthRow
                        anchors.centerIn: parent
                        spacing: 3
                        MaterialIcon { name: "aspect_ratio"; size: 13; color: fs.muted }
                        Text { text: fs.controller.renderWidthLabel; font.pixelSize: 11; font.weight: Font.Medium; color: fs.muted }
                        MaterialIcon { name: "arrow_drop_down"; size: 14; color: fs.muted }
                    }
                    TapHandler { onTapped: widthMenu.openAt(fs.below(widthChip)) }
                }
                DiagramToolButton {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "help_outline"; tooltip: fs.texts.docs; ink: fs.ink
                    onTapped: fs.controller.openDocs()
                }
                Item { width: 4; height: 1 }
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 1; height: 16; color: fs.at(fs.ink, 0.12) }
                Item { width: 4; height: 1 }
                Item {
                    objectName: "diagramFullscreenRender"
                    anchors.verticalCenter: parent.verticalCenter
                    width: fs.controller.isRendering ? 20 : 24
                    height: 24
                    BusyRing { objectName: "diagramBusy"; visible: fs.controller.isRendering; anchors.centerIn: parent; size: 16; color: fs.at(fs.ink, 0.4) }
                    DiagramToolButton {
                        visible: !fs.controller.isRendering
                        icon: "play_arrow"; tooltip: fs.texts.renderTip; ink: fs.ink
                        onTapped: fs.controller.manualRender()
                    }
                }
            }
        }
        Item {
            id: body
            y: toolbar.height
            width: parent.width
            height: parent.height - toolbar.height
            readonly property real w: width - 6
            DiagramCodeEditor {
                id: code
                controller: fs.controller
                ink: fs.ink
                fullscreen: true
                monoFamily: fs.monoFamily
                modifiedText: fs.texts.modified
                width: body.w < 400 ? 200 : Math.min(Math.max(body.w * fs.controller.splitRatio, 200), body.w - 200)
                height: body.height
            }
            Item {
                id: divider
                x: code.width
                width: 6
                height: body.height
                Rectangle { anchors.centerIn: parent; width: 1; height: parent.height; color: fs.at(fs.ink, 0.1) }
                HoverHandler { cursorShape: Qt.SizeHorCursor }
                DragHandler {
                    target: null
                    yAxis.enabled: false
                    property real last: 0
                    onActiveChanged: last = 0
                    onTranslationChanged: { fs.controller.dragSplit(translation.x - last, body.width); last = translation.x }
                }
            }
            Item {
                id: preview
                x: divider.x + divider.width + 16
                y: 16
                width: body.width - x - 16
                height: body.height - 32
                clip: true
                readonly property real ratio: fs.controller.pictureWidth > 0 ? fs.controller.pictureHeight / fs.controller.pictureWidth : 1
                readonly property real pw: Math.min(width, fs.controller.pictureWidth, height / Math.max(ratio, 0.0001))
                BusyRing { objectName: "diagramBusy"; visible: fs.controller.isRendering && !fs.controller.hasPicture; anchors.centerIn: parent; size: 24; color: fs.at(fs.ink, 0.4) }
                Text {
                    visible: !fs.controller.hasPicture && !fs.controller.isRendering
                    anchors.centerIn: parent
                    text: fs.texts.placeholder; font.italic: true; font.pixelSize: 14; color: fs.at(fs.ink, 0.4)
                }
                DiagramZoomView {
                    objectName: "diagramFullscreenZoom"
                    anchors.fill: parent
                    minZoom: 0.3
                    maxZoom: 5
                    DiagramPictureItem {
                        objectName: "diagramFullscreenPicture"
                        visible: fs.controller.hasPicture
                        width: preview.pw
                        height: preview.pw * preview.ratio
                        x: (preview.width - width) / 2
                        y: (preview.height - height) / 2
                        image: fs.controller.picture
                    }
                }
                BusyRing {
                    objectName: "diagramBusy"
                    visible: fs.controller.isRendering && fs.controller.hasPicture
                    anchors.top: parent.top; anchors.right: parent.right; anchors.margins: 8
                    size: 16; color: fs.at(fs.ink, 0.4)
                }
                Rectangle {
                    visible: fs.controller.errors.length > 0
                    anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                    anchors.margins: 8
                    height: Math.min(errorText.implicitHeight + 8, 120)
                    radius: 4
                    color: Qt.rgba(0.957, 0.263, 0.212, 0.08)
                    border.color: Qt.rgba(0.957, 0.263, 0.212, 0.25)
                    clip: true
                    TextEdit {
                        id: errorText
                        x: 8; y: 4
                        width: parent.width - 16
                        readOnly: true
                        selectByMouse: true
                        text: fs.controller.errors.join("\n")
                        color: "#E53935"
                        font.pixelSize: 10
                        wrapMode: TextEdit.Wrap
                    }
                }
            }
        }
        FullscreenToggleButton {
            objectName: "diagramFullscreenExit"
            enter: false
            edgeTop: 12
            edgeRight: 12
            iconSize: 18
            backgroundColor: fs.paper
            foregroundColor: fs.ink
            onPressed: fs.controller.close()
        }
    }

    DiagramTemplatePicker {
        id: templatePicker
        ink: fs.ink; paper: fs.paper; dark: fs.controller.dark
        templates: fs.templates
        onChosen: function(key) { fs.controller.applyTemplate(key) }
    }
    DiagramChoiceMenu {
        id: themeMenu
        rowPrefix: "diagramFullscreenThemeRow_"
        menuWidth: 200
        ink: fs.ink; paper: fs.paper
        rows: fs.themes.map(function(t) {
            return { value: t.id, label: t.label, description: "", icon: t.icon, selected: t.id === fs.controller.themeId }
        })
        onChosen: function(value) { fs.controller.chooseTheme(value) }
    }
    DiagramChoiceMenu {
        id: widthMenu
        rowPrefix: "diagramFullscreenWidthRow_"
        menuWidth: 150
        ink: fs.ink; paper: fs.paper
        rows: fs.controller.widthEntries.map(function(e) {
            return { value: String(e.value), label: e.label, description: "", icon: "", selected: e.selected }
        })
        onChosen: function(value) { fs.controller.chooseRenderWidth(parseInt(value)) }
    }
    DiagramCustomWidthDialog {
        id: customWidth
        ink: fs.ink; paper: fs.paper; texts: fs.texts
        current: fs.controller.renderWidthLabel
        submit: function(text) { return fs.controller.submitCustomWidth(text) }
    }
    Popup {
        id: accentDialog
        parent: Overlay.overlay
        modal: true
        x: (parent.width - width) / 2
        y: (parent.height - height) / 3
        width: 320
        padding: 16
        background: Rectangle { radius: 12; color: fs.paper; border.color: fs.at(fs.ink, 0.15) }
        contentItem: Column {
            spacing: 10
            Text { text: fs.texts.accentTitle; font.pixelSize: 13; color: fs.ink }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: ["#3B82F6", "#8B5CF6", "#EC4899", "#EF4444", "#F97316", "#EAB308", "#22C55E", "#14B8A6", "#06B6D4", "#6366F1", "#A855F7", "#F43F5E"]
                    Rectangle {
                        required property string modelData
                        width: 28; height: 28; radius: 14
                        color: modelData
                        border.width: modelData === fs.controller.accentColor ? 3 : 1
                        border.color: modelData === fs.controller.accentColor ? fs.ink : fs.at(fs.ink, 0.15)
                        MaterialIcon { visible: parent.modelData === fs.controller.accentColor; anchors.centerIn: parent; name: "check"; size: 14; color: "white" }
                        TapHandler { onTapped: { accentDialog.close(); fs.controller.chooseAccent(parent.modelData) } }
                    }
                }
            }
        }
    }
}
