import QtQuick
import QtQuick.Controls.Basic
import Tessik

// How the notes' history snapshots are kept.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12

    SettingsCard {
        theme: pane.theme
        title: pane.t("Note History", "笔记历史")
        SettingsSwitch {
            theme: pane.theme
            title: pane.t("Enable note history", "启用笔记历史")
            subtitle: pane.t("Automatically save snapshots when editing notes", "编辑笔记时自动保存快照")
            on: pane.s.historyEnabled
            onToggledTo: v => pane.dialog.set("historyEnabled", v)
        }
    }
}
