import QtQuick
import QtQuick.Controls
import Tessik

// What the integrity check found: its counts, the notes with problems and,
// when there are any, the way to quarantine them.
Rectangle {
    id: box
    objectName: "maintenanceScanReport"
    required property MaintenanceCenterState dialog
    required property var view
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return view.t(en, zh) }
    function toneColor(tone) {
        return tone === "green" ? "#43A047" : tone === "red" ? "#E53935" : tone === "bluegrey" ? "#607D8B" : "#9E9E9E"
    }
    height: column.implicitHeight + 40
    radius: 14
    color: theme.surface
    border.color: theme.outlineVariant
    // Takes the tap itself: a passive grab let it through to the shade and the rows beneath.
    TapHandler { gesturePolicy: TapHandler.WithinBounds }
    Column {
        id: column
        x: 24; y: 20
        width: parent.width - 48
        spacing: 10
        Row {
            spacing: 8
            MaterialIcon {
                objectName: "maintenanceReportIcon"
                name: box.dialog.reportHasProblems ? "warning" : "check_circle"
                size: 24
                color: box.dialog.reportHasProblems ? "#FB8C00" : "#43A047"
            }
            Text {
                text: box.t("Scan Complete", "诊断完成")
                color: box.theme.onSurface; font.pixelSize: 17; font.weight: Font.DemiBold; font.family: box.theme.fontFamily
            }
        }
        Repeater {
            model: box.dialog.reportLines
            delegate: Row {
                required property var modelData
                required property int index
                objectName: "maintenanceReportLine_" + index
                spacing: 8
                MaterialIcon { visible: parent.modelData.icon !== ""; name: parent.modelData.icon; size: 18; color: box.toneColor(parent.modelData.tone) }
                Text {
                    objectName: "maintenanceReportLineText_" + parent.index
                    width: column.width - 30
                    text: parent.modelData.text
                    wrapMode: Text.Wrap
                    color: parent.modelData.icon === "" ? box.toneColor(parent.modelData.tone) : box.theme.onSurface
                    font.pixelSize: 14; font.family: box.theme.fontFamily
                }
            }
        }
        Rectangle { visible: box.dialog.reportHasProblems; width: parent.width; height: 1; color: box.theme.outlineVariant }
        ListView {
            id: problems
            objectName: "maintenanceReportProblems"
            visible: box.dialog.reportHasProblems
            width: parent.width
            height: Math.min(240, contentHeight)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            model: box.dialog.reportProblems
            spacing: 6
            delegate: Column {
                id: row
                required property var modelData
                required property int index
                objectName: "maintenanceReportProblem_" + index
                width: problems.width - 8
                Row {
                    spacing: 8
                    MaterialIcon { name: row.modelData.icon; size: 18; color: "#E53935" }
                    Text {
                        width: row.width - 28
                        text: row.modelData.title
                        elide: Text.ElideRight
                        color: box.theme.onSurface; font.pixelSize: 14; font.weight: Font.DemiBold; font.family: box.theme.fontFamily
                    }
                }
                Text {
                    visible: row.modelData.issues !== ""
                    leftPadding: 26
                    width: row.width
                    text: row.modelData.issues
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: "#EF9A9A"; font.pixelSize: 12; font.family: box.theme.fontFamily
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "maintenanceReportClose"
                theme: box.theme
                text: box.t("Close", "关闭")
                onClicked: box.dialog.closeReport()
            }
            DialogButton {
                objectName: "maintenanceReportQuarantine"
                visible: box.dialog.reportHasProblems
                theme: box.theme; kind: "filled"; iconName: "folder"
                accent: "#FB8C00"; onAccent: "white"
                text: box.t("Quarantine Problematic Files", "隔离问题文件")
                onClicked: box.dialog.quarantineFromReport()
            }
        }
    }
}
