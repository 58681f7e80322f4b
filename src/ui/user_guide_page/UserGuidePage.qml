import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The user guide: hero, the nineteen section cards and a footer, with the
// side navigation (search, scroll-spy) when wide and a contents button when
// narrow.
Item {
    id: page
    objectName: "userGuidePage"
    property var colors: ({})
    property string fontFamily: Qt.application.font.family
    property bool dark: false
    property alias locale: guide.locale
    property alias standalone: guide.standalone
    readonly property bool zh: guide.language === "zh"
    readonly property bool wide: guide.isWide(guide.standalone, width)
    function t(en, zh) { return page.zh ? zh : en }
    function c(name, fallback) { return colors[name] !== undefined ? colors[name] : fallback }
    function tint(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }
    readonly property color primary: c("primary", "#5B7553")
    readonly property color onSurface: c("onSurface", "#1B1C18")
    readonly property color surface: c("surface", "#F9FAF3")

    UserGuideContentState { id: guide }

    // Back in the application, the page takes the keyboard again unless it
    // still has it, a moment after the window is active.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive) refocus.restart()
        }
    }
    Timer {
        id: refocus
        interval: 100
        onTriggered: if (!scroller.activeFocus) scroller.forceActiveFocus()
    }

    Rectangle { anchors.fill: parent; color: page.surface }

    // ---- side navigation ----
    Rectangle {
        id: sideNav
        objectName: "guideSideNav"
        visible: page.wide
        width: visible ? 260 : 0
        height: parent.height
        color: page.dark ? page.c("surfaceContainerLow", page.surface) : "white"
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: page.tint(page.onSurface, 0.08) }
        Row {
            x: 20; y: 20
            spacing: 12
            Rectangle {
                width: 40; height: 40; radius: 10
                color: page.c("primaryContainer", page.primary)
                TesLeafIcon { anchors.centerIn: parent; size: 24; color: page.primary }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Tessik Notes"
                font.pixelSize: 18; font.weight: 600; font.family: page.fontFamily
                color: page.onSurface
            }
        }
        Rectangle { y: 80; x: 16; width: parent.width - 32; height: 1; color: page.tint(page.onSurface, 0.08) }
        GuideSearchField {
            id: navSearch
            objectName: "guideSearch"
            x: 16; y: 96
            width: parent.width - 32
            onQueryEdited: (text) => guide.searchQuery = text
        }
        Text {
            objectName: "guideNoMatch"
            visible: guide.navSections.length === 0
            anchors.horizontalCenter: parent.horizontalCenter
            y: 200
            text: page.t("No matching sections", "无匹配章节")
            font.pixelSize: 13; font.family: page.fontFamily
            color: page.tint(page.onSurface, 0.5)
        }
        ListView {
            id: navList
            x: 8; y: 144
            width: parent.width - 16
            height: parent.height - y - 16
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: guide.navSections
            delegate: GuideNavItem {
                required property var modelData
                width: navList.width
                section: modelData
                onTapped: page.scrollToSection(modelData.id)
            }
        }
    }

    // ---- the page ----
    Flickable {
        id: scroller
        objectName: "guideScroller"
        x: sideNav.width
        width: parent.width - x
        height: parent.height
        clip: true
        contentHeight: pageColumn.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        focus: true
        ScrollBar.vertical: ScrollBar {}
        // The page scrolls from the keyboard while it has the focus.
        function scrollBy(dy) {
            if (contentHeight <= height) return
            scrollAnim.stop()
            contentY = Math.max(0, Math.min(contentHeight - height, contentY + dy))
        }
        Keys.onPressed: (event) => {
            if (event.modifiers & ~Qt.KeypadModifier) return
            switch (event.key) {
            case Qt.Key_Down: scrollBy(48); break
            case Qt.Key_Up: scrollBy(-48); break
            case Qt.Key_PageDown: case Qt.Key_Space: scrollBy(height * 0.9); break
            case Qt.Key_PageUp: scrollBy(-height * 0.9); break
            case Qt.Key_Home: scrollBy(-contentHeight); break
            case Qt.Key_End: scrollBy(contentHeight); break
            default: return
            }
            event.accepted = true
        }
        onContentYChanged: page.spy()
        HoverHandler {
            id: textHover
            onPointChanged: page.coverTextAt(textHover.point.position)
            onHoveredChanged: if (!hovered) page.coverTextAt(null)
        }
        NumberAnimation {
            id: scrollAnim
            target: scroller
            property: "contentY"
            duration: 400
            easing.type: Easing.OutCubic
            onFinished: guide.endProgrammaticScroll()
        }
        Column {
            id: pageColumn
            width: scroller.width
            // Hero.
            Rectangle {
                width: parent.width
                height: hero.implicitHeight + (page.wide ? 48 : 24) + 40
                color: page.dark ? page.c("surfaceContainerHigh", page.surface) : Qt.darker(page.c("surfaceContainer", page.surface), 1.05)
                Column {
                    id: hero
                    x: page.wide ? 48 : 24
                    y: page.wide ? 48 : 24
                    width: parent.width - 2 * x
                    spacing: 10
                    Text { text: page.t("TESSIK NOTES · GUIDE", "TESSIK NOTES · 指南"); font.pixelSize: 12; font.weight: 700; font.letterSpacing: 2.5; color: page.primary; font.family: page.fontFamily }
                    Text { objectName: "guideTitle"; text: page.t("User Guide", "用户指南"); font.pixelSize: page.wide ? 44 : 32; font.weight: 800; font.letterSpacing: -0.8; color: page.onSurface; font.family: page.fontFamily }
                    Text { text: page.t("Simple · Secure · Smart", "简单 · 安心 · 灵犀"); font.pixelSize: 18; font.weight: 500; font.letterSpacing: 2; color: page.primary; font.family: page.fontFamily }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        lineHeight: 1.6
                        text: page.t("Welcome to Tessik Notes. A note-taking app designed for deep thinkers, helping you capture ideas, organize thoughts, and build your knowledge system.",
                                     "欢迎使用 Tessik Notes。这是一款为深度思考者设计的笔记应用，帮助你捕捉灵感、组织思维、构建知识体系。")
                        font.pixelSize: 15; font.family: page.fontFamily
                        color: page.tint(page.onSurface, 0.7)
                    }
                    Flow {
                        width: parent.width
                        spacing: 16
                        Repeater {
                            model: [{ icon: "cloud_off", en: "Offline First", zh: "离线优先" },
                                    { icon: "lock_outline", en: "Privacy First", zh: "隐私至上" },
                                    { icon: "edit_note", en: "Focus Writing", zh: "专注写作" }]
                            delegate: Rectangle {
                                required property var modelData
                                width: pillRow.implicitWidth + 32
                                height: 40
                                radius: 24
                                color: page.dark ? page.c("surfaceContainerHigh", page.surface) : "white"
                                Row {
                                    id: pillRow
                                    anchors.centerIn: parent
                                    spacing: 8
                                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 18; color: page.primary }
                                    Text { anchors.verticalCenter: parent.verticalCenter; text: page.zh ? modelData.zh : modelData.en; font.pixelSize: 13; font.weight: 500; font.family: page.fontFamily; color: page.onSurface }
                                }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 32 }
            Repeater {
                id: cards
                model: guide.sections
                delegate: Item {
                    id: cardSlot
                    required property var modelData
                    objectName: "guideSection_" + modelData.id
                    x: page.wide ? 48 : 20
                    width: pageColumn.width - 2 * x
                    height: card.height + 32
                    // The card lifts under the pointer: its shadow deepens, it
                    // does not move.
                    ShaderEffect {
                        id: cardShadow
                        readonly property real margin: 48
                        property real strength: cardHover.hovered ? 1 : 0
                        Behavior on strength { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
                        x: -margin; y: -margin
                        width: card.width + 2 * margin
                        height: card.height + 2 * margin
                        property color color: Qt.rgba(0, 0, 0, page.dark ? 0.18 + 0.06 * strength : 0.05 + 0.03 * strength)
                        property size itemSize: Qt.size(width, height)
                        property rect box: Qt.rect(margin, margin + 6 + 2 * strength, card.width, card.height)
                        property real radius: 16
                        // A blur radius b is a Gaussian of sigma about b / 2.
                        property real sigma: (18 + 4 * strength) / 2
                        fragmentShader: "qrc:/qt/qml/Tessik/widgets/shaders/soft_shadow.frag.qsb"
                    }
                    Rectangle {
                        id: card
                        width: parent.width
                        height: cardColumn.implicitHeight + 48
                        radius: 16
                        color: page.dark ? page.c("surfaceContainerLow", page.surface) : "white"
                        HoverHandler { id: cardHover }
                        Column {
                            id: cardColumn
                            x: 24; y: 24
                            width: parent.width - 48
                            spacing: 16
                            Row {
                                spacing: 14
                                Rectangle {
                                    width: 44; height: 44; radius: 12
                                    color: page.tint(page.c("primaryContainer", page.primary), 0.5)
                                    MaterialIcon { anchors.centerIn: parent; name: cardSlot.modelData.icon; size: 22; color: page.primary }
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text { objectName: "guideSectionTitle_" + cardSlot.modelData.id; text: cardSlot.modelData.title; font.pixelSize: 20; font.weight: 600; font.family: page.fontFamily; color: page.onSurface }
                                    Text { text: cardSlot.modelData.subtitle; font.pixelSize: 13; font.family: page.fontFamily; color: page.tint(page.onSurface, 0.6) }
                                }
                            }
                            Repeater {
                                model: cardSlot.modelData.blocks
                                delegate: GuideBlockView {
                                    required property var modelData
                                    width: cardColumn.width
                                    block: modelData
                                    colors: page.colors
                                    dark: page.dark
                                    fontFamily: page.fontFamily
                                }
                            }
                        }
                    }
                }
            }
            // Footer.
            Column {
                width: parent.width
                topPadding: 48
                bottomPadding: 48
                spacing: 10
                TesLeafIcon { anchors.horizontalCenter: parent.horizontalCenter; size: 32; color: page.tint(page.primary, 0.75) }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: page.t("May every idea of yours take root and grow here", "愿你的每一个想法，都能在这里生根发芽"); font.pixelSize: 14; font.italic: true; font.family: page.fontFamily; color: page.tint(page.onSurface, 0.5) }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: "🌱"; font.pixelSize: 24 }
                Item { width: 1; height: 22 }
                Text { objectName: "guideVersion"; anchors.horizontalCenter: parent.horizontalCenter; text: guide.versionText; font.pixelSize: 12; font.family: page.fontFamily; color: page.tint(page.onSurface, 0.4) }
            }
        }
    }

    // ---- narrow: the contents button and its sheet ----
    Rectangle {
        id: tocButton
        objectName: "guideContentsButton"
        visible: !page.wide
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: 44; height: 44; radius: 22
        color: page.c("primaryContainer", page.primary)
        MaterialIcon { anchors.centerIn: parent; name: "toc"; size: 20; color: page.c("onPrimaryContainer", page.onSurface) }
        HoverHandler { id: tocHover }
        TapHandler { onTapped: page.openContents() }
        ToolTipText { shown: tocHover.hovered; text: page.t("Contents", "目录") }
    }
    // The contents as a frosted sheet from the bottom: it opens at 60 % of
    // the page's height and is dragged between 30 % and 85 %; its search is
    // its own and leaves the side navigation's query as it was.
    function openContents() {
        FrostedSheets.showFrostedBottomSheet(contentsSheet, page, page.onSurface, page.surface,
                                             { draggable: true, initialChildSize: 0.6, minChildSize: 0.3, maxChildSize: 0.85 })
    }
    Component {
        id: contentsSheet
        Column {
            id: sheetColumn
            objectName: "guideContentsSheet"
            property var sheet
            property var scrollController
            property string query: guide.searchQuery
            readonly property var rows: guide.sectionsMatching(query)
            padding: 16
            topPadding: 4
            spacing: 10
            Row {
                spacing: 8
                MaterialIcon { name: "toc"; size: 20; color: page.primary }
                Text { text: page.t("Contents", "目录"); font.pixelSize: 16; font.weight: 600; font.family: page.fontFamily; color: page.onSurface }
            }
            GuideSearchField {
                id: sheetSearch
                width: sheetColumn.width - 32
                Component.onCompleted: setText(guide.searchQuery)
                onQueryEdited: (text) => sheetColumn.query = text.trim()
            }
            Text {
                objectName: "guideSheetNoMatch"
                visible: sheetColumn.rows.length === 0
                width: sheetColumn.width - 32
                topPadding: 24
                horizontalAlignment: Text.AlignHCenter
                text: page.t("No matching sections", "无匹配章节")
                font.pixelSize: 13; font.family: page.fontFamily
                color: page.tint(page.onSurface, 0.5)
            }
            Repeater {
                model: sheetColumn.rows
                delegate: GuideNavItem {
                    required property var modelData
                    objectName: "guideSheetNav_" + modelData.id
                    width: sheetColumn.width - 32
                    section: modelData
                    onTapped: {
                        const id = modelData.id
                        if (sheetColumn.sheet) sheetColumn.sheet.close(id)
                        page.scrollToSection(id)
                    }
                }
            }
        }
    }

    // The one selectable text of the page, laid over the body text under the
    // pointer and kept there while it holds a selection or the keys.
    property Item coveredText: null
    // (x, y) in the page's content, where the hover handler lives.
    function textUnder(x, y) {
        let item = scroller.contentItem
        let p = Qt.point(x, y)
        for (let child = item.childAt(p.x, p.y); child; child = item.childAt(p.x, p.y)) {
            p = item.mapToItem(child, p.x, p.y)
            item = child
            if (item.selectableGuideText === true) return item
        }
        return null
    }
    function coverTextAt(pos) {
        const target = pos ? textUnder(pos.x, pos.y) : null
        if (target === coveredText) return
        if (coveredText && (selectable.selectedText.length > 0 || selectable.activeFocus)) return
        if (coveredText) coveredText.covered = false
        coveredText = target
        if (target) target.covered = true
    }
    TextEdit {
        id: selectable
        objectName: "guideSelectableText"
        parent: page.coveredText ? page.coveredText : page
        visible: page.coveredText !== null
        width: parent ? parent.width : 0
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font: page.coveredText ? page.coveredText.font : Qt.application.font
        color: page.coveredText ? page.coveredText.color : "black"
        selectionColor: page.tint(page.primary, 0.3)
        selectedTextColor: page.onSurface
        readonly property real spacing: page.coveredText ? page.coveredText.spacing : 1
        readonly property string plain: page.coveredText ? page.coveredText.plain : ""
        // Line height goes through the rich-text layout, which plain text lacks.
        textFormat: spacing === 1 ? TextEdit.PlainText : TextEdit.RichText
        text: spacing === 1 ? plain
            : "<div style=\"line-height:" + Math.round(spacing * 100) + "%\">"
              + plain.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\n/g, "<br>") + "</div>"
        onActiveFocusChanged: if (!activeFocus) deselect()
        HoverHandler { cursorShape: Qt.IBeamCursor }
    }

    function cardItem(id) {
        for (let i = 0; i < cards.count; ++i) {
            const item = cards.itemAt(i)
            if (item && item.modelData.id === id) return item
        }
        return null
    }
    function scrollToSection(id) {
        const item = cardItem(id)
        const top = item ? item.y : -1
        const target = guide.beginScrollTo(id, top, scroller.contentHeight - scroller.height)
        if (target < 0) return
        scrollAnim.stop()
        scrollAnim.from = scroller.contentY
        scrollAnim.to = target
        scrollAnim.start()
    }
    function spy() {
        const tops = []
        for (let i = 0; i < cards.count; ++i) {
            const item = cards.itemAt(i)
            tops.push(item ? item.mapToItem(null, 0, 0).y : null)
        }
        guide.onScroll(tops, scroller.contentY, scroller.contentHeight - scroller.height)
    }

    component GuideSearchField: Rectangle {
        id: field
        signal queryEdited(string text)
        function setText(t) { input.text = t }
        height: 36
        radius: 10
        color: page.tint(page.c("surfaceContainerHighest", page.surface), 0.4)
        border.width: input.activeFocus ? 1 : 0
        border.color: page.primary
        MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 18; color: page.tint(page.onSurface, 0.6) }
        TextField {
            id: input
            objectName: field.objectName.length > 0 ? field.objectName + "Input" : "guideSheetSearchInput"
            x: 34
            width: parent.width - 34 - (clear.visible ? 26 : 6)
            anchors.verticalCenter: parent.verticalCenter
            background: null
            font.pixelSize: 13; font.family: page.fontFamily
            color: page.onSurface
            placeholderText: page.t("Search sections...", "搜索章节...")
            placeholderTextColor: page.tint(page.onSurface, 0.4)
            onTextChanged: field.queryEdited(text)
        }
        MaterialIcon {
            id: clear
            objectName: field.objectName.length > 0 ? field.objectName + "Clear" : "guideSheetSearchClear"
            visible: input.text.trim().length > 0
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            name: "close"; size: 16; color: page.tint(page.onSurface, 0.6)
            TapHandler { onTapped: input.text = "" }
        }
    }

    component GuideNavItem: Rectangle {
        id: navItem
        property var section
        signal tapped()
        readonly property bool selected: section.id === guide.activeSection
        // Read as a button's title and state (the item map).
        readonly property string text: section.title
        readonly property bool checked: selected
        objectName: "guideNav_" + (section ? section.id : "")
        height: Math.max(36, navTitle.implicitHeight + 16)
        radius: 8
        color: selected ? page.tint(page.c("primaryContainer", page.primary), 0.5) : "transparent"
        MaterialIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; name: navItem.section.icon; size: 18; color: navItem.selected ? page.primary : page.tint(page.onSurface, 0.6) }
        Text {
            id: navTitle
            x: 40
            width: parent.width - 40 - 20
            anchors.verticalCenter: parent.verticalCenter
            text: navItem.section.title
            wrapMode: Text.Wrap
            font.pixelSize: 13; font.weight: navItem.selected ? 600 : 400; font.family: page.fontFamily
            color: navItem.selected ? page.primary : page.tint(page.onSurface, 0.8)
        }
        Rectangle { visible: navItem.selected; anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; width: 4; height: 4; radius: 2; color: page.primary }
        TapHandler { onTapped: navItem.tapped() }
    }
}
