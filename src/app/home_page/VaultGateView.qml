import QtQuick
import Tessik

// What the page shows while no vault is open, until the welcome screen of
// the vault dialogs takes this place: the brand, centred.
Item {
    id: gate
    objectName: "vaultGate"
    property NotesApp app
    property HomePageState page

    Column {
        anchors.centerIn: parent
        spacing: 16
        TesLeafIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 72
            color: gate.app ? gate.app.colors.primary : "#5B7553"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: gate.app ? gate.app.title : ""
            font.pixelSize: 24
            font.weight: Font.DemiBold
            font.family: gate.app ? gate.app.fontFamily : Qt.application.font.family
            color: gate.app ? gate.app.colors.onSurface : "black"
        }
    }
}
