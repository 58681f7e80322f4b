// The note's style resolved over the settings and handed to the editor, the
// source field, the page and the header; the Style tab and the Page Settings
// dialog that change it are the style part's (editor_pane_style.h).
#include "widgets/editor_pane/editor_pane_state.h"

#include "widgets/editor_pane/editor_pane_ai.h"
#include "widgets/editor_pane/editor_pane_header.h"

#include "core/app_settings/note_style_resolver.h"
#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/editor_pane_source_mode.h"
#include "widgets/editor_pane/editor_pane_style.h"
#include "widgets/editor_pane/markdown_source_mode.h"

#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/editor_context.h"

void EditorPaneState::adoptAppSettings(const AppSettings& settings) {
    args_.appSettings = settings;
    restyle();
    // Tool calling switched in the settings center reaches the open note's chat.
    part<EditorPaneAi>()->applyToolCallingSetting();
}

void EditorPaneState::restyle() {
    const ResolvedEditorStyle style =
        args_.note ? resolveNoteStyleFor(args_.appSettings, args_.note->meta().kind, args_.note->meta().styleOverride)
                   : resolveNoteStyle(args_.appSettings, std::nullopt, std::nullopt);
    const AppSettings effective = style.toAppSettings(args_.appSettings);
    if (effective == args_.settings && style.paperColorHex == args_.paperColorHex) {
        // The look stands; the Style tab still learns of new levels.
        part<EditorPaneStyle>()->refreshTab();
        return;
    }
    const bool pageMoved = page_geometry::PageSetup::fromSettings(effective) != part<EditorPanePage>()->pageSetup();
    args_.settings = effective;
    args_.paperColorHex = style.paperColorHex;
    // Before the editor takes the new look: its layout asks the header's builder.
    part<EditorPaneHeader>()->applyVirtualBlockLook();
    sourceMode_->applyLook();
    if (item_ && item_->editorContext()) {
        // The text stays where it is; only its look changes.
        RichDocEditorParams p = item_->editorContext()->params();
        applyStyleParams(p);
        // The AI menu's switches reach the open editor too.
        p.ghostTextEnabled = effective.aiGhostTextEnabled;
        p.ragWritingEnabled = effective.aiRagWritingEnabled;
        item_->setParams(std::move(p));
    }
    if (pageMoved) Q_EMIT pageSetupChanged();
    Q_EMIT paperChanged();
    // Page ink turned off takes the pen with it; the strip drops its button.
    part<EditorPanePen>()->leaveIfUnavailable();
    Q_EMIT settingsApplied();
    Q_EMIT toolbarInputsChanged();
    rebuildHeader();
}
