import QtQuick
import Tessik

// One note's pane: the note on its paper, in the rich editor or as Markdown
// source. The classic layout shows a title row above the text; the modern
// one shows the note's header inside the editor.
Rectangle {
    id: pane
    objectName: "editorPane"
    property EditorPaneState paneState: null
    property string fontFamily: Qt.application.font.family
    property color ink: "#1B1C18"
    property color accent: "#3F6837"
    // Focus mode: no title row; the note's title floats in a chip instead.
    property bool focusMode: false
    // The interface language, for the texts that follow a switch at once.
    property bool chinese: false
    signal toggleFocusModeRequested()
    readonly property bool modern: paneState ? paneState.modernLayout : true
    // The page and its zoom, and pen mode: parts of the pane of their own.
    readonly property var pagePart: paneState ? paneState.part("page") : null
    readonly property var penPart: paneState ? paneState.part("pen") : null
    readonly property var bindingPart: paneState ? paneState.part("binding") : null
    readonly property var outlinePart: paneState ? paneState.part("outline") : null
    readonly property var sourcePart: paneState ? paneState.part("sourceMode") : null
    readonly property bool fixedPage: pagePart ? pagePart.fixedPageMode : false
    readonly property real zoom: pagePart ? pagePart.pageZoom : 1
    readonly property color paper: paneState && paneState.paperColor.length > 0 ? paneState.paperColor : "transparent"
    // The strips above the note draw in the paper's own subtle ink: the app's ink is unreadable on a dark paper in
    // the light look, and on a light one in the dark look.
    readonly property color stripInk: paper.a > 0 && paneState ? paneState.paperInk : ink
    readonly property bool titleRow: !modern && !focusMode
    readonly property bool narrow: Window.width < 600
    color: paper

    // The header's margins follow the window, not the pane.
    Binding {
        target: pane.paneState
        property: "windowWidth"
        value: pane.Window.width
        when: pane.paneState !== null && pane.Window.width > 0
    }

    // The classic layout's bar above the note: title, links, tags, actions.
    EditorHeader {
        id: heading
        // Its tooltips and menu open over the page below it.
        z: 2
        visible: pane.titleRow && heading.model.shown
        height: visible ? 44 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: pane.titleRow ? 6 + (pane.paneState ? pane.paneState.topInset : 0) : 0
        paneState: pane.paneState
        fontFamily: pane.fontFamily
        surface: pane.paper.a > 0 ? pane.paper : "white"
    }

    // The formatting strip, while the settings show it and focus mode is off.
    PaneToolbar {
        id: toolbarStrip
        readonly property bool wanted: pane.paneState !== null && pane.paneState.toolbar.shown && !pane.focusMode
                                       && !body.loading
        visible: wanted
        height: wanted ? implicitHeight : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: layers.sidePanelWidth
        anchors.top: pane.titleRow ? heading.bottom : parent.top
        anchors.topMargin: !wanted ? 0 : pane.titleRow ? 2 : (pane.paneState ? pane.paneState.topInset : 0)
        toolbar: pane.paneState ? pane.paneState.toolbar : null
        ink: pane.stripInk
        accent: pane.accent
        paper: pane.paper.a > 0 ? pane.paper : "white"
    }

    // The symbol and formula strip above the note; the toolbar opens it.
    Loader {
        id: symbolStrip
        objectName: "paneSymbolStrip"
        readonly property var panelState: pane.paneState ? pane.paneState.toolbar.symbolPanel : null
        active: pane.paneState !== null && pane.paneState.toolbar.symbolPanelOpen && panelState !== null
                && !pane.focusMode
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: layers.sidePanelWidth + 12
        anchors.leftMargin: 12
        anchors.top: toolbarStrip.bottom
        height: active && item ? item.implicitHeight + 8 : 0
        // From its file when first opened, with the controls it brings.
        Component.onCompleted: setSource("../toolbar/SymbolFormulaPanel.qml", {
            panel: Qt.binding(() => symbolStrip.panelState),
            ink: Qt.binding(() => Qt.rgba(pane.stripInk.r, pane.stripInk.g, pane.stripInk.b, 0.8)),
            canvas: Qt.binding(() => pane.paper.a > 0 ? pane.paper : "white")
        })
    }

    Item {
        id: body
        objectName: "paneBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: layers.sidePanelWidth
        anchors.top: symbolStrip.bottom
        // With a bottom inset the status row floats over the page.
        anchors.bottom: pane.paneState && pane.paneState.bottomInset > 0 ? parent.bottom : backlinksSlot.top
        anchors.topMargin: toolbarStrip.wanted ? 0 : pane.titleRow ? 4 : (pane.paneState ? pane.paneState.topInset : 0)
        readonly property bool loading: pane.bindingPart !== null && pane.bindingPart.loadingPrimaryJson
        readonly property string quarantine: pane.paneState !== null ? pane.paneState.quarantineNotice : ""
        readonly property string readOnly: pane.paneState !== null ? pane.paneState.readOnlyNotice : ""

        BusyIndicatorRing {
            objectName: "paneSpinner"
            visible: body.loading
            width: 24; height: 24
            anchors.centerIn: parent
        }

        // Over the page: it can be read, not changed.
        Rectangle {
            objectName: "paneReadOnly"
            property string text: body.readOnly
            visible: body.readOnly !== "" && body.quarantine === ""
            z: 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: 6
            width: Math.min(parent.width - 48, readOnlyText.implicitWidth + 28)
            height: readOnlyText.implicitHeight + 12
            radius: height / 2
            color: Qt.rgba(0.93, 0.62, 0.09, 0.16)
            border.width: 1
            border.color: Qt.rgba(0.93, 0.62, 0.09, 0.45)
            Text {
                id: readOnlyText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 28)
                text: body.readOnly
                elide: Text.ElideRight
                color: pane.ink
                font.pixelSize: 13
                font.family: pane.fontFamily
            }
        }

        // In place of the page: the note is not opened.
        Rectangle {
            objectName: "paneQuarantine"
            property string text: body.quarantine
            visible: body.quarantine !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            y: 48
            width: Math.min(parent.width - 48, 560)
            height: quarantineText.implicitHeight + 32
            radius: 12
            color: Qt.rgba(0.83, 0.18, 0.18, 0.08)
            border.width: 1
            border.color: Qt.rgba(0.83, 0.18, 0.18, 0.35)
            Text {
                id: quarantineText
                x: 16; y: 16
                width: parent.width - 32
                text: body.quarantine
                wrapMode: Text.Wrap
                color: pane.ink
                font.pixelSize: 14
                font.family: pane.fontFamily
            }
        }

        // The page, scaled by the zoom; scrolled sideways once wider than the pane.
        Flickable {
            id: pageScroll
            objectName: "pageScroll"
            anchors.fill: parent
            visible: !body.loading && body.quarantine === ""
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: scrolls
            readonly property bool scrolls: page.scaledWidth > width + 0.5
            contentWidth: scrolls ? page.scaledWidth : width
            contentHeight: height
            // The sideways scroll bar is made the first time the page is wider
            // than the pane: most notes never need it, nor the controls it brings.
            property Item hBar: null
            function makeHBar() {
                if (!scrolls || hBar) return
                hBar = Qt.createComponent("PageScrollBar.qml").createObject(pageScroll, {
                    flickable: pageScroll,
                    ink: Qt.binding(() => pane.ink)
                })
            }
            onScrollsChanged: makeHBar()
            Component.onCompleted: makeHBar()

            // The page is laid out at its own width and drawn zoomed: the box
            // is the zoomed size and keeps the editor's text sharp.
            ScaledLayoutBox {
                id: pageBox
                objectName: "editorPageBox"
                scaleListenable: ScaleValue { value: pane.zoom }
                x: pageScroll.scrolls ? 0 : (pageScroll.width - page.scaledWidth) / 2
                y: page.topGap * pane.zoom
                width: page.scaledWidth
                height: Math.max(0, pageScroll.height - (page.topGap + page.bottomGap) * pane.zoom)

                Rectangle {
                    id: page
                    objectName: "editorPage"
                    readonly property real baseWidth: pane.fixedPage && pane.pagePart ? pane.pagePart.pageWidthPx : pageScroll.width
                    readonly property real scaledWidth: baseWidth * pane.zoom
                    readonly property real topGap: pane.fixedPage ? 16 : 0
                    readonly property real bottomGap: pane.fixedPage ? 32 : 0
                    color: pane.paper
                    radius: pane.fixedPage ? 4 : 0
                    border.width: pane.fixedPage ? 1 : 0
                    border.color: Qt.rgba(pane.ink.r, pane.ink.g, pane.ink.b, 0.08)

                    // Margins in pixels: x left, y top, width right, height bottom.
                    readonly property rect margins: pane.fixedPage && pane.pagePart ? pane.pagePart.pageMarginsPx : Qt.rect(0, 0, 0, 0)

                    // The state builds the rich editor (again after a restore or a
                    // switch); the view only places it.
                    Item {
                        id: editorHost
                        objectName: "paneEditorHost"
                        visible: pane.paneState === null || pane.paneState.richMode
                        // Shown, never edited, in a vault open read-only.
                        enabled: body.readOnly === ""
                        anchors.fill: parent
                        anchors.leftMargin: page.margins.x
                        anchors.topMargin: page.margins.y
                        anchors.rightMargin: page.margins.width
                        anchors.bottomMargin: 0
                        property Item adopted: null

                        function adopt() {
                            var e = pane.paneState ? pane.paneState.editorItem : null
                            if (e === adopted) return
                            adopted = e
                            if (!e) return
                            e.parent = editorHost
                            e.anchors.fill = editorHost
                        }
                        Connections {
                            target: pane.paneState
                            function onEditorItemChanged() { editorHost.adopt() }
                        }
                        Component.onCompleted: adopt()
                    }

                    // The note's decorations over its text, where their anchors put them.
                    DecorationLayerItem {
                        id: decorationLayer
                        objectName: "decorationLayer"
                        anchors.fill: editorHost
                        visible: pane.paneState !== null && pane.paneState.richMode
                        clip: true
                        host: pane.paneState ? pane.paneState.part("decorations") : null
                    }
                    // Its toolbar, panels, the sticky note's text and the picker: loaded
                    // from its file when a decoration is first selected or edited, and
                    // kept from then on.
                    Loader {
                        id: decorationEdit
                        anchors.fill: editorHost
                        visible: decorationLayer.visible
                        property bool wanted: false
                        readonly property bool needed: decorationLayer.hasSelection || decorationLayer.editing
                        onNeededChanged: if (needed) wanted = true
                        active: wanted
                        Component.onCompleted: setSource("../decorations/DecorationEditOverlay.qml", {
                            layerItem: decorationLayer,
                            decorations: Qt.binding(() => pane.paneState ? pane.paneState.part("decorations") : null),
                            chinese: Qt.binding(() => pane.chinese)
                        })
                    }

                    // Outside the rich mode the note is edited as Markdown source.
                    Loader {
                        id: sourceHost
                        objectName: "paneSourceHost"
                        anchors.fill: editorHost
                        enabled: body.readOnly === ""
                        active: pane.paneState !== null && !pane.paneState.richMode
                        Component.onCompleted: setSource("MarkdownSourceView.qml", {
                            source: Qt.binding(() => pane.paneState ? pane.paneState.source : null),
                            accent: Qt.binding(() => pane.ink),
                            uiFont: Qt.binding(() => pane.fontFamily),
                            visible: Qt.binding(() => !(pane.sourcePart && pane.sourcePart.previewOn))
                        })
                    }

                    // The source rendered, in place of the field while it is on.
                    Loader {
                        objectName: "panePreviewHost"
                        anchors.fill: editorHost
                        active: pane.paneState !== null && !pane.paneState.richMode && pane.sourcePart.previewOn
                        Component.onCompleted: setSource("MarkdownPreviewView.qml", {
                            preview: Qt.binding(() => pane.sourcePart ? pane.sourcePart.preview : null),
                            source: Qt.binding(() => pane.paneState ? pane.paneState.source : null),
                            accent: Qt.binding(() => pane.ink),
                            uiFont: Qt.binding(() => pane.fontFamily)
                        })
                    }

                    // Between the source and its rendering.
                    Rectangle {
                        id: previewToggle
                        objectName: "previewToggle"
                        visible: pane.paneState !== null && !pane.paneState.richMode
                        readonly property bool on: pane.sourcePart !== null && pane.sourcePart.previewOn
                        anchors.top: editorHost.top
                        anchors.right: editorHost.right
                        anchors.topMargin: 28
                        anchors.rightMargin: 30
                        z: 4
                        width: 32; height: 32; radius: 16
                        color: toggleHover.hovered ? Qt.rgba(pane.ink.r, pane.ink.g, pane.ink.b, 0.08) : "transparent"
                        TintedIcon {
                            anchors.centerIn: parent; width: 18; height: 18
                            name: previewToggle.on ? "edit_outlined" : "visibility"
                            color: Qt.rgba(pane.ink.r, pane.ink.g, pane.ink.b, 0.6)
                        }
                        HoverHandler { id: toggleHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: pane.sourcePart.togglePreview() }
                        LazyToolTip {
                            hovered: toggleHover.hovered
                            text: pane.sourcePart ? (previewToggle.on ? pane.sourcePart.preview.texts.editSource : pane.sourcePart.preview.texts.preview) : ""
                        }
                    }

                    // Block grips in a fixed page's left margin; a flowing page's
                    // editor draws its own in its padding.
                    BlockDragGutterStrip {
                        objectName: "pageGutterStrip"
                        visible: pane.fixedPage && controller !== null && !(pane.penPart && pane.penPart.penMode)
                        x: 0
                        y: page.margins.y
                        width: page.margins.x
                        height: Math.max(0, page.height - page.margins.y)
                        controller: pane.fixedPage && editorHost.adopted ? editorHost.adopted.blockDragController : null
                        paperColor: pane.paper.a > 0 ? pane.paper : "white"
                    }

                    // Pen mode: clicks and touches never reach the text.
                    MouseArea {
                        id: penGate
                        objectName: "penGate"
                        anchors.fill: editorHost
                        enabled: pane.penPart !== null && pane.penPart.penMode
                        visible: enabled
                        acceptedButtons: Qt.AllButtons
                        hoverEnabled: true
                        preventStealing: true
                        onWheel: function(w) { w.accepted = false }
                    }

                    // Handwriting over the whole sheet, margins included; made
                    // only where the note can keep it.
                    Loader {
                        id: pageInkHost
                        anchors.fill: parent
                        active: pane.penPart !== null && pane.penPart.penAvailable && pane.paneState !== null && pane.paneState.richMode
                        sourceComponent: PageInkLayer {
                            id: pageInk
                            objectName: "pageInkLayer"
                            pen: pane.penPart
                            contentOrigin: Qt.point(page.margins.x, page.margins.y)

                            // The pen's tools, loaded from their file when pen mode first
                            // turns on and kept from then on.
                            Loader {
                                property bool wanted: false
                                readonly property bool on: pageInk.inputOn
                                onOnChanged: if (on) wanted = true
                                active: wanted || on
                                Component.onCompleted: setSource("../page_ink/PageInkToolStrip.qml", {
                                    inkLayer: pageInk,
                                    visible: Qt.binding(() => pageInk.inputOn)
                                })
                            }
                            // In a locked note pen mode shows only this.
                            FrostedPanel {
                                objectName: "pageInkLockedPill"
                                visible: pageInk.penMode && pageInk.locked
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.topMargin: 8
                                anchors.rightMargin: 8
                                style: FrostStyles.floating
                                surface: pageInk.paperColor
                                onSurface: pageInk.inkColor
                                radius: 12
                                leftPadding: 12; topPadding: 6; rightPadding: 6; bottomPadding: 6
                                width: lockedText.width + leftPadding + rightPadding
                                height: lockedText.height + topPadding + bottomPadding
                                Text {
                                    id: lockedText
                                    width: Math.min(220, implicitWidth)
                                    text: pageInk.text("locked")
                                    color: Qt.rgba(pageInk.inkColor.r, pageInk.inkColor.g, pageInk.inkColor.b, 0.85)
                                    font.pixelSize: 12
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }

        // Ctrl/Cmd + wheel zooms anywhere over the page; the editor forwards
        // its own such wheels the same way.
        WheelHandler {
            objectName: "zoomWheel"
            target: null
            acceptedModifiers: Qt.ControlModifier
            // The zoom takes a scroll delta, positive downwards; the wheel's
            // angle is positive away from the user, which zooms in.
            onWheel: function(event) { if (pane.pagePart) pane.pagePart.wheelZoom(-event.angleDelta.y) }
        }
        PinchHandler {
            objectName: "zoomPinch"
            target: null
            onActiveChanged: {
                if (!pane.paneState) return
                if (active) pane.pagePart.onPagePinchStart()
                else pane.pagePart.onPagePinchEnd()
            }
            onActiveScaleChanged: if (active && pane.pagePart) pane.pagePart.onPagePinchUpdate(activeScale)
        }
    }

    // The note's links under the page; the modern layout has them in its footer.
    Item {
        id: backlinksSlot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: layers.sidePanelWidth
        anchors.bottom: statusRow.top
        readonly property var wanted: pane.paneState && !pane.modern ? pane.paneState.backlinksPanel : null
        // The shown panel never turns null under its view while it unloads.
        property BacklinksPanelController held: null
        onWantedChanged: if (wanted) held = wanted
        Component.onCompleted: if (wanted) held = wanted
        height: wanted && wanted.hasLinks && panelLoader.item ? panelLoader.item.implicitHeight + 1 : 0
        Rectangle { width: parent.width; height: 1; color: pane.ink; opacity: 0.1; visible: parent.height > 0 }
        Loader {
            id: panelLoader
            y: 1
            width: parent.width
            active: backlinksSlot.wanted !== null && backlinksSlot.held !== null
            Component.onCompleted: setSource("../backlinks_panel/BacklinksPanel.qml", {
                controller: Qt.binding(() => backlinksSlot.held)
            })
        }
    }

    // Word count and zoom of the page, at the foot of the pane.
    Item {
        id: statusRow
        objectName: "paneStatusRow"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: layers.sidePanelWidth
        anchors.bottomMargin: pane.paneState && pane.paneState.bottomInset > 0 ? pane.paneState.bottomInset + 4 : 0
        height: 18 + (pane.narrow ? 3 : 5)
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.top: parent.top
            anchors.topMargin: pane.narrow ? 1 : 2
            spacing: pane.narrow ? 10 : 14
            EditorStatusBar {
                visible: pane.paneState !== null && pane.paneState.showFooterStats
                anchors.verticalCenter: parent.verticalCenter
                wordCount: pane.outlinePart ? pane.outlinePart.wordCount : 0
                percent: pane.paneState ? pane.paneState.scrollPercent : 0
                paperColorHex: pane.paneState ? pane.paneState.paperColor : ""
                screenWidth: pane.Window.width
                compact: pane.narrow
                chinese: pane.chinese
                fontFamily: pane.fontFamily
            }
            PageZoomControl {
                anchors.verticalCenter: parent.verticalCenter
                zoom: pane.zoom
                minZoom: 0.25
                maxZoom: 4.0
                disablePopover: pane.Window.width > 0 && pane.Window.width < 360
                compact: pane.narrow
                paperColorHex: pane.paneState ? pane.paneState.paperColor : ""
                fontFamily: pane.fontFamily
                t: function(en, zh) { return pane.paneState ? pane.paneState.bilingualText(en, zh) : en }
                onZoomRequested: function(factor) { if (pane.pagePart) pane.pagePart.setPageZoom(factor) }
            }
        }
    }

    EditorPaneLayers {
        id: layers
        anchors.fill: parent
        anchors.topMargin: pane.titleRow ? heading.y + heading.height : 0
        paneState: pane.paneState
        chinese: pane.chinese
        ink: pane.ink
        paper: pane.paper
        paperInk: pane.stripInk
        fontFamily: pane.fontFamily
        focusMode: pane.focusMode
        windowWidth: pane.Window.width
        pageScroll: pageScroll
        bodyTop: body.y - layers.y
        onToggleFocusModeRequested: pane.toggleFocusModeRequested()
    }

    onPaneStateChanged: editorHost.adopt()
    // Typing goes to the note as soon as it shows.
    function focusEditor() { if (paneState) paneState.focusEditor() }

    // A deck card's slides over the whole window: read-only here, Escape or
    // the end button leave them and the keyboard returns to the note. Loaded
    // from its file when first shown: a note's window that opens without a
    // deck never compiles the slides' views.
    Loader {
        id: deckRoute
        objectName: "paneDeckRoute"
        parent: pane.Window.window ? pane.Window.window.contentItem : pane
        anchors.fill: parent
        z: 99000
        active: pane.paneState !== null && pane.paneState.embeddedDeckShown
        Component.onCompleted: setSource("EditorPaneDeck.qml", {pane: pane})
        onActiveChanged: if (!active && pane.paneState) pane.paneState.focusEditor()
    }
}
