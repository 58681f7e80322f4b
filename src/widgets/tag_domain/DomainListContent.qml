import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// The summary, one card per domain and the count of tags left out, shared by
// the dialog and the page.
Item {
    id: content
    required property DomainPreviewState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool hasUncategorized: dialog.uncategorizedText.length > 0

    Label {
        id: summary
        objectName: "domainPreviewSummary"
        width: parent.width
        text: content.dialog.summaryText
        color: content.theme.onSurfaceVariant
        font.pixelSize: 13
    }

    ListView {
        id: list
        objectName: "domainPreviewList"
        y: summary.height + 10
        width: parent.width
        height: Math.max(0, content.height - y - (content.hasUncategorized ? footer.height + 8 : 0))
        clip: true
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        model: content.dialog.cards
        ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        delegate: DomainCard {
            required property var modelData
            required property int index
            width: list.width - 12
            theme: content.theme
            domain: modelData
            onRenameAsked: content.dialog.openRename(content, index)
        }
    }

    Column {
        id: footer
        objectName: "domainPreviewUncategorized"
        visible: content.hasUncategorized
        anchors.bottom: parent.bottom
        width: parent.width
        spacing: 8
        Rectangle { width: parent.width; height: 1; color: content.theme.outlineVariant }
        Label {
            objectName: "domainPreviewUncategorizedText"
            text: content.dialog.uncategorizedText
            color: content.theme.onSurfaceVariant
            font.pixelSize: 13
        }
    }
}
