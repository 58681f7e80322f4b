// The note menus' actions, inline rename and the creation day: what the
// library's menus hand to the page.
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/page_snack.h"
#include "import/created_date_guess.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "core/library/library_entries.h"
#include "models/note_model.h"
#include "platform/clipboard.h"
#include "platform/file_reveal.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/dialogs/batch_tags/batch_tag_dialog.h"
#include "widgets/dialogs/creation_date_dialog.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"
#include "widgets/tag_quick_popover/tag_quick_popover.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace tessik::detail_home_page_library_menu {

std::shared_ptr<EncryptedRepo> openRepo() {
    FileService& files = FileService::instance();
    return files.hasRepo() ? files.repo() : nullptr;
}

QString tr2(bool zh, const char* en, const char* cn) { return zh ? QString::fromUtf8(cn) : QString::fromUtf8(en); }

}  // namespace tessik::detail_home_page_library_menu

namespace dhplm = tessik::detail_home_page_library_menu;

NoteMenuCallbacks HomePageLibrary::buildMenuCallbacks() {
    // Each callback holds the part weakly: a menu may finish after it went.
    QPointer<HomePageLibrary> self = this;
    NoteMenuCallbacks c;
    c.onTogglePin = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (!self) co_return;
        auto switching = self->makeCurrent(note);
        if (!co_await std::move(switching) || !self) co_return;
        auto toggling = self->togglePin();
        co_await std::move(toggling);
    };
    c.onOpenInNewWindow = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (!self) co_return;
        auto opening = self->peers_->openNoteInNewWindow(std::move(note));
        co_await std::move(opening);
    };
    c.onDuplicate = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (!self) co_return;
        auto duplicating = self->duplicateNote(note);
        co_await std::move(duplicating);
    };
    c.onDelete = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (!self) co_return;
        auto deleting = self->deleteNote(note);
        co_await std::move(deleting);
    };
    c.onBatchPin = [self](QList<std::shared_ptr<NoteEntry>> notes) -> QCoro::Task<void> {
        if (!self) co_return;
        auto updating = self->batchFlagUpdate(notes, BatchFlag::pinned);
        co_await std::move(updating);
    };
    c.onBatchHide = [self](QList<std::shared_ptr<NoteEntry>> notes) -> QCoro::Task<void> {
        if (!self) co_return;
        auto updating = self->batchFlagUpdate(notes, BatchFlag::hidden);
        co_await std::move(updating);
    };
    c.onBatchDelete = [self](QList<std::shared_ptr<NoteEntry>> notes) -> QCoro::Task<void> {
        if (!self) co_return;
        auto deleting = self->batchDelete(notes);
        co_await std::move(deleting);
    };
    // Tags added to and taken off the selection; a batch that wrote
    // something is read again and offered for undo.
    c.onBatchTags = [self](QList<std::shared_ptr<NoteEntry>> notes) -> QCoro::Task<void> {
        if (!self || notes.isEmpty()) co_return;
        QQuickItem* host = self->peers_->dialogHost();
        if (!host) co_return;
        auto findNote = [self](const QString& id) -> std::shared_ptr<NoteEntry> {
            if (!self) return nullptr;
            for (const auto& n : self->context().listedNotes()) {
                if (n->id() == id) return n;
            }
            return nullptr;
        };
        // An earlier undo would lie over the dialog's buttons: it waits.
        PageSnack::Withdrawn waiting = self->context().snack()->withdraw();
        auto showing = showBatchTagDialog(host, findNote, std::move(notes));
        std::shared_ptr<KnowledgeApplyTransaction> transaction = co_await std::move(showing);
        if (!self) co_return;
        if (!transaction || transaction->changes().isEmpty()) {
            self->context().snack()->restore(std::move(waiting));
            co_return;
        }
        auto scanning = self->scan();
        co_await std::move(scanning);
        if (!self) co_return;
        self->exitMultiSelect();
        self->peers_->showUndoSnack(transaction);
    };
    // Another vault on this machine: through the page's transfer.
    auto transferOne = [self](VaultTransferMode mode) {
        return [self, mode](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
            if (!self) co_return;
            auto moving = self->peers_->moveOrCopyToVault({std::move(note)}, mode, false);
            co_await std::move(moving);
        };
    };
    auto transferMany = [self](VaultTransferMode mode) {
        return [self, mode](QList<std::shared_ptr<NoteEntry>> notes) -> QCoro::Task<void> {
            if (!self) co_return;
            auto moving = self->peers_->moveOrCopyToVault(std::move(notes), mode, true);
            if (co_await std::move(moving) && self) self->exitMultiSelect();
        };
    };
    c.onMoveToVault = transferOne(VaultTransferMode::move);
    c.onCopyToVault = transferOne(VaultTransferMode::copy);
    c.onBatchMove = transferMany(VaultTransferMode::move);
    c.onBatchCopy = transferMany(VaultTransferMode::copy);
    c.onToggleHidden = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (self) co_await self->toggleHidden(std::move(note));
    };
    c.onRename = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (self) self->startInlineRename(note->file());
        co_return;
    };
    c.onSetCreatedAt = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (!self) co_return;
        auto switching = self->makeCurrent(note);
        if (!co_await std::move(switching) || !self) co_return;
        co_await self->changeCurrentCreatedAt();
    };
    c.onLockNote = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (self) co_await self->lockNote(std::move(note));
    };
    c.onUnlockNote = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (self) co_await self->unlockNote(std::move(note));
    };
    c.onCopyLink = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (self) self->copyNoteWikiLink(note);
        co_return;
    };
    c.onReveal = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (self) co_await self->revealNote(std::move(note));
    };
    c.onProperties = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (self) co_await self->openProperties(std::move(note));
    };
    c.onHistory = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (self) co_await self->openHistory(std::move(note));
    };
    c.onEditTags = [self](std::shared_ptr<NoteEntry> note, QPointF at) -> QCoro::Task<void> {
        if (self) self->editTagsAt(std::move(note), at);
        co_return;
    };
    c.onExport = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        if (!self) co_return;
        auto exporting = self->peers_->exportNotes({std::move(note)});
        co_await std::move(exporting);
    };
    c.onImportDocuments = [self]() -> QCoro::Task<void> {
        if (!self) co_return;
        auto importing = self->peers_->importDocuments();
        co_await std::move(importing);
    };
    c.onBatchExport = [self](QList<std::shared_ptr<NoteEntry>> notes) -> QCoro::Task<void> {
        if (!self) co_return;
        auto exporting = self->peers_->exportNotes(std::move(notes));
        co_await std::move(exporting);
        if (self) self->exitMultiSelect();
    };
    if (peers_->offersNoteReminder()) {
        c.onSetReminder = [self](std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
            if (self) co_await self->peers_->setReminderForNote(std::move(note));
        };
    }
    // The organizer's batch tags wait for their own view; its entry stays hidden.
    return c;
}

