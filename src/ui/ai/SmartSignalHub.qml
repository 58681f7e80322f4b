import QtQuick
import Tessik

// The status capsule: a dot in the status's colour and its message; nothing
// while the application is idle.
Rectangle {
    id: hub
    objectName: "smartSignalHub"
    property NotesApp app
    property real size: 12
    SmartSignalHubModel { id: model }
    readonly property color dotColor: model.type === "error" || model.type === "auth" ? app.colors.error
                                    : model.type === "warning" ? "#FF9800"
                                    : model.type === "saved" ? app.colors.primary
                                    : Qt.rgba(app.colors.onSurface.r, app.colors.onSurface.g, app.colors.onSurface.b, 0.5)
    visible: model.active
    implicitWidth: visible ? row.implicitWidth + 12 : 0
    implicitHeight: size + 6
    radius: height / 2
    color: Qt.rgba(dotColor.r, dotColor.g, dotColor.b, 0.12)
    // The dot and message are made while there is a status to show.
    Loader {
        id: row
        anchors.centerIn: parent
        active: hub.visible
        sourceComponent: Row {
            spacing: 4
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: hub.dotColor }
            Text {
                objectName: "smartSignalText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 120)
                text: model.message
                elide: Text.ElideRight
                font.family: hub.app.fontFamily
                font.pixelSize: hub.size - 2
                color: Qt.rgba(hub.app.colors.onSurface.r, hub.app.colors.onSurface.g, hub.app.colors.onSurface.b, 0.7)
            }
        }
    }
}
