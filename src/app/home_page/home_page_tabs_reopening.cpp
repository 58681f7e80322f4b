// The tabs a vault's start brings back (the session's, else the last opened
// note), and the tabs that go when their notes move away.
#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/home_page_last_opened.h"
#include "app/home_page/home_page_tab_links.h"
#include "core/library/library_entries.h"
#include "core/window_manager/window_registry.h"
#include "services/note_service/note_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>

QCoro::Task<void> HomePageTabs::restoreOpenTabs() {
    QPointer<HomePageTabs> self = this;
    if (!tabsEnabled()) co_return;
    const AppSettings& s = context().pageSettings();
    QList<std::shared_ptr<NoteEntry>> restored;
    for (const QString& path : s.openedNotePaths) {
        const std::shared_ptr<NoteEntry> e = libraryEntry(path);
        if (!e || paneKeys_.contains(path) || restored.contains(e)) continue;
        bool already = false;
        for (const auto& t : tabs_) already = already || t->isFile(path);
        if (already) continue;
        paneKeys_.insert(path, std::make_shared<EditorPaneKey>());
        paneKeyOrder_.append(path);
        restored.append(e);
        // The registry writes on its own thread, in order with its later
        // changes; the tabs come back without waiting for that disk write.
        QCoro::connect(hooks_.registry->registerNote(e->id(), 0), this, [] {});
    }
    if (restored.isEmpty()) co_return;
    const int first = int(tabs_.size());
    tabs_.append(restored);
    for (const auto& e : restored) startNotes_.insert(e->file());
    // The user opened or made a note meanwhile: the kept tabs come back behind it.
    if (startYields(OpenedBy::start)) {
        rebuild();
        co_return;
    }
    int active = s.lastActiveTabIndex >= 0 && s.lastActiveTabIndex < restored.size() ? int(s.lastActiveTabIndex) : 0;
    auto usable = [](const std::shared_ptr<NoteEntry>& e) { return !e->meta().hidden && !e->meta().hasNp; };
    if (!usable(restored[active])) {
        for (int i = 0; i < restored.size(); ++i) {
            if (usable(restored[i])) {
                active = i;
                break;
            }
        }
    }
    activeTabIndex_ = first + active;
    const std::shared_ptr<NoteEntry> note = tabs_[activeTabIndex_];
    if (note->isMasked() && note->meta().hasNp) {
        // Its password is asked once the vault's window shows: a vault
        // opening must not wait on a note's dialog, nor the dialog come
        // over the loading screen.
        rebuild();
        Q_EMIT ensureActiveTabVisible();
        context().whenVaultWindowShown(this, [self, note, seen = userOpens_] {
            if (!self || !self->tabs_.contains(note) || self->userOpens_ != seen) return;
            QCoro::connect(self->ensureNoteContentLoaded(note), self.data(), [self, note, seen](bool loaded) {
                if (!self || !loaded || !self->context().isMounted() || !self->tabs_.contains(note) || self->userOpens_ != seen) {
                    return;
                }
                self->activeTabIndex_ = int(self->tabs_.indexOf(note));
                note->clearDirty();
                self->context().setCurrentNote(note);
                self->context().setDirty(false);
                self->fields_->setFieldsFrom(note);
                self->rebuild();
            });
        });
        co_return;
    }
    if (co_await ensureNoteContentLoaded(note)) {
        if (!self) co_return;
        if (startYields(OpenedBy::start)) {
            rebuild();
            co_return;
        }
        note->clearDirty();
        context().setCurrentNote(note);
        context().setDirty(false);
        fields_->setFieldsFrom(note);
    }
    if (!self) co_return;
    rebuild();
    Q_EMIT ensureActiveTabVisible();
}

void HomePageTabs::forgetTabs() {
    // A vault opens or goes: the next reopen is its start's.
    startMark_ = userOpens_;
    startNotes_.clear();
    dropAllPanes();
    links_->dropLinkTargets();
    tabs_.clear();
    paneKeys_.clear();
    paneKeyOrder_.clear();
    activeTabIndex_ = 0;
    notifyRebuilt();
    fields_->clear();
}

void HomePageTabs::removeTabsOfMovedNotes(const QSet<QString>& files) {
    if (files.isEmpty()) return;
    if (tabsEnabled()) {
        bool removed = false;
        for (qsizetype i = tabs_.size() - 1; i >= 0; --i) {
            const std::shared_ptr<NoteEntry> tab = tabs_[i];
            if (!files.contains(tab->file())) continue;
            // As a closed tab: the rebuild below unmounts its pane.
            paneKeys_.remove(tab->file());
            paneKeyOrder_.removeAll(tab->file());
            NoteService::instance().cleanupDebounceState(tab->id());
            tabs_.removeAt(i);
            removed = true;
        }
        if (!removed) return;
        if (!tabs_.isEmpty()) {
            activeTabIndex_ = std::clamp(activeTabIndex_, 0, int(tabs_.size()) - 1);
            context().setCurrentNote(tabs_[activeTabIndex_]);
        } else {
            activeTabIndex_ = 0;
            context().setCurrentNote(nullptr);
        }
    } else if (const std::shared_ptr<NoteEntry> current = context().currentNote(); current && files.contains(current->file())) {
        NoteService::instance().cleanupDebounceState(current->id());
        context().setCurrentNote(nullptr);
    } else {
        return;
    }
    fields_->showCurrentNoteFields();
    rebuild();
}

QCoro::Task<void> HomePageTabs::reopenAfterScan() {
    QPointer<HomePageTabs> self = this;
    co_await reopenSteps();
    // Later scans reopen as before: only the vault's start gives way.
    if (self) startMark_.reset();
}

QCoro::Task<void> HomePageTabs::reopenSteps() {
    constexpr OpenedBy start = OpenedBy::start;
    QPointer<HomePageTabs> self = this;
    const qsizetype before = tabs_.size();
    if (tabsEnabled() && !context().pageSettings().openedNotePaths.isEmpty()) {
        co_await restoreOpenTabs();
        if (!self || tabs_.size() > before) co_return;
    }
    if (startYields(start)) co_return;
    // The list may change while a note loads: walk a copy.
    const QList<std::shared_ptr<NoteEntry>> notes = context().listedNotes();
    if (const std::shared_ptr<NoteEntry> current = context().currentNote()) {
        for (const auto& e : notes) {
            if (!e->sameFile(*current)) continue;
            co_await switchToNote(e, start);
            co_return;
        }
        co_return;
    }
    if (notes.isEmpty()) co_return;
    co_await lastOpened_->loadLastOpenedNote();
    if (!self || startYields(start)) co_return;
    if (const std::optional<QString> last = lastOpened_->lastOpenedNoteId()) {
        for (const auto& e : notes) {
            if (e->id() != *last || e->meta().hasNp || e->meta().hidden) continue;
            co_await openNoteInTab(e, start);
            co_return;
        }
    }
    co_await openNoteInTab(notes.first(), start);
}
