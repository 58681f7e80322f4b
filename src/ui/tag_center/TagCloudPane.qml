import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The tag cloud: every tag as a chip, larger the more notes and included
// tags it has, in an order fixed by a seeded shuffle.
Item {
    id: pane
    objectName: "tagCloudView"
    property TagCenterPage page
    readonly property DialogTheme theme: page.theme
    function t(en, zh) { return page.chinese ? zh : en }
    Column {
        visible: !pane.page.hasTags
        anchors.centerIn: parent
        spacing: 16
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "cloud_off"; size: 64; color: pane.theme.alpha(pane.theme.outline, 0.5) }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: pane.page.emptyText
            font.pixelSize: 16; color: pane.theme.outline
        }
    }
    Row {
        id: hint
        objectName: "tagCloudHint"
        visible: pane.page.hasTags
        x: 24; y: 16
        spacing: 6
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "info_outline"; size: 14; color: pane.theme.outline }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pane.t("Click a tag to edit its style. Tag size indicates usage frequency", "点击标签可编辑样式，标签大小表示使用频率")
            font.pixelSize: 12; color: pane.theme.outline
        }
    }
    Flickable {
        visible: pane.page.hasTags
        y: hint.visible ? hint.y + hint.height + 8 : 16
        width: parent.width
        height: parent.height - y
        clip: true
        contentHeight: cloud.height + 48
        boundsBehavior: Flickable.StopAtBounds
        Flow {
            id: cloud
            objectName: "tagCloud"
            x: 24
            y: 8
            width: parent.width - 48
            spacing: 12
            // Flow fills its lines from the left; each line is moved to the
            // middle once Flow has placed it. Moving changes no size, so
            // Flow does not lay out again.
            onPositioningComplete: {
                let line = []
                const centre = () => {
                    if (line.length === 0) return
                    const last = line[line.length - 1]
                    const shift = Math.floor((cloud.width - (last.x + last.width)) / 2)
                    for (const chip of line) chip.x += shift
                }
                let top = -1
                for (let i = 0; i < cloud.children.length; ++i) {
                    const chip = cloud.children[i]
                    if (!chip.visible || chip.width <= 0) continue
                    if (chip.y !== top) { centre(); line = []; top = chip.y }
                    line.push(chip)
                }
                centre()
            }
            Repeater {
                model: pane.page.cloudRows
                QVTagChip {
                    required property var modelData
                    objectName: "tagCloudChip_" + modelData.tagId
                    label: modelData.name
                    tagStyle: modelData.style
                    selected: modelData.current
                    dark: pane.theme.dark
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        cursorShape: Qt.PointingHandCursor
                        onClicked: (mouse) => {
                            // Hosted by the pane: a refresh builds the chips again while the menu is open.
                            if (mouse.button === Qt.RightButton)
                                pane.page.showTagMenu(parent.modelData.tagId, pane, mapToGlobal(mouse.x, mouse.y))
                            else
                                pane.page.showStyleEditor(parent.modelData.tagId)
                        }
                    }
                }
            }
        }
    }
}