void HomePageLibrary::editTagsAt(std::shared_ptr<NoteEntry> note, QPointF globalPosition) {
    QQuickItem* host = dialogContext();
    if (!note || !host) return;
    QPointer<HomePageLibrary> self = this;
    auto openCenter = [self] {
        if (self) self->peers_->openTagCenter();
    };
    auto apply = [self, note](QStringList tags) {
        if (self) self->peers_->storeNoteTags(note, std::move(tags));
    };
    TagQuickPopover::show(host, host, note->tags(), note->text(), library::noteIdOf(*note),
                          note->meta().title, openCenter, apply, QVcolorFromHex(context().app().settings().editorPaperColorHex),
                          globalPosition);
}

QCoro::Task<void> HomePageLibrary::batchFlagUpdate(QList<std::shared_ptr<NoteEntry>> notes, BatchFlag flag) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<EncryptedRepo> repo = dhplm::openRepo();
    if (!repo || notes.isEmpty()) co_return;
    const bool zh = chinese();
    QList<QPair<QString, EncryptedRepo::Updater>> updates;
    for (const auto& n : notes) {
        const bool on = flag == BatchFlag::pinned ? n->meta().pinned : n->meta().hidden;
        updates.append({library::noteIdOf(*n), [flag, on](IndexRecord& r) {
                            if (flag == BatchFlag::pinned) {
                                r.pinned = on;
                            } else {
                                r.hidden = on;
                            }
                        }});
    }
    try {
        auto updating = repo->batchUpdateMeta(std::move(updates));
        co_await std::move(updating);
    } catch (...) {
        if (!alive.expired()) SignalService::instance().post(SignalType::error, failureMessage(std::current_exception()));
        co_return;
    }
    if (alive.expired()) co_return;
    auto scanning = scan();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    exitMultiSelect();
    const int n = int(notes.size());
    if (flag == BatchFlag::pinned) {
        showSnack(zh ? QStringLiteral("已更新 %1 个笔记的置顶状态").arg(n) : QStringLiteral("Updated pinned status for %1 notes").arg(n));
    } else {
        showSnack(zh ? QStringLiteral("已更新 %1 个笔记的隐藏状态").arg(n) : QStringLiteral("Updated hidden status for %1 notes").arg(n));
    }
}


