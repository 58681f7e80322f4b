import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The symbol and formula strip: tabs and search, the tab's category chips
// (with Date and Time on the Unicode tab) and a low grid of symbol chips.
// Any host places it; `panel` holds its state.
Item {
    id: root
    required property SymbolFormulaPanelState panel
    property color ink: "#A6000000"
    property color canvas: "white"
    readonly property var t: panel.texts
    function inkAt(a) { return Qt.rgba(ink.r, ink.g, ink.b, a * ink.a) }
    objectName: "symbolFormulaPanel"
    implicitWidth: 480
    implicitHeight: content.implicitHeight

    Column {
        id: content
        width: parent.width
        spacing: 4

        // Tabs, search and close.
        Row {
            width: parent.width
            height: 30
            spacing: 8
            Row {
                id: tabs
                height: 30
                spacing: 12
                Repeater {
                    model: [root.t.tabLatex, root.t.tabUnicode, root.t.tabFavorites]
                    delegate: Item {
                        required property string modelData
                        required property int index
                        objectName: "symbolTab" + index
                        readonly property bool current: root.panel.currentTab === index
                        width: tabLabel.implicitWidth + 4
                        height: 30
                        Label {
                            id: tabLabel
                            anchors.centerIn: parent
                            text: parent.modelData
                            font.pixelSize: 12
                            font.weight: parent.current ? Font.DemiBold : Font.Normal
                            color: parent.current ? root.ink : root.inkAt(0.5)
                        }
                        Rectangle {
                            visible: parent.current
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 2
                            x: tabLabel.x
                            width: tabLabel.width
                            height: 2
                            radius: 1
                            color: root.ink
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                root.panel.currentTab = parent.index
                                search.text = ""
                            }
                        }
                    }
                }
            }
            TextField {
                id: search
                objectName: "symbolPanelSearch"
                width: Math.max(80, Math.min(150, parent.width - tabs.width - closeButton.width - 24))
                height: 28
                leftPadding: 24
                topPadding: 2
                bottomPadding: 2
                font.pixelSize: 12
                color: root.ink
                placeholderText: root.t.searchHint
                placeholderTextColor: root.inkAt(0.35)
                background: Rectangle {
                    radius: 6
                    color: root.canvas
                    border.color: search.activeFocus ? root.inkAt(0.4) : root.inkAt(0.15)
                    MaterialIcon {
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 14
                        color: root.inkAt(0.5)
                    }
                }
                onTextChanged: root.panel.query = text
            }
            Item {
                width: Math.max(0, parent.width - tabs.width - search.width - closeButton.width - 24)
                height: 1
            }
            ToolButton {
                id: closeButton
                objectName: "symbolPanelClose"
                visible: root.panel.closable
                width: visible ? 28 : 0
                height: 28
                padding: 0
                contentItem: MaterialIcon { name: "close"; size: 16; color: root.inkAt(0.7) }
                background: Rectangle { radius: 14; color: parent.hovered ? root.inkAt(0.06) : "transparent" }
                ToolTip.visible: hovered
                ToolTip.text: root.t.close
                onClicked: root.panel.close()
            }
        }

        // The tab's category chips, and on the Unicode tab the date and time.
        ListView {
            id: chipStrip
            objectName: "symbolPanelChips"
            visible: root.panel.currentTab !== 2
            width: parent.width
            height: visible ? 26 : 0
            orientation: ListView.Horizontal
            spacing: root.panel.currentTab === 0 ? 4 : 3
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.panel.categoryChips
            delegate: Rectangle {
                required property var modelData
                objectName: "symbolPanelCategory_" + modelData.id
                height: 24
                y: 1
                width: chipText.implicitWidth + 16
                radius: 8
                color: modelData.on ? root.inkAt(0.12) : "transparent"
                border.color: root.inkAt(modelData.on ? 0.3 : 0.12)
                Label {
                    id: chipText
                    anchors.centerIn: parent
                    text: parent.modelData.name
                    font.pixelSize: 11
                    color: parent.modelData.on ? root.ink : root.inkAt(0.7)
                }
                MouseArea { anchors.fill: parent; onClicked: root.panel.toggleCategory(parent.modelData.id) }
            }
            footer: Row {
                visible: root.panel.currentTab === 1
                height: 26
                leftPadding: 6
                spacing: 4
                Repeater {
                    model: [
                        { key: "date", label: root.t.date, tip: root.t.dateTooltip, icon: "calendar_today" },
                        { key: "time", label: root.t.time, tip: root.t.timeTooltip, icon: "schedule" }
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "symbolPanel_" + modelData.key
                        y: 1
                        height: 24
                        width: dtRow.implicitWidth + 12
                        radius: 4
                        color: root.inkAt(0.08)
                        Row {
                            id: dtRow
                            anchors.centerIn: parent
                            spacing: 3
                            MaterialIcon { name: parent.parent.modelData.icon; size: 12; color: root.inkAt(0.6); anchors.verticalCenter: parent.verticalCenter }
                            Label { text: parent.parent.modelData.label; font.pixelSize: 11; color: root.ink; anchors.verticalCenter: parent.verticalCenter }
                        }
                        HoverHandler { id: dtHover }
                        ToolTip.visible: dtHover.hovered
                        ToolTip.delay: 600
                        ToolTip.text: modelData.tip
                        MouseArea {
                            anchors.fill: parent
                            onClicked: parent.modelData.key === "date" ? root.panel.insertDate() : root.panel.insertTime()
                        }
                    }
                }
            }
            WheelHandler {
                onWheel: (event) => {
                    const extent = Math.max(0, chipStrip.contentWidth - chipStrip.width)
                    chipStrip.contentX = Math.max(0, Math.min(extent, chipStrip.contentX - event.angleDelta.y))
                }
            }
        }

        // The symbol grid.
        Flickable {
            objectName: "symbolPanelGrid"
            width: parent.width
            height: 64
            contentWidth: width
            contentHeight: grid.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Flow {
                id: grid
                width: parent.width
                spacing: 2
                Repeater {
                    model: root.panel.rows
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "symbolChip_" + modelData.id
                        width: Math.max(36, glyph.implicitWidth + 10)
                        height: 30
                        radius: 4
                        color: chipHover.hovered ? root.inkAt(0.08) : "transparent"
                        HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
                        Label {
                            id: glyph
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, 140)
                            text: parent.modelData.glyph
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: parent.modelData.isTemplate ? 13 : 18
                            color: root.ink
                        }
                        // A favourite's star.
                        MaterialIcon {
                            objectName: "favoriteStar"
                            visible: parent.modelData.favorite
                            x: parent.width - 6
                            y: -2
                            name: "star"
                            size: 8
                            color: "#FFB300"
                        }
                        ToolTip.visible: chipHover.hovered
                        ToolTip.delay: 600
                        ToolTip.text: modelData.tooltip
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            pressAndHoldInterval: 500
                            property bool held: false
                            onPressed: held = false
                            onPressAndHold: {
                                held = true
                                root.panel.toggleFavorite(parent.modelData.id)
                            }
                            onClicked: (mouse) => {
                                if (held) return
                                if (mouse.button === Qt.RightButton) root.panel.toggleFavorite(parent.modelData.id)
                                else root.panel.tapSymbol(parent.modelData.id)
                            }
                        }
                    }
                }
            }
            Label {
                objectName: "symbolPanelEmpty"
                anchors.centerIn: parent
                visible: root.panel.rows.length === 0
                text: root.panel.emptyText
                font.italic: true
                font.pixelSize: 12
                color: root.inkAt(0.35)
            }
        }
    }
}
