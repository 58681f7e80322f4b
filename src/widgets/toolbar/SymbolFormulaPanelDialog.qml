import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The symbol panel in a small dialog of its own, on the host's colours.
DialogFrame {
    id: view
    required property SymbolFormulaPanelDialog dialog
    objectName: "symbolFormulaPanelDialog"
    controller: dialog
    maxContentWidth: 520 - 2 * contentPadding
    contentPadding: 12
    titleGap: 0
    actionsGap: 0
    radius: 12
    frostWhenWide: false
    surfaceColor: dialog.surfaceColor
    shadowInk: dialog.inkColor

    SymbolFormulaPanel {
        width: parent.width
        panel: view.dialog.panel
        ink: view.dialog.inkColor
        canvas: view.dialog.surfaceColor
    }
}
