import QtQuick
import QtQuick.Controls
import Tessik

// A diagram block in a note: the rendered picture (preview), or the toolbar
// with the code editor alone (edit) or beside the picture (split). The
// controller holds every state and decision; this file lays them out.
Item {
    id: root
    objectName: "diagramSurface"
    required property DiagramSurfaceController controller
    readonly property var c: controller
    readonly property var tx: controller.texts
    readonly property color ink: controller.inkColor
    readonly property color paper: controller.paperColor
    readonly property bool editing: controller.viewState !== "preview"
    implicitHeight: editing ? editBox.height + 12 : previewRow.height + 12

    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }
    function rowX(w) {
        if (controller.align === "left") return 0
        if (controller.align === "right") return Math.max(0, root.width - w)
        return Math.max(0, (root.width - w) / 2)
    }

    Connections {
        target: root.controller
        function onFocusCodeRequested() { Qt.callLater(function() { codeEditor.focusField() }) }
        function onAccentPickerRequested() { accentPicker.open() }
        function onCustomWidthRequested() { customWidth.open() }
    }

    // ---- Preview ----------------------------------------------------------------
    Item {
        id: previewRow
        visible: !root.editing
        y: 6
        width: root.width
        height: root.controller.showPlaceholder ? placeholder.height : previewBox.height

        Rectangle {
            id: placeholder
            objectName: "diagramPlaceholder"
            visible: root.controller.showPlaceholder
            x: root.rowX(width)
            width: placeholderRow.implicitWidth + 24
            height: placeholderRow.implicitHeight + 40
            color: "transparent"
            Row {
                id: placeholderRow
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon { name: "schema"; size: 18; color: root.at(root.ink, 0.3) }
                Text { text: root.tx.placeholder; font.italic: true; font.pixelSize: 13; color: root.at(root.ink, 0.4) }
            }
            TapHandler { onTapped: root.controller.tapPreview() }
        }

        Item {
            id: previewBox
            objectName: "diagramPreview"
            visible: !root.controller.showPlaceholder
            x: root.rowX(width)
            width: pictureArea.width + 16
            height: pictureArea.height + 16

            Rectangle {
                anchors.fill: parent
                radius: 6
                color: "transparent"
                border.width: 1
                border.color: root.at(root.ink, hover.hovered ? 0.3 : 0)
                Behavior on border.color { ColorAnimation { duration: 150 } }
            }
            DiagramPictureArea {
                id: pictureArea
                x: 8; y: 8
                controller: root.controller
                ink: root.ink
                areaWidth: root.controller.hasPicture ? root.controller.previewPictureWidth
                                                      : Math.max(80, root.controller.previewBoxWidth)
                minimumHeight: 60
                showErrorCard: true
            }
            Rectangle {
                visible: hover.hovered && !root.controller.resizing
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: hintText.implicitWidth + 16
                height: hintText.implicitHeight + 8
                radius: 4
                color: root.at(root.paper, 0.85)
                border.color: root.at(root.ink, 0.1)
                Text { id: hintText; anchors.centerIn: parent; text: root.tx.doubleTap; font.pixelSize: 12; color: root.at(root.ink, 0.45) }
            }
            Rectangle {
                visible: root.controller.selected
                anchors.fill: parent
                radius: 6
                color: "transparent"
                border.width: 2
                border.color: root.at(root.ink, 0.55)
            }
            EdgeResizeHandle {
                id: widthHandle
                objectName: "diagramWidthHandle"
                visible: hover.hovered || root.controller.resizing
                axis: Qt.Vertical
                color: root.ink
                active: root.controller.resizing
                thickness: root.controller.resizing ? 6 : 4
                x: parent.width - width / 2 - 6
                anchors.verticalCenter: parent.verticalCenter
                z: 5
                // A mouse area that keeps its grab: the editor around the block must not take the drag over.
                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    acceptedButtons: Qt.LeftButton
                    cursorShape: Qt.SizeHorCursor
                    onPressed: function(mouse) { root.controller.resizePress(mapToGlobal(mouse.x, mouse.y).x, previewBox.width) }
                    onPositionChanged: function(mouse) { if (pressed) root.controller.resizeMove(mapToGlobal(mouse.x, mouse.y).x) }
                    onReleased: root.controller.resizeRelease()
                    onCanceled: root.controller.resizeRelease()
                }
            }
            // Named for the item map while a width drag runs.
            Item { objectName: "diagramResizing"; visible: root.controller.resizing; width: 1; height: 1 }
            HoverHandler { id: hover; onHoveredChanged: root.controller.hovering = hovered }
            TapHandler {
                acceptedButtons: Qt.LeftButton
                onDoubleTapped: root.controller.doubleTapPreview()
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onPressedChanged: {
                    if (pressed) root.controller.secondaryPress(previewBox.mapToGlobal(point.position.x, point.position.y))
                    else root.controller.pointerReleased()
                }
            }
            WheelHandler {
                acceptedModifiers: Qt.ControlModifier
                onWheel: function(event) { root.controller.scrollPreview(-event.angleDelta.y) }
            }
        }
    }

    // ---- Edit and split ---------------------------------------------------------
    Rectangle {
        id: editBox
        objectName: "diagramEditBox"
        visible: root.editing
        y: 6
        width: root.width
        height: toolbar.height + body.height + 6
        radius: 6
        color: root.paper
        border.width: 1
        border.color: root.at(root.ink, 0.15)
        Keys.onEscapePressed: root.controller.escapePressed()

        TapHandler {
            acceptedButtons: Qt.RightButton
            onPressedChanged: if (pressed) root.controller.secondaryPress(editBox.mapToGlobal(point.position.x, point.position.y))
        }

        DiagramToolbar {
            id: toolbar
            objectName: "diagramToolbar"
            width: parent.width
            controller: root.controller
            ink: root.ink
            paper: root.paper
            onTemplatesRequested: function(anchor) { templatePicker.openAt(anchor) }
            onThemesRequested: function(anchor) { themeMenu.openAt(anchor) }
            onWidthsRequested: function(anchor) { widthMenu.openAt(anchor) }
            onAccentRequested: accentPicker.open()
        }

        Item {
            id: body
            y: toolbar.height
            width: parent.width
            height: root.controller.editorHeight

            DiagramCodeEditor {
                id: codeEditor
                objectName: "diagramCodeEditor"
                controller: root.controller
                ink: root.ink
                modifiedText: root.tx.modified
                monoFamily: root.controller.monoFamily
                x: 1
                width: root.controller.viewState === "split"
                       ? Math.min(Math.max(root.controller.splitRatio * (body.width - 6), 120), Math.max(120, body.width - 6 - 120))
                       : body.width - 2
                height: body.height
            }
            Item {
                id: divider
                visible: root.controller.viewState === "split"
                x: codeEditor.x + codeEditor.width
                width: 6
                height: body.height
                Rectangle { anchors.centerIn: parent; width: 1; height: parent.height; color: root.at(root.ink, 0.12) }
                HoverHandler { cursorShape: Qt.SizeHorCursor }
                DragHandler {
                    target: null
                    yAxis.enabled: false
                    property real last: 0
                    onActiveChanged: last = 0
                    onTranslationChanged: {
                        root.controller.dragSplit(translation.x - last, body.width)
                        last = translation.x
                    }
                }
            }
            Item {
                visible: root.controller.viewState === "split"
                x: divider.x + divider.width + 8
                y: 8
                width: body.width - x - 8
                height: body.height - 16
                DiagramZoomView {
                    objectName: "diagramSplitZoom"
                    anchors.fill: parent
                    minZoom: 0.5
                    maxZoom: 4
                    DiagramPictureArea {
                        controller: root.controller
                        ink: root.ink
                        fitWidth: parent.width
                        fitHeight: parent.height
                        areaWidth: parent.width
                        minimumHeight: Math.min(200, parent.height)
                        showErrorCard: false
                    }
                }
            }
        }
        // The height grip under the body.
        Item {
            objectName: "diagramHeightHandle"
            y: body.y + body.height
            width: parent.width
            height: 6
            Rectangle { anchors.centerIn: parent; width: 32; height: 3; radius: 1.5; color: root.at(root.ink, 0.15) }
            HoverHandler { cursorShape: Qt.SizeVerCursor }
            DragHandler {
                target: null
                xAxis.enabled: false
                property real last: 0
                onActiveChanged: last = 0
                onTranslationChanged: {
                    root.controller.dragEditorHeight(translation.y - last)
                    last = translation.y
                }
            }
        }
        FullscreenToggleButton {
            objectName: "diagramFullscreenButton"
            enter: true
            edgeTop: -10
            edgeRight: -10
            iconSize: 16
            backgroundColor: root.paper
            foregroundColor: root.ink
            onPressed: root.controller.openFullscreen()
        }
    }

    // ---- Menus and panels -------------------------------------------------------
    DiagramTemplatePicker {
        id: templatePicker
        ink: root.ink
        paper: root.paper
        dark: root.controller.dark
        templates: root.controller.templates
        onChosen: function(key) { root.controller.applyTemplate(key) }
    }
    DiagramChoiceMenu {
        id: themeMenu
        objectName: "diagramThemeMenu"
        rowPrefix: "diagramThemeRow_"
        menuWidth: 220
        ink: root.ink
        paper: root.paper
        rows: root.controller.themes.map(function(t) {
            return { value: t.id, label: t.label, description: t.description, icon: t.icon, selected: t.selected }
        })
        onChosen: function(value) { root.controller.chooseTheme(value) }
    }
    DiagramChoiceMenu {
        id: widthMenu
        objectName: "diagramWidthMenu"
        rowPrefix: "diagramWidthRow_"
        menuWidth: 160
        ink: root.ink
        paper: root.paper
        rows: root.controller.widthEntries.map(function(e) {
            return { value: String(e.value), label: e.label, description: "", icon: "", selected: e.selected }
        })
        onChosen: function(value) { root.controller.chooseRenderWidth(parseInt(value)) }
    }
    DiagramCustomWidthDialog {
        id: customWidth
        ink: root.ink
        paper: root.paper
        texts: root.tx
        current: root.controller.renderWidthLabel
        submit: function(text) { return root.controller.submitCustomWidth(text) }
    }
    DiagramAccentPicker {
        id: accentPicker
        controller: root.controller
        ink: root.ink
        paper: root.paper
        anchorItem: root
    }
    Loader {
        active: root.controller.fullscreen !== null
        sourceComponent: DiagramFullscreenEditor {
            controller: root.controller.fullscreen
            texts: root.tx
            templates: root.controller.templates
            themes: root.controller.themes
            monoFamily: root.controller.monoFamily
        }
    }
}
