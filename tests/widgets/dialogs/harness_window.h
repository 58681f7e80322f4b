#pragma once
// The window the dialog harnesses open their dialogs over: a page of faint
// text lines in the app's light or dark surface, behind a frosted backdrop.
// The QML context property "dark" picks the colours.
namespace harness_window {

inline const char* const kQml = R"(
import QtQuick
import Tessik
Window {
    visible: true
    title: "Tessik Notes"
    color: dark ? "#1B1C18" : "#F9FAF3"
    FrostBackdrop.source: page
    Rectangle {
        id: page
        objectName: "page"
        anchors.fill: parent
        color: dark ? "#1B1C18" : "#F9FAF3"
        Column {
            x: 32; y: 32; spacing: 12
            Text { text: "Tessik Notes"; font.pixelSize: 26; font.bold: true; color: dark ? "#E3E3DA" : "#1B1C18" }
            Repeater {
                model: 14
                Rectangle { width: 260 + (index % 4) * 80; height: 14; radius: 7; color: dark ? "#3A4034" : "#C9D4BE" }
            }
        }
    }
}
)";

}  // namespace harness_window
