import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The tree view: the tags under their effective parents, the review of
// inferred parents, drags between rows and onto the root bar.
Item {
    id: pane
    objectName: "tagTreeView"
    property TagCenterPage page
    readonly property DialogTheme theme: page.theme
    function t(en, zh) { return page.chinese ? zh : en }
    // The review mode's colour (the theme has no tertiary container).
    readonly property color reviewTint: theme.secondaryContainer
    // Fills every row draws, worked out once for the view.
    readonly property color hoverFill: theme.alpha(theme.onSurface, 0.08)
    readonly property color countFill: theme.alpha(theme.onSurface, 0.06)
    TagTreeViewState { id: tree; objectName: "tagTreeState"; page: pane.page }

    Column {
        visible: tree.layout === "empty"
        anchors.centerIn: parent
        spacing: 16
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "account_tree"; size: 64; color: pane.theme.alpha(pane.theme.outline, 0.5) }
        Text {
            objectName: "tagTreeEmpty"
            anchors.horizontalCenter: parent.horizontalCenter
            text: pane.t("No tags yet", "暂无标签")
            font.pixelSize: 16; color: pane.theme.outline
        }
    }
    Column {
        visible: tree.layout === "search" && list.count === 0
        anchors.centerIn: parent
        Text { text: pane.page.emptyText; font.pixelSize: 16; color: pane.theme.outline }
    }

    ListView {
        id: list
        objectName: "tagTreeRows"
        visible: tree.layout !== "empty"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        model: tree.rowModel
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        // Rows past the view are made after the first frame, not before it.
        cacheBuffer: 0
        ScrollBar.vertical: ScrollBar {}
        delegate: Loader {
            id: slot
            required property var row
            width: list.width
            sourceComponent: row.kind === "tag" ? tagRow
                           : row.kind === "banner" ? banner
                           : row.kind === "reviewHeader" ? reviewHeader
                           : row.kind === "rootZone" ? rootZone : createRow
        }
    }

    Connections {
        target: pane.Window.window
        enabled: list.cacheBuffer === 0
        function onFrameSwapped() { Qt.callLater(() => { list.cacheBuffer = 200 }) }
    }

    Component {
        id: banner
        Rectangle {
            objectName: "tagTreeReviewBanner"
            height: 44
            radius: 8
            color: pane.theme.alpha(pane.theme.primaryContainer, 0.4)
            border.color: pane.theme.alpha(pane.theme.primary, 0.3)
            Row {
                x: 12; spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "auto_awesome"; size: 18; color: pane.theme.primary }
                Text {
                    objectName: "tagTreeReviewCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: tree.reviewCountText
                    font.pixelSize: 13; color: pane.theme.onSurface
                }
            }
            DialogButton {
                objectName: "tagTreeReviewButton"
                anchors.right: parent.right; anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                theme: pane.theme; kind: "text"
                text: pane.t("Review", "进入审阅")
                onClicked: tree.setReviewMode(true)
            }
        }
    }
    Component {
        id: reviewHeader
        Rectangle {
            objectName: "tagTreeReviewHeader"
            height: 44
            radius: 8
            color: pane.theme.alpha(pane.reviewTint, 0.5)
            Row {
                x: 12; spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "rate_review"; size: 18; color: pane.theme.onSecondaryContainer }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tree.reviewCountText
                    font.pixelSize: 13; color: pane.theme.onSurface
                }
            }
            DialogButton {
                objectName: "tagTreeExitReview"
                anchors.right: parent.right; anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                theme: pane.theme; kind: "text"
                text: pane.t("Exit Review", "退出审阅")
                onClicked: tree.setReviewMode(false)
            }
        }
    }
    Component {
        id: rootZone
        TagRootDropZone {
            theme: pane.theme
            chinese: pane.page.chinese
            onDropped: (dragged) => tree.dropToRoot(dragged)
        }
    }
    Component {
        id: createRow
        Item {
            objectName: "tagTreeCreateRow"
            height: 40
            Row {
                x: 8; spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "add"; size: 18; color: pane.theme.primary }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: pane.t("Add Top-level Tag", "添加顶级标签")
                    font.pixelSize: 13; font.weight: Font.Medium
                    color: pane.theme.primary
                }
            }
            TapHandler { onTapped: tree.createTag() }
        }
    }
    Component {
        id: tagRow
        TagDragWrapper {
            id: wrap
            readonly property var r: parent ? parent.row : ({})
            objectName: "tagTreeRow_" + r.tagId
            tagId: r.tagId
            tagName: r.name
            tagStyle: r.style
            tint: r.tint
            dark: pane.theme.dark
            dragLayer: pane
            height: 36
            acceptor: tree
            onDropped: (dragged, append) => tree.drop(dragged, wrap.r.tagId, append)
            onTapped: tree.selectTag(wrap.r.tagId)
            // Hosted by the pane: a refresh may build the rows again while the menu is open.
            onSecondaryClicked: (p) => tree.showContextMenu(wrap.r.tagId, pane, p)
            // The selection, expander, child count and style button, drawn as one.
            TagTreeRowItem {
                id: fixedParts
                width: wrap.width
                height: 36
                row: wrap.r
                theme: pane.theme
                chinese: pane.page.chinese
                onExpandTapped: tree.toggleExpanded(wrap.r.tagId)
                onStyleTapped: pane.page.showStyleEditor(wrap.r.tagId)
            }
            Row {
                // After the expander's place, which a leaf keeps empty.
                x: 24 * wrap.r.depth + 32
                height: 36
                spacing: 4
                // The parts a row seldom shows are made only when it does.
                Loader {
                    active: wrap.r.relation !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: Rectangle {
                        objectName: "tagTreeRelation_" + wrap.r.tagId
                        width: 8; height: 8; radius: 4
                        color: wrap.r.relation === "manual" ? pane.theme.primary : "transparent"
                        border.width: 1.5
                        border.color: wrap.r.relation === "manual" ? pane.theme.primary : pane.theme.outline
                        HoverHandler { id: dotHover }
                        LazyToolTip {
                            hovered: dotHover.hovered
                            text: wrap.r.relation === "manual" ? pane.t("Manually set relationship", "手动设置的关系")
                                                               : pane.t("Inferred from co-occurrence statistics", "系统根据共现统计推断")
                        }
                    }
                }
                // The row's own press lifts the tag and its tap selects it.
                TagChipItem {
                    anchors.verticalCenter: parent.verticalCenter
                    label: wrap.r.name
                    tagStyle: wrap.r.style
                    dark: pane.theme.dark
                    dense: true
                }
                // The membership and evidence badges, both seldom shown, share one loader.
                Loader {
                    active: wrap.r.membershipBadge !== undefined || wrap.r.evidence !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: Row {
                        spacing: 4
                        Rectangle {
                            objectName: "tagTreeMembership_" + wrap.r.tagId
                            visible: wrap.r.membershipBadge !== undefined
                            anchors.verticalCenter: parent.verticalCenter
                            height: 20; radius: 10
                            width: badgeText.implicitWidth + 12
                            color: pane.theme.alpha(pane.theme.primary, 0.12)
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: wrap.r.membershipBadge || ""
                                font.pixelSize: 11; color: pane.theme.primary
                            }
                            HoverHandler { id: badgeHover }
                            LazyToolTip { hovered: badgeHover.hovered; text: wrap.r.membershipTooltip || "" }
                            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: pane.openMemberships(wrap.r.tagId) }
                        }
                        Rectangle {
                            objectName: "tagTreeEvidence_" + wrap.r.tagId
                            visible: wrap.r.evidence !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            height: 20; radius: 10
                            width: evidenceText.implicitWidth + 12
                            color: pane.reviewTint
                            Text {
                                id: evidenceText
                                anchors.centerIn: parent
                                text: wrap.r.evidence
                                font.pixelSize: 11; color: pane.theme.onSecondaryContainer
                            }
                            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: tree.showEvidence(wrap.r.tagId, wrap.r.treeParentId, wrap) }
                        }
                    }
                }
            }
            Loader {
                active: wrap.r.reviewButtons === true
                x: fixedParts.partsLeft - 4 - width
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Row {
                    spacing: 4
                    Rectangle {
                        objectName: "tagTreeConfirm_" + wrap.r.tagId
                        width: 28; height: 28; radius: 14
                        color: confirmHover.hovered ? pane.hoverFill : "transparent"
                        MaterialIcon { anchors.centerIn: parent; name: "check_circle"; size: 18; color: "#2E7D32" }
                        HoverHandler { id: confirmHover }
                        LazyToolTip { hovered: confirmHover.hovered; text: pane.t("Confirm as Manual", "确认为手动") }
                        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: tree.confirm(wrap.r.tagId, wrap.r.treeParentId) }
                    }
                    Rectangle {
                        objectName: "tagTreeReject_" + wrap.r.tagId
                        width: 28; height: 28; radius: 14
                        color: rejectHover.hovered ? pane.hoverFill : "transparent"
                        MaterialIcon { anchors.centerIn: parent; name: "cancel"; size: 18; color: pane.theme.error }
                        HoverHandler { id: rejectHover }
                        LazyToolTip { hovered: rejectHover.hovered; text: pane.t("Reject", "拒绝") }
                        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: tree.reject(wrap.r.tagId, wrap.r.treeParentId) }
                    }
                }
            }
        }
    }

    // The memberships of a tag with several manual parents, made when first asked for.
    property QtObject membershipsPopup: null
    function openMemberships(tagId) {
        if (!membershipsPopup) {
            membershipsPopup = Qt.createComponent(Qt.resolvedUrl("TagMembershipsPopup.qml"))
                .createObject(pane, {pane: pane, tree: tree})
        }
        membershipsPopup.openFor(tagId)
    }
}
