// The tabs closing, one or many, and what the page remembers of them
// (the session, the last opened note).
#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/home_page_tab_bar.h"
#include "app/home_page/tab_preview.h"
#include "app/home_page/page_snack.h"
#include "app/notes_app.h"
#include "core/library/library_tag_hooks.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"
#include "core/library/library_entries.h"
#include "core/window_manager/window_registry.h"
#include "foundation/io/atomic_file.h"
#include "import/embed_content_query.h"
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

namespace tessik::detail_home_page_tabs {
QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks);
}  // namespace tessik::detail_home_page_tabs

// ---- Closing ----------------------------------------------------------------------

QCoro::Task<void> HomePageTabs::closeTab(int index, bool skipSaveDialog, bool skipUnregister) {
    if (index < 0 || index >= tabs_.size()) co_return;
    tabBar_->preview()->dismiss();
    QPointer<HomePageTabs> self = this;
    std::shared_ptr<NoteEntry> entry = tabs_[index];
    if (EditorPaneKeyPtr key = keyFor(entry); key && key->isMounted()) {
        co_await key->currentState()->flushSaveChainAsync();
        if (!self) co_return;
    }
    if (!skipSaveDialog && entry->isDirty()) {
        QList<std::pair<QString, QString>> buttons;
        buttons.append({QStringLiteral("Discard"), QStringLiteral("discard")});
        buttons.append({QStringLiteral("Cancel"), QStringLiteral("cancel")});
        buttons.append({QStringLiteral("Save"), QStringLiteral("save")});
        const QString question = QStringLiteral("Save changes to \"%1\"?").arg(entry->title());
        auto asking = hooks_.ask(QStringLiteral("Unsaved Changes"), question, std::move(buttons));
        const std::optional<QString> answer = co_await std::move(asking);
        if (!self) co_return;
        if (answer == QStringLiteral("cancel")) co_return;
        if (answer == QStringLiteral("save")) {
            // The pane wrote the document; the entry (title, tags, flags)
            // goes to the index too.
            try {
                co_await NoteService::instance().saveNote(entry);
            } catch (...) {
                SignalService::instance().post(SignalType::error, QStringLiteral("Save failed (tap to retry)"));
            }
            if (!self) co_return;
        }
        // The tab may have moved while the dialog was open.
        index = int(tabs_.indexOf(entry));
        if (index < 0) co_return;
    }
    const int a = activeTabIndex_;
    tabs_.removeAt(index);
    paneKeys_.remove(entry->file());
    paneKeyOrder_.removeAll(entry->file());
    const int n = int(tabs_.size());
    if (n == 0) {
        activeTabIndex_ = 0;
        context().setCurrentNote(nullptr);
    } else if (a >= n) {
        activeTabIndex_ = n - 1;
        context().setCurrentNote(tabs_[activeTabIndex_]);
    } else if (index < a) {
        activeTabIndex_ = a - 1;
        context().setCurrentNote(tabs_[activeTabIndex_]);
    } else if (index == a) {
        context().setCurrentNote(tabs_[activeTabIndex_]);
    }
    if (context().currentNote()) fields_->setFieldsFrom(context().currentNote());
    rebuild();
    Q_EMIT ensureActiveTabVisible();
    if (const std::shared_ptr<NoteEntry> now = context().currentNote(); now && now->isMasked()) {
        co_await ensureNoteContentLoaded(now);
        if (!self) co_return;
        if (context().isMounted()) rebuild();
    }
    // A deck presented from this tab ends with it.
    peers_->endDeckPresentation(entry->id());
    if (!skipUnregister) {
        co_await hooks_.registry->unregisterNote(entry->id());
        if (!self) co_return;
    }
    NoteService::instance().cleanupDebounceState(entry->id());
    showSnack(QStringLiteral("Tab closed"), 800);
    co_await saveSessionState();
}

QCoro::Task<void> HomePageTabs::flushPanes(QList<EditorPaneKeyPtr> keys) {
    std::vector<QCoro::Task<void>> flushes;
    for (const EditorPaneKeyPtr& k : keys) {
        if (k && k->isMounted()) flushes.push_back(k->currentState()->flushSaveChainAsync());
    }
    co_await tessik::detail_home_page_tabs::whenAll(std::move(flushes));
}

