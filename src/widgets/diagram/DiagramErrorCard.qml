import QtQuick
import Tessik

// A render's errors: the red strip with the first error, or, when no
// renderer could start, the amber guidance with a Retry chip.
Item {
    id: card
    objectName: "diagramErrorCard"
    required property var controller
    readonly property var tx: controller.texts
    readonly property color red: "#DC2626"
    readonly property color amber: "#D97706"
    height: controller.errorKind === "guidance" ? guidance.height : strip.height

    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    Rectangle {
        id: strip
        objectName: "diagramErrorStrip"
        visible: card.controller.errorKind === "simple"
        width: parent.width
        height: stripRow.implicitHeight + 8
        radius: 4
        color: card.at(card.red, 0.08)
        border.color: card.at(card.red, 0.25)
        Row {
            id: stripRow
            x: 8; y: 4
            width: parent.width - 16
            spacing: 6
            MaterialIcon { name: "error_outline"; size: 14; color: card.at(card.red, 0.8) }
            Text {
                objectName: "diagramErrorText"
                width: parent.width - 20 - (card.controller.errorExpandable ? 22 : 0)
                text: card.controller.errorMessage
                font.pixelSize: 11
                color: card.at(card.red, 0.9)
                wrapMode: Text.Wrap
                maximumLineCount: card.controller.errorExpanded ? 1000 : 4
                elide: Text.ElideRight
            }
            MaterialIcon {
                visible: card.controller.errorExpandable
                name: card.controller.errorExpanded ? "expand_less" : "expand_more"
                size: 16
                color: card.at(card.red, 0.6)
            }
        }
        TapHandler { enabled: card.controller.errorExpandable; onTapped: card.controller.toggleErrorExpanded() }
    }
    Rectangle {
        id: guidance
        objectName: "diagramGuidanceCard"
        visible: card.controller.errorKind === "guidance"
        width: parent.width
        height: guidanceColumn.implicitHeight + 20
        radius: 6
        color: card.at(card.amber, 0.06)
        border.color: card.at(card.amber, 0.2)
        Column {
            id: guidanceColumn
            x: 10; y: 10
            width: parent.width - 20
            spacing: 8
            Item {
                width: parent.width
                height: Math.max(titleRow.implicitHeight, retry.height)
                Row {
                    id: titleRow
                    spacing: 6
                    anchors.verticalCenter: parent.verticalCenter
                    MaterialIcon { name: "warning_amber"; size: 15; color: card.at(card.amber, 0.85) }
                    Text { text: card.tx.noRenderer; font.pixelSize: 12; font.weight: Font.DemiBold; color: card.at(card.amber, 0.9) }
                }
                Rectangle {
                    id: retry
                    objectName: "diagramRetry"
                    anchors.right: parent.right
                    width: retryRow.implicitWidth + 16
                    height: retryRow.implicitHeight + 6
                    radius: 4
                    color: "transparent"
                    border.color: card.at(card.amber, 0.3)
                    Row {
                        id: retryRow
                        anchors.centerIn: parent
                        spacing: 4
                        MaterialIcon { name: "refresh"; size: 13; color: card.at(card.amber, 0.8) }
                        Text { text: card.tx.retry; font.pixelSize: 11; font.weight: Font.Medium; color: card.at(card.amber, 0.85) }
                    }
                    TapHandler { onTapped: card.controller.retry() }
                }
            }
            Text {
                visible: card.controller.guidanceNamesBuiltIn
                width: parent.width
                text: card.tx.builtInFailed
                font.pixelSize: 11
                color: card.at(card.amber, 0.75)
                wrapMode: Text.Wrap
                lineHeight: 1.4
            }
            Text { width: parent.width; text: card.tx.installCli; font.pixelSize: 11; color: card.at(card.amber, 0.65); wrapMode: Text.Wrap }
            Rectangle {
                width: parent.width
                height: cli.implicitHeight + 8
                radius: 3
                color: card.at(card.amber, 0.06)
                TextEdit {
                    id: cli
                    x: 6; y: 4
                    readOnly: true
                    selectByMouse: true
                    text: "npm install -g @mermaid-js/mermaid-cli"
                    font.family: card.controller.monoFamily
                    font.pixelSize: 11
                    color: card.at(card.amber, 0.8)
                }
            }
            Rectangle {
                visible: card.controller.guidanceShowsDetails
                width: parent.width
                height: Math.min(details.implicitHeight + 12, 160)
                radius: 3
                clip: true
                color: card.at(card.amber, 0.04)
                border.color: card.at(card.amber, 0.12)
                TextEdit {
                    id: details
                    x: 6; y: 6
                    width: parent.width - 12
                    readOnly: true
                    selectByMouse: true
                    text: card.controller.errorDetails
                    font.family: card.controller.monoFamily
                    font.pixelSize: 9
                    color: card.at(card.amber, 0.7)
                    wrapMode: TextEdit.Wrap
                }
            }
        }
    }
}