// ---- Actions ------------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::toggleHidden(std::shared_ptr<NoteEntry> note) {
    QPointer<HomePageLibrary> self = this;
    auto switching = makeCurrent(note);
    if (!co_await std::move(switching) || !self) co_return;
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) co_return;
    const bool zh = chinese();
    const bool hidden = !current->meta().hidden;
    current->meta().hidden = hidden;
    if (const auto entry = listed(current->file()); entry && entry != current) entry->meta().hidden = hidden;
    try {
        if (std::shared_ptr<EncryptedRepo> repo = dhplm::openRepo()) {
            auto updating = repo->batchUpdateMeta({{current->id(), [hidden](IndexRecord& r) { r.hidden = hidden; }}}, true);
            co_await std::move(updating);
            if (!self) co_return;
        }
        co_await context().save(true);
        if (!self) co_return;
        co_await scan();
        if (!self) co_return;
    } catch (...) {
        if (self) showSnack(dhplm::tr2(zh, "Operation failed: ", "操作失败: ") + failureMessage(std::current_exception()));
        co_return;
    }
    showSnack(hidden ? dhplm::tr2(zh, "Note hidden", "已隐藏此笔记") : dhplm::tr2(zh, "Note unhidden", "已取消隐藏"));
}

void HomePageLibrary::copyNoteWikiLink(const std::shared_ptr<NoteEntry>& note) {
    if (!note) return;
    const bool zh = chinese();
    const QString title = note->title().isEmpty() ? dhplm::tr2(zh, "Untitled", "无标题") : note->title();
    Clipboard::instance().setText(QStringLiteral("[[") + title + QStringLiteral("]]"));
    peers_->armClipClearTimer();
    peers_->showTabsSnack(dhplm::tr2(zh, "Copied to clipboard", "已复制到剪贴板"), 2000);
}

QCoro::Task<void> HomePageLibrary::revealNote(std::shared_ptr<NoteEntry> note) {
    QPointer<HomePageLibrary> self = this;
    const bool zh = chinese();
    try {
        co_await FileRevealer::instance().reveal(note->file());
    } catch (...) {
        if (self) {
            showSnack(dhplm::tr2(zh, "Cannot open file explorer: ", "无法打开资源管理器：") +
                      failureMessage(std::current_exception()));
        }
    }
}

QQuickItem* HomePageLibrary::dialogContext() const {
    return peers_->dialogHost();
}

QCoro::Task<bool> HomePageLibrary::storePasswordFlag(std::shared_ptr<NoteEntry> current, bool hasNp) {
    QPointer<HomePageLibrary> self = this;
    current->meta().hasNp = hasNp;
    if (const auto entry = listed(current->file()); entry && entry != current) entry->meta().hasNp = hasNp;
    co_await context().save(true);
    if (!self) co_return false;
    co_await scan();
    co_return bool(self);
}

QCoro::Task<void> HomePageLibrary::lockNote(std::shared_ptr<NoteEntry> note) {
    QPointer<HomePageLibrary> self = this;
    const bool zh = chinese();
    auto switching = makeCurrent(note);
    if (!co_await std::move(switching) || !self) co_return;
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) co_return;
    try {
        MasterPasswordResult chosen;
        if (hooks_.askNewNotePassword) {
            chosen = co_await hooks_.askNewNotePassword();
        } else {
            chosen = co_await showMasterPasswordDialog(dialogContext(), MasterPasswordMode::setNotePassword);
        }
        // Cancelled: nothing to say.
        if (!self || !chosen.isSuccess()) co_return;
        std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
        co_await repo->notePasswords().setNotePassword(current->id(), *chosen.password, chosen.hint);
        FileService::instance().cacheNpPassword(current->id(), *chosen.password);
        if (!self) co_return;
        if (!co_await storePasswordFlag(current, true)) co_return;
        showSnack(dhplm::tr2(zh, "Note locked successfully", "笔记已锁定"));
    } catch (...) {
        if (self) showSnack(dhplm::tr2(zh, "Failed to lock note: ", "锁定笔记失败：") + failureMessage(std::current_exception()));
    }
}

