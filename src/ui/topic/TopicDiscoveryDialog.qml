import QtQuick
import QtQuick.Controls.Basic
import Tessik

// "Discover Topics": a run's spinner, its error with Retry, its clusters as
// cards (count, name, reason, confidence, apply, the notes), or the empty
// state with the run's diagnostics.
DialogFrame {
    id: view
    required property TopicDiscoveryDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "topicDiscoveryDialog"
    controller: dialog
    maxContentWidth: 508 - 2 * contentPadding
    radius: 16
    contentPadding: 20
    titleGap: 12
    actionsGap: 12

    title: Item {
        width: view.contentWidth
        height: 32
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "explore"; size: 22; color: view.theme.primary }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: view.t("Discover Topics", "发现主题")
                color: view.theme.onSurface
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }
        Item {
            objectName: "discoveryRediscover"
            visible: view.dialog.rediscoverShown
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32; height: 32
            MaterialIcon { anchors.centerIn: parent; name: "refresh"; size: 20; color: view.theme.alpha(view.theme.onSurface, 0.7) }
            HoverHandler { id: rediscoverHover }
            TapHandler { onTapped: view.dialog.runDiscovery() }
            ToolTip.visible: rediscoverHover.hovered
            ToolTip.delay: 300
            ToolTip.text: view.t("Re-discover", "重新发现")
        }
    }

    Item {
        objectName: "discoveryBody"
        width: parent.width
        height: 420

        // Running.
        Column {
            objectName: "discoveryLoading"
            visible: view.dialog.loading
            anchors.centerIn: parent
            spacing: 12
            BusyRing { anchors.horizontalCenter: parent.horizontalCenter; size: 32; lineWidth: 3; color: view.theme.primary }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: view.t("Analyzing notes...", "正在分析笔记...")
                color: view.theme.alpha(view.theme.onSurface, 0.7)
            }
        }
        // Failed.
        Column {
            objectName: "discoveryError"
            visible: !view.dialog.loading && view.dialog.errorText.length > 0
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 12
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 40; color: view.theme.error }
            Label {
                objectName: "discoveryErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.dialog.errorText
                color: view.theme.error
            }
            DialogButton {
                objectName: "discoveryRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                theme: view.theme
                kind: "tonal"
                text: view.t("Retry", "重试")
                onClicked: view.dialog.runDiscovery()
            }
        }
        // Nothing found.
        Column {
            objectName: "discoveryEmpty"
            visible: !view.dialog.loading && view.dialog.errorText.length === 0 && view.dialog.cards.length === 0
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 12
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "search_off"; size: 40; color: view.theme.alpha(view.theme.onSurface, 0.4) }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.t("No clusters found.\nNotes may be too diverse, or need more notes (3+).",
                             "未发现聚类。\n笔记内容可能差异太大，或需要更多笔记（3+）。")
                color: view.theme.alpha(view.theme.onSurface, 0.7)
            }
            Rectangle {
                objectName: "discoveryDiagnostics"
                visible: view.dialog.diagnostics.length > 0
                width: parent.width
                height: diagText.implicitHeight + 20
                radius: 8
                color: view.theme.alpha(view.theme.onSurface, 0.05)
                Label {
                    id: diagText
                    x: 10; y: 10
                    width: parent.width - 20
                    wrapMode: Text.Wrap
                    text: view.dialog.diagnostics
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: view.theme.alpha(view.theme.onSurface, 0.75)
                }
            }
            DialogButton {
                objectName: "discoveryRetryEmpty"
                anchors.horizontalCenter: parent.horizontalCenter
                theme: view.theme
                kind: "tonal"
                text: view.t("Retry", "重试")
                onClicked: view.dialog.runDiscovery()
            }
        }
        // Listed.
        ListView {
            id: cardList
            objectName: "discoveryClusters"
            anchors.fill: parent
            visible: !view.dialog.loading && view.dialog.errorText.length === 0 && view.dialog.cards.length > 0
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: view.dialog.cards
            ScrollBar.vertical: ScrollBar { policy: cardList.contentHeight > cardList.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            delegate: Rectangle {
                id: card
                required property var modelData
                objectName: "discoveryCluster_" + modelData.index
                width: cardList.width - 8
                height: cardColumn.implicitHeight + 16
                radius: 10
                color: modelData.applied ? view.theme.alpha(view.theme.primaryContainer, 0.45) : view.theme.alpha(view.theme.onSurface, 0.04)
                border.width: 1
                border.color: modelData.applied ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.1)
                Column {
                    id: cardColumn
                    x: 10; y: 8
                    width: parent.width - 20
                    spacing: 8
                    Item {
                        objectName: "discoveryClusterHeader_" + card.modelData.index
                        width: parent.width
                        height: 40
                        TapHandler { onTapped: view.dialog.toggleExpanded(card.modelData.index) }
                        Rectangle {
                            id: countDisc
                            anchors.verticalCenter: parent.verticalCenter
                            width: 30; height: 30; radius: 15
                            color: view.theme.alpha(view.theme.primary, 0.14)
                            Label { anchors.centerIn: parent; text: card.modelData.count; font.pixelSize: 12; font.weight: Font.DemiBold; color: view.theme.primary }
                        }
                        Column {
                            anchors.left: countDisc.right
                            anchors.leftMargin: 10
                            anchors.right: trailing.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            Label {
                                objectName: "discoveryClusterName_" + card.modelData.index
                                width: parent.width
                                elide: Text.ElideRight
                                text: card.modelData.name
                                font.weight: Font.DemiBold
                                color: card.modelData.applied ? view.theme.primary : view.theme.onSurface
                            }
                            Label {
                                visible: card.modelData.reason.length > 0
                                width: parent.width
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: card.modelData.reason
                                font.pixelSize: 12
                                color: view.theme.alpha(view.theme.onSurface, 0.6)
                            }
                        }
                        Row {
                            id: trailing
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.modelData.confidence
                                font.pixelSize: 12
                                color: view.theme.alpha(view.theme.onSurface, 0.6)
                            }
                            Item {
                                objectName: "discoveryApply_" + card.modelData.index
                                visible: !card.modelData.applied
                                width: 30; height: 30
                                anchors.verticalCenter: parent.verticalCenter
                                MaterialIcon { anchors.centerIn: parent; name: "add_circle_outline"; size: 22; color: view.theme.primary }
                                HoverHandler { id: applyHover }
                                TapHandler { onTapped: view.dialog.applyTag(card.modelData.index) }
                                ToolTip.visible: applyHover.hovered
                                ToolTip.delay: 300
                                ToolTip.text: view.t("Create tag & assign to notes", "创建标签并分配给笔记")
                            }
                            MaterialIcon {
                                objectName: "discoveryApplied_" + card.modelData.index
                                visible: card.modelData.applied
                                anchors.verticalCenter: parent.verticalCenter
                                name: "check_circle"; size: 22; color: view.theme.primary
                            }
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: card.modelData.expanded ? "expand_less" : "expand_more"
                                size: 22
                                color: view.theme.alpha(view.theme.onSurface, 0.6)
                            }
                        }
                    }
                    Rectangle {
                        visible: card.modelData.expanded
                        width: parent.width; height: 1
                        color: view.theme.alpha(view.theme.onSurface, 0.1)
                    }
                    Column {
                        objectName: "discoveryClusterNotes_" + card.modelData.index
                        visible: card.modelData.expanded
                        width: parent.width
                        spacing: 4
                        Label {
                            text: view.t("Notes in this cluster:", "本组笔记：")
                            font.pixelSize: 12
                            color: view.theme.alpha(view.theme.onSurface, 0.6)
                        }
                        Repeater {
                            model: card.modelData.expanded ? card.modelData.notes : []
                            delegate: Row {
                                required property var modelData
                                required property int index
                                objectName: "discoveryClusterNote_" + card.modelData.index + "_" + index
                                width: parent.width
                                spacing: 6
                                MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "description"; size: 16; color: view.theme.alpha(view.theme.onSurface, 0.5) }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 22
                                    elide: Text.ElideRight
                                    text: parent.modelData
                                    font.pixelSize: 13
                                    color: view.theme.onSurface
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent ? parent.right : undefined
        spacing: 12
        Label {
            objectName: "discoveryAppliedText"
            visible: view.dialog.appliedText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: view.dialog.appliedText
            color: view.theme.primary
        }
        DialogButton {
            objectName: "discoveryClose"
            theme: view.theme
            kind: "text"
            text: view.t("Close", "关闭")
            onClicked: view.dialog.close()
        }
    }
}
