import QtQuick
import Tessik

// The search's keyword and semantic counts under the search bar; away from
// the titles list they lead back to it. Loaded while a search has counts.
Item {
    id: status
    property NotesApp app
    property HomeLayout layout
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    implicitHeight: Math.max(banner.implicitHeight, plainStatus.implicitHeight + 6)
    JumpToLibraryBanner {
        id: banner
        x: 12
        width: parent.width - 24
        visible: status.layout.searchStatusLeadsToLibrary
        app: status.app
        message: status.layout.searchStatus
        onTapped: status.layout.jumpToLibraryTitlesList()
    }
    Text {
        id: plainStatus
        objectName: "searchStatusText"
        x: 12
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        visible: !status.layout.searchStatusLeadsToLibrary
        text: status.layout.searchStatus
        wrapMode: Text.Wrap
        font.family: status.app.fontFamily; font.pixelSize: 11
        color: status.tint(status.app.colors.onSurface, 0.5)
    }
}