QCoro::Task<void> HomePageLibrary::unlockNote(std::shared_ptr<NoteEntry> note) {
    QPointer<HomePageLibrary> self = this;
    const bool zh = chinese();
    auto switching = makeCurrent(note);
    if (!co_await std::move(switching) || !self) co_return;
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) co_return;
    const QString id = current->id();
    try {
        std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
        // Only the stored note proves the password, never a cached copy.
        MasterPasswordValidate verify = [repo, id, zh](QString password) -> QCoro::Task<std::optional<QString>> {
            bool opens = false;
            try {
                opens = (co_await repo->readPrimaryJson(id, std::nullopt, password)).has_value();
            } catch (...) {
            }
            if (opens) co_return std::nullopt;
            co_return dhplm::tr2(zh, "Incorrect note password. Please try again.", "笔记密码不正确，请重试。");
        };
        const std::optional<QString> hint = repo->notePasswords().getNpHint(id);
        bool confirmed = false;
        if (hooks_.askRemoveNotePassword) {
            confirmed = co_await hooks_.askRemoveNotePassword(std::move(verify), hint);
        } else {
            confirmed = co_await showRemoveNotePasswordDialog(dialogContext(), std::move(verify), hint);
        }
        if (!self || !confirmed) co_return;
        co_await repo->notePasswords().clearNotePassword(id);
        FileService::instance().clearSessionCache(id);
        if (!self) co_return;
        if (!co_await storePasswordFlag(current, false)) co_return;
        showSnack(dhplm::tr2(zh, "Note unlocked", "笔记已解锁"));
    } catch (...) {
        if (self) showSnack(dhplm::tr2(zh, "Clear failed: ", "清除失败：") + failureMessage(std::current_exception()));
    }
}

QCoro::Task<void> HomePageLibrary::openProperties(std::shared_ptr<NoteEntry> note) {
    QPointer<HomePageLibrary> self = this;
    const auto current = context().currentNote();
    const bool wasCurrent = current && current->sameFile(*note);
    if (!wasCurrent) {
        auto switching = makeCurrent(note);
        if (!co_await std::move(switching) || !self) co_return;
    }
    auto open = [self, id = note->id()] {
        if (EditorPaneState* pane = self ? self->peers_->mountedPaneOf(id) : nullptr) pane->part<EditorPaneToolbox>()->openToolboxProperties();
    };
    // A pane made by the switch is mounted after the next frame.
    if (wasCurrent) {
        open();
    } else {
        QTimer::singleShot(0, this, open);
    }
}

QCoro::Task<void> HomePageLibrary::openHistory(std::shared_ptr<NoteEntry> note) {
    QPointer<HomePageLibrary> self = this;
    auto switching = makeCurrent(note);
    if (!co_await std::move(switching) || !self) co_return;
    if (EditorPaneState* pane = peers_->mountedPaneOf(note->id())) pane->showHistoryDialog();
}

// ---- The creation day ---------------------------------------------------------------

QCoro::Task<std::optional<QDate>> HomePageLibrary::pickDate(QDate initial) {
    if (hooks_.pickDate) co_return co_await hooks_.pickDate(initial);
    co_return co_await CreationDateDialog::show(dialogContext(), initial);
}

QCoro::Task<void> HomePageLibrary::changeCurrentCreatedAt() {
    QPointer<HomePageLibrary> self = this;
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) co_return;
    const bool zh = chinese();
    const QString file = current->file();
    // A date in the file's name, else the file's own times, stand in for a
    // note that never had a creation time.
    auto stat = [file] {
        const QFileInfo info(file);
        return created_date_guess::inferCreated(info.fileName(), info.metadataChangeTime(), info.lastModified());
    };
    auto statting = coro::inBackground(std::move(stat));
    const QDateTime fromFile = co_await std::move(statting);
    if (!self) co_return;
    const QDateTime first(QDate(1970, 1, 1), QTime(0, 0));
    const QDateTime last(QDate(2100, 1, 1), QTime(0, 0));
    // The index's creation time (the listed entry's) is the one this changes;
    // the opened note's own comes second.
    std::optional<QDateTime> created;
    if (const auto entry = listed(current->file())) created = entry->meta().created();
    if (!created) created = current->meta().created();
    QDateTime initial = created ? created->toLocalTime() : (fromFile.isValid() ? fromFile.toLocalTime() : QDateTime::currentDateTime());
    initial = std::clamp(initial, first, last);
    const std::optional<QDate> day = co_await pickDate(initial.date());
    if (!self || !day || context().currentNote() != current) co_return;
    const QTime timeOfDay = created ? created->toLocalTime().time() : initial.time();
    const QDateTime chosen(*day, timeOfDay);
    try {
        std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
        co_await repo->updateCreatedMs(current->id(), *day);
        if (!self) co_return;
    } catch (...) {
        if (self) showSnack(dhplm::tr2(zh, "Operation failed: ", "操作失败: ") + failureMessage(std::current_exception()));
        co_return;
    }
    current->meta().createdMs = chosen.toMSecsSinceEpoch();
    if (const auto entry = listed(current->file()); entry && entry != current) entry->meta().createdMs = current->meta().createdMs;
    co_await scan();
}

