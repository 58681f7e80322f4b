// The note's page style as the pane's editors change it: the toolbox's
// Style tab and the Page Settings dialog write the note's override, its
// kind's theme or the settings, and the page follows at once.
#include "widgets/editor_pane/editor_pane_state.h"

#include "widgets/editor_pane/editor_pane_ai.h"
#include "widgets/editor_pane/editor_pane_header.h"

#include "core/app_settings/note_style_resolver.h"
#include "models/note_model.h"
#include "widgets/dialogs/editor_style_dialog.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/markdown_source_mode.h"

#include <QtCore/QTimer>
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

PageTabState* EditorPaneState::pageTab() {
    if (pageTab_) return pageTab_;
    pageTab_ = new PageTabState(pageTabInputs(), this);
    for (auto signal : {&EditorPaneContext::noteSwitched, &EditorPaneContext::metaChanged, &EditorPaneContext::paperChanged}) {
        connect(this, signal, pageTab_, [this] {
            if (pageTab_) pageTab_->setInputs(pageTabInputs());
        });
    }
    return pageTab_;
}

PageTabInputs EditorPaneState::pageTabInputs() {
    PageTabInputs in;
    in.settings = args_.settings;
    in.globalSettings = args_.appSettings;
    in.paperColorHex = args_.paperColorHex.isEmpty() ? args_.settings.editorPaperColorHex : args_.paperColorHex;
    std::weak_ptr<bool> alive = alive_;
    if (const std::shared_ptr<NoteEntry>& note = args_.note) {
        in.noteId = note->file();
        const NoteMeta& meta = note->meta();
        in.headerStyle = HeaderStyleExtension::fromId(meta.headerPresetId).value_or(HeaderStyle::defaultStyle);
        in.dropCapEnabled = meta.dropCapEnabled;
        in.noteKind = meta.kind;
        in.noteOverride = meta.styleOverride;
        if (const NoteStyleOverride* theme = args_.appSettings.kindThemes.find(meta.kind)) in.kindOverride = *theme;
    }
    in.onHeaderStyleChanged = [this, alive](HeaderStyle style) {
        if (!alive.expired()) part<EditorPaneHeader>()->handleHeaderStyleChanged(style);
    };
    in.onDropCapChanged = [this, alive](bool on) {
        if (!alive.expired()) part<EditorPaneHeader>()->handleDropCapChanged(on);
    };
    in.onPageLayoutChanged = [this, alive](const PageLayoutUpdate& u) {
        if (alive.expired()) return;
        if (const auto tell = args_.onPageLayoutChanged) tell(u);
    };
    in.onSettingsChanged = [this, alive](const AppSettings& s) {
        if (!alive.expired()) QCoro::connect(handleSettingsChanged(s), this, [] {});
    };
    if (args_.note && args_.onNoteStyleChanged) {
        in.onNoteOverrideChanged = [this, alive](const NoteStyleOverride& o) {
            if (!alive.expired()) setNoteStyleOverride(o);
        };
    }
    if (args_.note && args_.onKindThemeChanged) {
        in.onKindOverrideChanged = [this, alive](const std::optional<NoteStyleOverride>& theme) {
            if (alive.expired() || !args_.note) return;
            const NoteKind kind = args_.note->meta().kind;
            const auto tell = args_.onKindThemeChanged;
            tell(kind, theme && !theme->isEmpty() ? theme : std::nullopt);
        };
    }
    return in;
}

void EditorPaneState::setNoteStyleOverride(const NoteStyleOverride& override) {
    if (!args_.note) return;
    NoteMeta& meta = args_.note->meta();
    const std::optional<NoteStyleOverride> next = override.isEmpty() ? std::nullopt : std::optional(override);
    if (meta.styleOverride == next) return;
    meta.styleOverride = next;
    args_.note->markDirty();
    restyle();
    std::weak_ptr<bool> alive = alive_;
    if (const auto tell = args_.onNoteStyleChanged) tell();
    // The stored document carries the meta: it is written again, debounced.
    if (!alive.expired()) triggerSettingsSave();
}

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
        if (pageTab_) pageTab_->setInputs(pageTabInputs());
        return;
    }
    const bool pageMoved = page_geometry::PageSetup::fromSettings(effective) != part<EditorPanePage>()->pageSetup();
    args_.settings = effective;
    args_.paperColorHex = style.paperColorHex;
    // Before the editor takes the new look: its layout asks the header's builder.
    part<EditorPaneHeader>()->applyVirtualBlockLook();
    source_->setLook(sourceLook());
    if (item_ && item_->state()) {
        // The text stays where it is; only its look changes.
        RichDocEditorParams p = item_->state()->params();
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

void EditorPaneState::openEditorStyleDialog(const QString& scope) {
    if (!item_ && !args_.note) return;
    EditorStyleDialogInputs in;
    in.settings = args_.settings;
    in.initialScope = scope == QLatin1String("note")   ? StyleScope::note
                      : scope == QLatin1String("kind") ? StyleScope::kind
                                                       : StyleScope::global;
    std::weak_ptr<bool> alive = alive_;
    if (args_.note) {
        in.noteKind = args_.note->meta().kind;
        in.noteOverride = args_.note->meta().styleOverride;
        if (const NoteStyleOverride* theme = args_.appSettings.kindThemes.find(in.noteKind)) in.kindOverride = *theme;
    }
    in.onStylePicked = [this, alive](const EditorStylePick& pick) {
        if (alive.expired()) return;
        if (const auto tell = args_.onStylePicked) tell(pick);
    };
    const PageTabInputs tab = pageTabInputs();
    in.onNoteOverrideChanged = tab.onNoteOverrideChanged;
    in.onKindOverrideChanged = tab.onKindOverrideChanged;
    // The editor gives up the keyboard first, then the card opens over it.
    if (item_) item_->setFocus(false);
    QPointer<EditorPaneState> self(this);
    QTimer::singleShot(0, this, [self, in = std::move(in)]() mutable {
        if (!self || !self->mounted_) return;
        // The rich editor, or in source mode the source field, hosts the card.
        QQuickItem* context = self->item_ ? static_cast<QQuickItem*>(self->item_.data()) : self->source_->field();
        if (!context) return;
        QCoro::connect(EditorStyleDialog::show(context, std::move(in)), self.data(), [] {});
    });
}
