import QtQuick
import QtQuick.Controls.Basic as Basic
import Tessik

// The note as Markdown source: one text field on the note's paper, ruled one
// text line apart, with the find bar over its top edge and, in the window's
// overlay, the selection toolbar and the formula card. The source mode
// object decides everything; this view lays it out.
Item {
    id: view
    objectName: "markdownSourceView"
    property MarkdownSourceMode source: null
    property color accent: "black"
    property string uiFont: Qt.application.font.family
    readonly property var texts: source ? source.texts : ({})
    readonly property Item overlay: Window.window ? Window.window.contentItem : view

    Item {
        id: page
        anchors.fill: parent
        anchors.margins: 24

        SourcePaperItem {
            id: paper
            objectName: "sourcePaper"
            anchors.fill: parent
            paper: view.source ? view.source.paperColor : "white"
            paperStyle: view.source ? view.source.paperStyle : ""
            lineColor: view.source ? view.source.lineColor : "black"
            lineStyle: view.source ? view.source.lineStyle : ""
            ruled: view.source ? view.source.ruled : false
            lineHeight: view.source ? view.source.lineHeightPx : 24
            firstBaseline: view.source ? view.source.baselinePx : 19
            topInset: 36
            scrollOffset: flick.contentY
        }

        Flickable {
            id: flick
            objectName: "sourceScroll"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: Math.max(height, field.implicitHeight)
            Basic.ScrollBar.vertical: Basic.ScrollBar { policy: Basic.ScrollBar.AsNeeded }
            // The status line's reading position.
            function reportScroll() {
                if (view.source) view.source.scrolled(contentY, Math.max(0, contentHeight - height))
            }
            onContentYChanged: reportScroll()
            onContentHeightChanged: reportScroll()
            onHeightChanged: reportScroll()

            // The caret stays in view with room below it.
            function keepCaretVisible() {
                const r = field.cursorRectangle
                if (r.y < contentY) contentY = Math.max(0, r.y)
                else if (r.y + r.height + 300 > contentY + height)
                    contentY = Math.min(Math.max(0, contentHeight - height), r.y + r.height + 300 - height)
            }

            Basic.TextArea {
                id: field
                objectName: "sourceField"
                width: flick.width
                height: Math.max(flick.height, implicitHeight)
                leftPadding: 56; topPadding: 36; rightPadding: 42; bottomPadding: 40
                background: null
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                persistentSelection: true
                font.family: view.source && view.source.fontFamily.length > 0 ? view.source.fontFamily : view.uiFont
                font.pixelSize: view.source ? view.source.fontPixelSize : 16
                color: view.source ? view.source.fontColor : "black"
                selectionColor: Qt.rgba(view.accent.r, view.accent.g, view.accent.b, 0.25)
                selectedTextColor: color
                placeholderText: view.texts.hint || ""
                placeholderTextColor: Qt.rgba(color.r, color.g, color.b, 0.4)
                cursorDelegate: Rectangle {
                    width: 2; radius: 1
                    color: view.accent
                    visible: field.activeFocus && field.selectionStart === field.selectionEnd
                }
                onCursorRectangleChanged: flick.keepCaretVisible()
                Keys.onShortcutOverride: function(event) {
                    if (view.source && view.source.wantsKey(event.key, event.modifiers)) event.accepted = true
                }
                Keys.onPressed: function(event) {
                    if (view.source && view.source.handleKey(event.key, event.modifiers)) event.accepted = true
                }
                onPressed: function(event) {
                    if (view.source && event.button === Qt.LeftButton) view.source.pointerDown(event.x, event.y)
                }
                Component.onCompleted: if (view.source) view.source.attach(field, field.textDocument)
                Component.onDestruction: if (view.source) view.source.detach(field)

                HoverHandler {
                    onHoveredChanged: if (!hovered && view.source) view.source.pointerExit()
                }
                // The program's own menu; the platform's never shows.
                MouseArea {
                    objectName: "sourceContextArea"
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    cursorShape: Qt.IBeamCursor
                    onPressed: function(mouse) { if (view.source) view.source.contextMenuAt(mouse.x, mouse.y) }
                }
            }
        }
    }

    SearchToolbar {
        objectName: "sourceSearchToolbar"
        visible: view.source !== null && view.source.searchOpen
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.rightMargin: 24
        z: 5
        accentColor: view.accent
        backgroundColor: view.source ? view.source.paperColor : "white"
        fontFamily: view.uiFont
        texts: view.texts
        matchCount: view.source ? view.source.matchCount : 0
        currentIndex: view.source ? view.source.matchIndex : 0
        counterText: view.source ? view.source.counterText : ""
        query: view.source ? view.source.findQuery : ""
        showReplace: view.source ? view.source.searchShowReplace : false
        focusSerial: view.source ? view.source.findFocusSerial : 0
        onQueryEdited: function(text) { view.source.findQueryEdited(text) }
        onReplaceEdited: function(text) { view.source.replaceTextEdited(text) }
        onNextRequested: view.source.findNext()
        onPrevRequested: view.source.findPrev()
        onReplaceRequested: view.source.replaceOne()
        onReplaceAllRequested: view.source.replaceAll()
        onCloseRequested: view.source.closeFind()
    }

    // The bar of eight buttons above a selection.
    Rectangle {
        id: selectionBar
        objectName: "sourceSelectionToolbar"
        parent: view.overlay
        visible: view.source !== null && view.source.selectionToolbarShown && view.visible
        z: 900
        readonly property rect at: view.source ? view.source.selectionToolbarRect : Qt.rect(0, 0, 0, 0)
        readonly property color ink: view.source ? view.source.menuInk : "black"
        x: at.x + (at.width - width) / 2
        y: at.y
        width: Math.min(at.width, buttons.implicitWidth + 12)
        height: buttons.implicitHeight + 4
        radius: 12
        color: view.source ? Qt.rgba(view.source.menuPaper.r, view.source.menuPaper.g, view.source.menuPaper.b, 0.98) : "white"
        border.width: 1
        border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.12)
        Flow {
            id: buttons
            x: 6; y: 2
            width: selectionBar.at.width - 12
            spacing: 2
            Repeater {
                model: view.source ? view.source.selectionToolbarButtons : []
                delegate: Item {
                    id: slot
                    required property var modelData
                    width: modelData.gap ? 6 : 34
                    height: 34
                    Rectangle {
                        objectName: slot.modelData.gap ? "" : "selectionButton_" + slot.modelData.id
                        visible: !slot.modelData.gap
                        anchors.fill: parent
                        radius: 17
                        color: hover.hovered && slot.modelData.enabled ? Qt.rgba(selectionBar.ink.r, selectionBar.ink.g, selectionBar.ink.b, 0.08) : "transparent"
                        TintedIcon {
                            anchors.centerIn: parent; width: 18; height: 18
                            name: slot.modelData.icon || ""
                            color: slot.modelData.enabled ? selectionBar.ink : Qt.rgba(selectionBar.ink.r, selectionBar.ink.g, selectionBar.ink.b, 0.3)
                        }
                        HoverHandler { id: hover }
                        TapHandler {
                            enabled: slot.modelData.enabled === true
                            onTapped: view.source.selectionToolbarAction(slot.modelData.id)
                        }
                        LazyToolTip { hovered: hover.hovered; text: slot.modelData.tooltip || "" }
                    }
                }
            }
        }
    }

    // The typeset formula under the caret.
    Rectangle {
        id: card
        objectName: "latexCard"
        parent: view.overlay
        z: 960
        visible: view.source !== null && view.source.cardShown && view.visible
        readonly property color ink: view.source ? view.source.cardInk : "white"
        readonly property bool pinned: view.source ? view.source.cardPinned : false
        x: view.source ? view.source.cardPosition.x : 0
        y: view.source ? view.source.cardPosition.y : 0
        width: view.source ? view.source.cardWidth : 300
        height: 37 + formulaArea.height
        Binding { target: view.source; property: "cardHeight"; value: card.height; when: view.source !== null }
        radius: 12
        clip: true
        color: view.source ? view.source.cardPaper : "black"
        border.width: 1
        border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.08)
        HoverHandler { onHoveredChanged: if (view.source) view.source.cardHover(hovered) }
        DragHandler {
            target: null
            enabled: card.pinned
            property point last: Qt.point(0, 0)
            onActiveChanged: last = Qt.point(0, 0)
            onTranslationChanged: {
                view.source.cardDrag(translation.x - last.x, translation.y - last.y)
                last = Qt.point(translation.x, translation.y)
            }
        }
        WheelHandler {
            acceptedModifiers: Qt.ControlModifier
            onWheel: function(event) { view.source.cardWheel(event.angleDelta.y) }
        }
        Item {
            anchors.fill: parent
            Rectangle {
                width: parent.width; height: 36
                color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.03)
                Rectangle {
                    objectName: "latexCardPin"
                    x: 4; width: 32; height: 32; anchors.verticalCenter: parent.verticalCenter
                    radius: 16; color: "transparent"
                    TintedIcon {
                        anchors.centerIn: parent; width: 18; height: 18
                        name: card.pinned ? "push_pin" : "push_pin_outlined"
                        color: card.pinned ? view.accent : Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.5)
                    }
                    HoverHandler { id: pinHover }
                    MouseArea { anchors.fill: parent; onClicked: view.source.cardPinToggle() }
                    LazyToolTip { hovered: pinHover.hovered; text: card.pinned ? (view.texts.unpin || "") : (view.texts.pin || "") }
                }
                Text {
                    anchors.centerIn: parent
                    text: view.texts.cardTitle || ""
                    color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.3)
                    font.pixelSize: 11; font.weight: Font.Medium; font.family: view.uiFont
                }
                Rectangle {
                    objectName: "latexCardClose"
                    anchors.right: parent.right; anchors.rightMargin: 4
                    width: 32; height: 32; anchors.verticalCenter: parent.verticalCenter
                    radius: 16; color: "transparent"
                    TintedIcon {
                        anchors.centerIn: parent; width: 18; height: 18; name: "close"
                        color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.5)
                    }
                    HoverHandler { id: closeHover }
                    MouseArea { anchors.fill: parent; onClicked: view.source.cardClose() }
                    LazyToolTip { hovered: closeHover.hovered; text: view.texts.cardClose || "" }
                }
            }
            Rectangle { y: 36; width: parent.width; height: 1; color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.05) }
            Flickable {
                id: formulaArea
                y: 37
                width: parent.width
                height: Math.min(220, formula.implicitHeight + 48)
                contentWidth: Math.max(width, formula.implicitWidth + 40)
                contentHeight: formula.implicitHeight + 48
                clip: true
                interactive: !card.pinned
                boundsBehavior: Flickable.StopAtBounds
                TexMathView {
                    id: formula
                    objectName: "latexCardFormula"
                    x: 20; y: 24
                    width: implicitWidth; height: implicitHeight
                    tex: view.source ? view.source.cardTex : ""
                    display: view.source ? view.source.cardDisplay : false
                    color: card.ink
                    fontSize: 22 * (view.source ? view.source.cardZoom : 1)
                }
            }
        }
    }
}
