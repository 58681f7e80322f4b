// The note's page style as the pane's editors change it: the toolbox's
// Style tab and the Page Settings dialog write the note's override, its
// kind's theme or the settings, and the page follows at once.
#include "widgets/editor_pane/editor_pane_style.h"

#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_header.h"
#include "widgets/editor_pane/markdown_source_mode.h"

#include "models/note_model.h"
#include "widgets/dialogs/editor_style_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"

#include <QtCore/QTimer>

EditorPaneStyle::EditorPaneStyle(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("style")) {
    pane.registerOperation(PaneOperation::openNoteStyleDialog, [this] { openEditorStyleDialog(QStringLiteral("note")); });
    pane.registerOperation(PaneOperation::openKindStyleDialog, [this] { openEditorStyleDialog(QStringLiteral("kind")); });
}

PageTabState* EditorPaneStyle::pageTab() {
    if (pageTab_) return pageTab_;
    pageTab_ = new PageTabState(pageTabInputs(), this);
    for (auto signal : {&EditorPaneContext::noteSwitched, &EditorPaneContext::metaChanged, &EditorPaneContext::paperChanged}) {
        connect(&pane(), signal, pageTab_, [this] { refreshTab(); });
    }
    return pageTab_;
}

void EditorPaneStyle::refreshTab() {
    if (pageTab_) pageTab_->setInputs(pageTabInputs());
}

PageTabInputs EditorPaneStyle::pageTabInputs() {
    const EditorPaneArgs& a = pane().args();
    PageTabInputs in;
    in.settings = a.settings;
    in.globalSettings = a.appSettings;
    in.paperColorHex = a.paperColorHex.isEmpty() ? a.settings.editorPaperColorHex : a.paperColorHex;
    std::weak_ptr<bool> alive = pane().aliveToken();
    if (const std::shared_ptr<NoteEntry>& note = a.note) {
        in.noteId = note->file();
        const NoteMeta& meta = note->meta();
        in.headerStyle = HeaderStyleExtension::fromId(meta.headerPresetId).value_or(HeaderStyle::defaultStyle);
        in.dropCapEnabled = meta.dropCapEnabled;
        in.noteKind = meta.kind;
        in.noteOverride = meta.styleOverride;
        if (const NoteStyleOverride* theme = a.appSettings.kindThemes.find(meta.kind)) in.kindOverride = *theme;
    }
    in.onHeaderStyleChanged = [this, alive](HeaderStyle style) {
        if (!alive.expired()) pane().part<EditorPaneHeader>()->handleHeaderStyleChanged(style);
    };
    in.onDropCapChanged = [this, alive](bool on) {
        if (!alive.expired()) pane().part<EditorPaneHeader>()->handleDropCapChanged(on);
    };
    in.onPageLayoutChanged = [this, alive](const PageLayoutUpdate& u) {
        if (alive.expired()) return;
        if (const auto tell = pane().args().onPageLayoutChanged) tell(u);
    };
    in.onSettingsChanged = [this, alive](const AppSettings& s) {
        if (!alive.expired()) QCoro::connect(pane().handleSettingsChanged(s), this, [] {});
    };
    if (a.note && a.onNoteStyleChanged) {
        in.onNoteOverrideChanged = [this, alive](const NoteStyleOverride& o) {
            if (!alive.expired()) setNoteStyleOverride(o);
        };
    }
    if (a.note && a.onKindThemeChanged) {
        in.onKindOverrideChanged = [this, alive](const std::optional<NoteStyleOverride>& theme) {
            if (alive.expired() || !pane().args().note) return;
            const NoteKind kind = pane().args().note->meta().kind;
            const auto tell = pane().args().onKindThemeChanged;
            tell(kind, theme && !theme->isEmpty() ? theme : std::nullopt);
        };
    }
    return in;
}

void EditorPaneStyle::setNoteStyleOverride(const NoteStyleOverride& override) {
    const EditorPaneArgs& a = pane().args();
    if (!a.note) return;
    NoteMeta& meta = a.note->meta();
    const std::optional<NoteStyleOverride> next = override.isEmpty() ? std::nullopt : std::optional(override);
    if (meta.styleOverride == next) return;
    meta.styleOverride = next;
    a.note->markDirty();
    pane().restyle();
    std::weak_ptr<bool> alive = pane().aliveToken();
    if (const auto tell = a.onNoteStyleChanged) tell();
    // The stored document carries the meta: it is written again, debounced.
    if (!alive.expired()) pane().saveMetaDebounced();
}

void EditorPaneStyle::openEditorStyleDialog(const QString& scope) {
    const EditorPaneArgs& a = pane().args();
    RichDocEditor* item = pane().editorItem();
    if (!item && !a.note) return;
    EditorStyleDialogInputs in;
    in.settings = a.settings;
    in.initialScope = scope == QLatin1String("note")   ? StyleScope::note
                      : scope == QLatin1String("kind") ? StyleScope::kind
                                                       : StyleScope::global;
    std::weak_ptr<bool> alive = pane().aliveToken();
    if (a.note) {
        in.noteKind = a.note->meta().kind;
        in.noteOverride = a.note->meta().styleOverride;
        if (const NoteStyleOverride* theme = a.appSettings.kindThemes.find(in.noteKind)) in.kindOverride = *theme;
    }
    in.onStylePicked = [this, alive](const EditorStylePick& pick) {
        if (alive.expired()) return;
        if (const auto tell = pane().args().onStylePicked) tell(pick);
    };
    const PageTabInputs tab = pageTabInputs();
    in.onNoteOverrideChanged = tab.onNoteOverrideChanged;
    in.onKindOverrideChanged = tab.onKindOverrideChanged;
    // The editor gives up the keyboard first, then the card opens over it.
    if (item) item->setFocus(false);
    QTimer::singleShot(0, this, [this, alive, in = std::move(in)]() mutable {
        if (alive.expired() || !pane().isMounted()) return;
        // The rich editor, or in source mode the source field, hosts the card.
        RichDocEditor* editor = pane().editorItem();
        QQuickItem* context = editor ? static_cast<QQuickItem*>(editor) : pane().source()->field();
        if (!context) return;
        QCoro::connect(EditorStyleDialog::show(context, std::move(in)), this, [] {});
    });
}
