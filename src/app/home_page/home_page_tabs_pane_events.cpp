// The save chain's flushes of the tabs' panes and what a pane reports
// back (a title, a flag or the tags changed).
#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tab_links.h"
#include "app/home_page/page_snack.h"
#include "app/notes_app.h"
#include "core/library/library_tag_hooks.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"
#include "core/library/library_entries.h"
#include "core/window_manager/window_registry.h"
#include "foundation/io/atomic_file.h"
#include "import/embed_content_query.h"
#include "import/wiki_link_rename.h"
#include "core/derived/derived_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "import/note_blocks_query.h"
#include "models/note_model.h"
#include "core/app_settings/note_style_resolver.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/file_service/attachment_import.h"
#include "services/file_service/file_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/image_compression_dialog.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>
#include <mutex>
#include <stdexcept>

// ---- Save-chain flushes -----------------------------------------------------------

QCoro::Task<void> HomePageTabs::flushAndSave() {
    QPointer<HomePageTabs> self = this;
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    EditorPaneState* pane = current ? findMountedEditorState(current->id()) : nullptr;
    if (!pane) pane = activeEditor();
    if (pane) {
        try {
            co_await pane->flushSaveChainAsync();
        } catch (...) {
            // The note store reports its failure with a retry; the entry is still saved.
            qWarning().noquote() << "[Tabs] flush before save failed:" << failureMessage(std::current_exception());
        }
        if (!self) co_return;
    }
    co_await context().save();
}

void HomePageTabs::flushCurrentEditorIfDirty() {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    EditorPaneKeyPtr key = (paneKeys_.isEmpty() || !current) ? singleEditorKey_ : paneKeys_.value(current->file());
    // In the narrow layout the current note is in the single pane even
    // though tabs exist; the active pane is whichever is mounted.
    if ((!key || !key->isMounted()) && current) {
        if (EditorPaneState* active = activeEditor()) {
            active->flushSaveChain();
            return;
        }
    }
    if (key && key->isMounted()) key->currentState()->flushSaveChain();
}

void HomePageTabs::flushEditorDrafts() {
    // Every mounted pane: with tabs in the narrow layout the note is shown
    // by the single pane, which must not be missed.
    forEachPane([](EditorPaneState& pane) { pane.flushSaveChain(); });
}

bool HomePageTabs::isNoteEditing(const QString& noteId) const {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (current && current->id() == noteId) return true;
    if (!tabsEnabled()) return false;
    for (const auto& e : context().listedNotes()) {
        if (e->id() == noteId && paneKeys_.contains(e->file())) return true;
    }
    return false;
}