// ---- Inline rename ------------------------------------------------------------------

void HomePageLibrary::startInlineRename(const QString& file) {
    const std::shared_ptr<NoteEntry> note = listed(file);
    if (!note) return;
    inlineRenamePath_ = file;
    inlineRenameText_ = note->title();
    inlineRenameCursor_ = -1;
    Q_EMIT inlineRenameChanged();
}

void HomePageLibrary::keepInlineRenameTyping(const QString& text, int cursor) {
    if (!inlineRenamePath_) return;
    inlineRenameText_ = text;
    inlineRenameCursor_ = cursor;
}

void HomePageLibrary::cancelInlineRename() {
    if (!inlineRenamePath_) return;
    inlineRenamePath_.reset();
    Q_EMIT inlineRenameChanged();
}

void HomePageLibrary::submitInlineRename(const QString& file, const QString& text) {
    const std::shared_ptr<NoteEntry> note = listed(file);
    if (!note) {
        cancelInlineRename();
        return;
    }
    QCoro::connect(renameNote(note, text), this, [] {});
}

QCoro::Task<void> HomePageLibrary::renameNote(std::shared_ptr<NoteEntry> note, QString text) {
    QPointer<HomePageLibrary> self = this;
    const QString title = text.trimmed();
    const QString oldTitle = note->title();
    // Empty or unchanged input ends the mode and writes nothing.
    if (title.isEmpty() || title == oldTitle) {
        cancelInlineRename();
        co_return;
    }
    const bool zh = chinese();
    if (inlineRenamePath_) {
        inlineRenamePath_.reset();
        Q_EMIT inlineRenameChanged();
    }
    const qint64 now = context().services().clock->nowMs();
    note->setTitle(title);
    titleChanged(note);
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    // The open note may be another entry of the same file.
    const bool isCurrent = current && current->sameFile(*note);
    try {
        std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
        try {
            // One time for both stamps, so "updated" and "title_updated" agree.
            auto updating = repo->batchUpdateMeta({{note->id(), [title, now](IndexRecord& r) {
                                                       r.title = title;
                                                       r.titleUpdatedMs = now;
                                                       r.updated = now;
                                                   }}},
                                                  true);
            co_await std::move(updating);
        } catch (...) {
            // Refused (a locked vault): the list shows what the vault holds.
            if (self) {
                note->setTitle(oldTitle);
                titleChanged(note);
            }
            throw;
        }
        if (!self) co_return;
        // Tabs hold entries of their own: each of this note's takes the title.
        for (const auto& tab : peers_->openTabs()) {
            if (tab != note && tab->sameFile(*note)) tab->setTitle(title);
        }
        if (isCurrent) {
            if (current != note) current->setTitle(title);
            context().setSuppressDirtyMark(true);
            peers_->setTitleField(title);
            context().setSuppressDirtyMark(false);
        }
        // The panes that show the note, the open one among them.
        if (EditorPaneState* pane = peers_->mountedPaneOf(note->id())) pane->showRenamedTitle(title);
        if (context().isMounted()) context().requestRebuild();
        peers_->rebuildPanes();
        peers_->titleChangedEverywhere(note, oldTitle, title);
        const QStringList aliases = note->meta().aliases;
        auto keepingAliases = repo->batchUpdateMeta({{note->id(), [aliases](IndexRecord& r) { r.aliases = aliases; }}}, true);
        co_await std::move(keepingAliases);
        if (!self) co_return;
        co_await context().save(true);
        if (!self) co_return;
        showSnack(zh ? QStringLiteral("已重命名为\"%1\"").arg(title) : QStringLiteral("Renamed to \"%1\"").arg(title));
    } catch (...) {
        if (self) showSnack(dhplm::tr2(zh, "Rename failed: ", "重命名失败: ") + failureMessage(std::current_exception()));
    }
}