QCoro::Task<void> HomePageTabs::closeTabsToRight(int index) {
    if (index < 0 || index >= tabs_.size() - 1) co_return;
    QPointer<HomePageTabs> self = this;
    QList<EditorPaneKeyPtr> keys;
    for (int i = index + 1; i < tabs_.size(); ++i) keys << keyFor(tabs_[i]);
    co_await flushPanes(keys);
    if (!self) co_return;
    while (tabs_.size() > index + 1) {
        const std::shared_ptr<NoteEntry> e = tabs_.takeLast();
        paneKeys_.remove(e->file());
        paneKeyOrder_.removeAll(e->file());
        NoteService::instance().cleanupDebounceState(e->id());
    }
    if (index < activeTabIndex_) {
        activeTabIndex_ = index;
        context().setCurrentNote(tabs_[index]);
    }
    rebuild();
    co_await saveSessionState();
}

QCoro::Task<void> HomePageTabs::closeOtherTabs(int index) {
    if (index < 0 || index >= tabs_.size()) co_return;
    QPointer<HomePageTabs> self = this;
    const std::shared_ptr<NoteEntry> keep = tabs_[index];
    QList<EditorPaneKeyPtr> keys;
    for (const auto& t : tabs_) {
        if (t != keep) keys << keyFor(t);
    }
    co_await flushPanes(keys);
    if (!self) co_return;
    int dirty = 0;
    for (const auto& t : tabs_) dirty += (t != keep && t->isDirty()) ? 1 : 0;
    if (dirty > 0) {
        QList<std::pair<QString, QString>> buttons;
        buttons.append({QStringLiteral("Cancel"), QStringLiteral("false")});
        buttons.append({QStringLiteral("Continue"), QStringLiteral("true")});
        const QString question = QStringLiteral("%1 tabs have unsaved changes, continue?").arg(dirty);
        auto asking = hooks_.ask(QStringLiteral("Close Other Tabs"), question, std::move(buttons));
        const std::optional<QString> answer = co_await std::move(asking);
        if (!self || answer != QStringLiteral("true")) co_return;
    }
    if (!tabs_.contains(keep)) co_return;
    for (const auto& t : std::as_const(tabs_)) {
        if (t == keep) continue;
        paneKeys_.remove(t->file());
        paneKeyOrder_.removeAll(t->file());
        NoteService::instance().cleanupDebounceState(t->id());
    }
    tabs_ = {keep};
    activeTabIndex_ = 0;
    context().setCurrentNote(keep);
    rebuild();
    co_await saveSessionState();
}

void HomePageTabs::switchToNextTab() {
    if (!tabsEnabled() || tabs_.isEmpty()) return;
    const int n = int(tabs_.size());
    activeTabIndex_ = (activeTabIndex_ + 1) % n;
    context().setCurrentNote(tabs_[activeTabIndex_]);
    rebuild();
}

void HomePageTabs::switchToPreviousTab() {
    if (!tabsEnabled() || tabs_.isEmpty()) return;
    const int n = int(tabs_.size());
    activeTabIndex_ = (activeTabIndex_ - 1 + n) % n;
    context().setCurrentNote(tabs_[activeTabIndex_]);
    rebuild();
}

bool HomePageTabs::handleKey(int key, int modifiers) {
    if (!tabsEnabled() || tabs_.isEmpty() || !(modifiers & Qt::ControlModifier)) return false;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if ((modifiers & Qt::ShiftModifier) || key == Qt::Key_Backtab) {
            switchToPreviousTab();
        } else {
            switchToNextTab();
        }
        return true;
    }
    if (key == Qt::Key_W) {
        closeTab(activeTabIndex_);
        return true;
    }
    return false;
}

// ---- Remembering ------------------------------------------------------------------

QCoro::Task<void> HomePageTabs::saveSessionState() {
    if (!tabsEnabled()) co_return;
    AppSettings s = context().pageSettings();
    s.openedNotePaths.clear();
    for (const auto& t : tabs_) s.openedNotePaths << t->file();
    s.lastActiveTabIndex = activeTabIndex_;
    context().setPageSettings(s);
    context().app().rememberOpenTabs(s.openedNotePaths, s.lastActiveTabIndex);
    co_await context().saveAppSettings();
}

void HomePageTabs::scrollToBlockId(const QString& blockId) {
    if (EditorPaneState* pane = singleEditorKey_->currentState()) pane->scrollToBlockById(blockId);
}
