import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The toolbox's Insert template tab: a search, the template folder, the
// full templates with their category chips and the snippets, each a card
// that a click hands to the pane.
Item {
    id: tab
    objectName: "templatesTab"
    property TemplatesTabState state: null
    property string fontFamily: Qt.application.font.family
    readonly property color ink: state ? state.textColor : "#DE000000"
    readonly property color accent: state ? state.accent : "#3F51B5"
    function t(en, zh) { return state ? state.bilingualText(en, zh) : en }
    function fade(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }

    Component.onCompleted: if (state) state.load()

    Column {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        padding: 12
        spacing: 8

        Rectangle {
            width: header.width - 24
            height: 36
            radius: 8
            color: tab.fade(tab.ink, 0.05)
            border.width: search.activeFocus ? 1 : 0
            border.color: tab.accent
            MaterialIcon {
                id: searchIcon
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                name: "search"; size: 18; color: tab.fade(tab.ink, 0.6)
            }
            TextInput {
                id: search
                objectName: "templatesSearch"
                anchors.left: searchIcon.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 13
                font.family: tab.fontFamily
                color: tab.ink
                clip: true
                selectByMouse: true
                text: tab.state ? tab.state.search : ""
                onTextEdited: if (tab.state) tab.state.search = text
                Text {
                    visible: search.text.length === 0
                    text: tab.t("Search template name/tags...", "搜索模板名称/标签…")
                    font: search.font
                    color: tab.fade(tab.ink, 0.45)
                }
            }
        }

        Row {
            width: header.width - 24
            height: 32
            spacing: 4
            component IconButton: Item {
                id: button
                property string icon: ""
                property string tip: ""
                signal tapped()
                width: 32; height: 32
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: hover.hovered ? tab.fade(tab.ink, 0.08) : "transparent"
                }
                MaterialIcon { anchors.centerIn: parent; name: button.icon; size: 18; color: tab.fade(tab.ink, 0.75) }
                HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: button.tapped() }
                ToolTipText { text: button.tip; shown: hover.hovered }
            }
            IconButton {
                objectName: "templatesFolder"
                icon: "folder_open"
                tip: tab.t("Select Template Directory", "选择模板目录")
                onTapped: if (tab.state) tab.state.pickFolder()
            }
            IconButton {
                objectName: "templatesRefresh"
                icon: "refresh"
                tip: tab.t("Refresh", "刷新")
                onTapped: if (tab.state) tab.state.load()
            }
            Text {
                objectName: "templatesFolderPath"
                width: parent.width - 72
                height: 32
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignRight
                text: tab.state ? tab.state.folderText : ""
                elide: Text.ElideMiddle
                font.pixelSize: 11
                font.family: tab.fontFamily
                color: tab.fade(tab.ink, 0.5)
            }
        }

        Item {
            visible: tab.state !== null && tab.state.aiLineShown
            width: header.width - 24
            height: visible ? 28 : 0
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                MaterialIcon { name: "auto_awesome"; size: 16; color: tab.accent; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    width: header.width - 24 - 44
                    anchors.verticalCenter: parent.verticalCenter
                    text: tab.t("Need AI-powered templates? Open AI Assistant for 25 smart templates",
                                "需要 AI 智能模板？打开 AI 助手使用 25 种专业模板")
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    font.family: tab.fontFamily
                    color: tab.accent
                }
                MaterialIcon { name: "chevron_right"; size: 16; color: tab.accent; anchors.verticalCenter: parent.verticalCenter }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: tab.state.openAiAssistant() }
        }
    }

    Row {
        id: pageBar
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 40
        Repeater {
            model: [tab.t("Full Templates", "全文模板"), tab.t("Snippets", "片段模板")]
            delegate: Item {
                objectName: index === 0 ? "templatesPageFull" : "templatesPageSnippets"
                readonly property bool selected: tab.state !== null && tab.state.page === index
                width: pageBar.width / 2
                height: pageBar.height
                Text {
                    anchors.centerIn: parent
                    text: modelData
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    font.family: tab.fontFamily
                    color: parent.selected ? tab.accent : tab.fade(tab.ink, 0.5)
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    visible: parent.selected
                    color: tab.accent
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: if (tab.state) tab.state.page = index }
            }
        }
    }

    Item {
        id: chips
        anchors.top: pageBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: tab.state !== null && tab.state.page === 0
        height: visible ? 36 : 0
        ListView {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            orientation: ListView.Horizontal
            spacing: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: tab.state ? tab.state.categories : []
            delegate: Rectangle {
                objectName: "templatesCategory_" + modelData.key
                readonly property bool selected: tab.state !== null && tab.state.category === modelData.key
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                height: 26
                width: chipLabel.implicitWidth + 20
                radius: 13
                color: selected ? tab.fade(tab.accent, 0.14) : tab.fade(tab.ink, 0.05)
                border.width: selected ? 1 : 0
                border.color: tab.accent
                Text {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: modelData.label
                    font.pixelSize: 12
                    font.weight: parent.selected ? Font.DemiBold : Font.Normal
                    font.family: tab.fontFamily
                    color: parent.selected ? tab.accent : tab.fade(tab.ink, 0.6)
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: tab.state.category = modelData.key }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: tab.fade(tab.ink, 0.08) }
    }

    SwipeView {
        id: pages
        anchors.top: chips.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: tab.state ? tab.state.page : 0
        onCurrentIndexChanged: if (tab.state && tab.state.page !== currentIndex) tab.state.page = currentIndex
        Repeater {
            model: 2
            delegate: Item {
                id: page
                readonly property int pageIndex: index
                readonly property var cards: tab.state ? (index === 0 ? tab.state.fullCards : tab.state.snippetCards) : []
                BusyRing {
                    anchors.centerIn: parent
                    visible: tab.state !== null && tab.state.loading
                    size: 24
                    color: tab.accent
                }
                Column {
                    objectName: page.pageIndex === 0 ? "templatesEmptyFull" : "templatesEmptySnippets"
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 10
                    visible: tab.state !== null && !tab.state.loading && page.cards.length === 0
                    MaterialIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "grid_view"; size: 48; color: tab.fade(tab.ink, 0.2)
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: tab.t("No templates found\nClick folder icon to set template directory",
                                    "没有找到模板\n请点击文件夹图标设置模板目录")
                        font.pixelSize: 13
                        font.family: tab.fontFamily
                        color: tab.fade(tab.ink, 0.55)
                    }
                }
                ListView {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    visible: tab.state !== null && !tab.state.loading && page.cards.length > 0
                    clip: true
                    spacing: 8
                    bottomMargin: 12
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.cards
                    delegate: TemplateCard {
                        objectName: (page.pageIndex === 0 ? "templateCardFull_" : "templateCardSnippet_") + index
                        width: ListView.view ? ListView.view.width : 0
                        entry: modelData
                        ink: tab.ink
                        accentOnHover: tab.accent
                        fontFamily: tab.fontFamily
                        onTapped: tab.state.insert(page.pageIndex, index)
                    }
                }
            }
        }
    }
}
