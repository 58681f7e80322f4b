import QtQuick
import QtQuick.Window
import Tessik

// The guide window: the user guide page filling a window of its own.
Window {
    id: window
    objectName: "guideWindow"
    required property NotesApp app
    property string guideLocale: ""
    title: guidePage.zh ? "用户手册" : "User Guide"
    visible: true
    color: app.colors.surface !== undefined ? app.colors.surface : "#F9FAF3"
    UserGuidePage {
        id: guidePage
        anchors.fill: parent
        colors: window.app.colors
        dark: window.app.dark
        fontFamily: window.app.fontFamily
        locale: window.guideLocale.length > 0 ? window.guideLocale : "system"
        standalone: true
    }
}
