import QtQuick
import Tessik

// The toolbar of a diagram block's edit and split states: templates, theme,
// render width, the Mermaid documentation, render, and the mode switch.
Rectangle {
    id: bar
    required property var controller
    property color ink: "black"
    property color paper: "white"
    readonly property var tx: controller.texts
    readonly property color muted: Qt.rgba(ink.r, ink.g, ink.b, 0.5)
    signal templatesRequested(point anchor)
    signal themesRequested(point anchor)
    signal widthsRequested(point anchor)
    signal accentRequested()
    height: 32
    color: Qt.rgba(paper.r, paper.g, paper.b, 0.3)
    clip: true

    function below(item) { return item.mapToGlobal(0, item.height + 4) }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        contentWidth: row.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        Row {
            id: row
            height: parent.height
            spacing: 2
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "schema"; size: 14; color: bar.muted }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "Mermaid"; font.pixelSize: 11; font.weight: Font.Medium; color: bar.muted }
            Item { width: 10; height: 1 }
            DiagramToolButton {
                id: templateButton
                objectName: "diagramTemplateButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "dashboard"
                tooltip: bar.tx.template
                ink: bar.ink
                onTapped: bar.templatesRequested(bar.below(templateButton))
            }
            Rectangle {
                id: themeChip
                objectName: "diagramThemeChip"
                anchors.verticalCenter: parent.verticalCenter
                width: chipRow.implicitWidth + 12
                height: 22
                radius: 4
                color: "transparent"
                border.color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.08)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 3
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: bar.controller.themeIcon; size: 13; color: bar.muted }
                    Text {
                        objectName: "diagramThemeLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.controller.themeLabel
                        font.pixelSize: 11; font.weight: Font.Medium; color: bar.muted
                    }
                    Rectangle {
                        visible: bar.controller.themeId === "custom" && bar.controller.accentColor !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10; height: 10; radius: 5
                        color: bar.controller.accentColor !== "" ? bar.controller.accentColor : "#2196F3"
                    }
                    MaterialIcon {
                        visible: bar.controller.themeId === "custom" && bar.controller.accentColor !== ""
                        objectName: "diagramAccentPencil"
                        anchors.verticalCenter: parent.verticalCenter
                        name: "edit"; size: 12; color: bar.muted
                        TapHandler { onTapped: bar.accentRequested() }
                    }
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow_drop_down"; size: 14; color: bar.muted }
                }
                HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: bar.themesRequested(bar.below(themeChip)) }
                ToolTipText { text: bar.tx.theme; shown: chipHover.hovered }
            }
            Rectangle {
                id: widthChip
                objectName: "diagramWidthChip"
                anchors.verticalCenter: parent.verticalCenter
                width: widthRow.implicitWidth + 12
                height: 22
                radius: 4
                color: "transparent"
                border.color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.08)
                Row {
                    id: widthRow
                    anchors.centerIn: parent
                    spacing: 3
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "aspect_ratio"; size: 13; color: bar.muted }
                    Text {
                        objectName: "diagramWidthLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.controller.renderWidthLabel
                        font.pixelSize: 11; font.weight: Font.Medium; color: bar.muted
                    }
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow_drop_down"; size: 14; color: bar.muted }
                }
                HoverHandler { id: widthHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: bar.widthsRequested(bar.below(widthChip)) }
                ToolTipText { text: bar.tx.renderWidth; shown: widthHover.hovered }
            }
            DiagramToolButton {
                objectName: "diagramDocsButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "help_outline"
                tooltip: bar.tx.docs
                ink: bar.ink
                onTapped: bar.controller.openDocs()
            }
            Item { width: 4; height: 1 }
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 1; height: 16; color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.12) }
            Item { width: 4; height: 1 }
            Item {
                objectName: "diagramRenderButton"
                anchors.verticalCenter: parent.verticalCenter
                width: bar.controller.isRendering ? 20 : (bar.controller.codeModified ? renderPill.width : 24)
                height: 24
                BusyRing {
                    objectName: "diagramBusy"
                    visible: bar.controller.isRendering
                    anchors.centerIn: parent
                    size: 16
                    color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.4)
                }
                DiagramToolButton {
                    visible: !bar.controller.isRendering && !bar.controller.codeModified
                    icon: "play_arrow"
                    tooltip: bar.tx.renderTip
                    ink: bar.ink
                    onTapped: bar.controller.manualRender()
                }
                Rectangle {
                    id: renderPill
                    objectName: "diagramRenderPill"
                    visible: !bar.controller.isRendering && bar.controller.codeModified
                    anchors.verticalCenter: parent.verticalCenter
                    width: pillRow.implicitWidth + 16
                    height: pillRow.implicitHeight + 6
                    radius: 4
                    color: "#1976D2"
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 4
                        MaterialIcon { name: "play_arrow"; size: 14; color: "white" }
                        Text { text: bar.tx.render; font.pixelSize: 11; font.weight: Font.DemiBold; color: "white" }
                    }
                    HoverHandler { id: pillHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: bar.controller.manualRender() }
                    ToolTipText { text: bar.tx.renderTip; shown: pillHover.hovered }
                }
            }
            Item { width: 4; height: 1 }
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 1; height: 16; color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.12) }
            Item { width: 4; height: 1 }
            DiagramToolButton {
                objectName: "diagramModeButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: bar.controller.viewState === "split" ? "code" : "vertical_split"
                tooltip: bar.controller.viewState === "split" ? bar.tx.edit : bar.tx.split
                ink: bar.ink
                onTapped: bar.controller.switchState(bar.controller.viewState === "split" ? "edit" : "split")
            }
        }
    }
}
