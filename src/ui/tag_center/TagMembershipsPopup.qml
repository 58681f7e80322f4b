import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The memberships of a tag with several manual parents, from the tag tree's
// badge. A file of its own: the tree loads it the first time it is asked for.
Popup {
    id: memberships
    required property Item pane
    required property TagTreeViewState tree
    objectName: "tagTreeMemberships"
    property string tagId: ""
    property var entries: []
    function openFor(id) {
        tagId = id
        entries = memberships.tree.memberships(id)
        open()
    }
    anchors.centerIn: parent
    width: Math.min(360, memberships.pane.width - 32)
    modal: true
    padding: 20
    background: Rectangle { radius: 16; color: memberships.pane.theme.surface; border.color: memberships.pane.theme.alpha(memberships.pane.theme.outlineVariant, 0.5) }
    contentItem: Column {
        spacing: 8
        Row {
            spacing: 8
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "account_tree"; size: 20; color: memberships.pane.theme.primary }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: memberships.width - 80
                elide: Text.ElideRight
                text: memberships.tagId === "" ? "" : memberships.tree.membershipsTitle(memberships.tagId)
                font.pixelSize: 16; font.weight: Font.DemiBold; color: memberships.pane.theme.onSurface
            }
        }
        Repeater {
            model: memberships.entries
            Item {
                required property var modelData
                objectName: "tagTreeMembershipRow_" + modelData.tagId
                width: memberships.width - 40
                height: 36
                TapHandler { onTapped: { memberships.close(); memberships.tree.selectTag(modelData.tagId) } }
                Row {
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 12; height: 12; radius: 6; color: modelData.color }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: modelData.name; font.pixelSize: 13; color: memberships.pane.theme.onSurface }
                    Text {
                        visible: modelData.primary
                        anchors.verticalCenter: parent.verticalCenter
                        text: memberships.pane.t("★ Primary", "★ 主父")
                        font.pixelSize: 11; color: memberships.pane.theme.primary
                    }
                }
                DialogButton {
                    objectName: "tagTreeSetPrimary_" + modelData.tagId
                    visible: modelData.canSetPrimary
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    theme: memberships.pane.theme; kind: "text"
                    text: memberships.pane.t("Set as Primary", "设为主父")
                    onClicked: { memberships.close(); memberships.tree.setPrimaryParent(memberships.tagId, modelData.tagId) }
                }
            }
        }
        DialogButton {
            anchors.right: parent.right
            theme: memberships.pane.theme; kind: "text"
            text: memberships.pane.t("Close", "关闭")
            onClicked: memberships.close()
        }
    }
}
