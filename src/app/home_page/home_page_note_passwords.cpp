#include "app/home_page/home_page_note_passwords.h"

#include "app/home_page/home_page_context.h"
#include "core/library/library_tag_hooks.h"
#include "core/window_manager/window_message_bus.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "services/file_service/image_lru_cache.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace tessik::detail_home_page_note_passwords {

// The unlock-note dialog's check: only the stored note counts, never a
// copy a read cache still holds. A password that opens it is cached.
QCoro::Task<std::optional<QString>> checkPrimary(QString noteId, QString password) {
    NoteService::instance().clearPrimaryJsonCache(noteId);
    std::optional<Json> doc = co_await NoteService::instance().tryReadPrimaryJson(noteId, password);
    if (!doc) {
        FileService::instance().clearSessionCache(noteId);
        co_return HomePageNotePasswords::incorrectNotePassword();
    }
    FileService::instance().cacheNpPassword(noteId, password);
    co_return std::nullopt;
}

}  // namespace tessik::detail_home_page_note_passwords

namespace dnp = tessik::detail_home_page_note_passwords;

HomePageNotePasswords::HomePageNotePasswords(HomePageContext& page, std::unique_ptr<HomePageNotePasswordsPeers> peers)
    : HomePagePart(page, QStringLiteral("notePasswords")), peers_(std::move(peers)) {}

QString HomePageNotePasswords::incorrectNotePassword() {
    return bilingual(QStringLiteral("Incorrect note password. Please try again."), QStringLiteral("笔记密码不正确，请重试。"));
}

QString HomePageNotePasswords::relockedMessage() {
    return bilingual(QStringLiteral("All notes have been re-locked"), QStringLiteral("所有笔记已重新锁定"));
}

void HomePageNotePasswords::setCurrentNoteHasNp(bool on) {
    if (currentNoteHasNp_ == on) return;
    currentNoteHasNp_ = on;
    Q_EMIT changed();
}

bool HomePageNotePasswords::anyNotePasswordCached() const { return !FileService::instance().sessionCacheEmpty(); }

void HomePageNotePasswords::showSnack(const QString& text) {
    peers_->showTabsSnack(text);
}

QCoro::Task<std::optional<QString>> HomePageNotePasswords::askNotePassword(std::optional<QString> hint,
                                                                            MasterPasswordValidate validate) {
    // The user is awaited until the dialog ends, however it ends.
    struct Asking {
        QPointer<HomePageNotePasswords> part;
        explicit Asking(HomePageNotePasswords* p) : part(p) {
            if (++part->asking_ == 1) Q_EMIT part->askingChanged();
        }
        ~Asking() {
            if (part && --part->asking_ == 0) Q_EMIT part->askingChanged();
        }
    } asking(this);
    if (ask_) {
        QCoro::Task<std::optional<QString>> asked = ask_(std::move(hint), std::move(validate));
        std::optional<QString> typed = co_await std::move(asked);
        co_return typed;
    }
    MasterPasswordDialogOptions options;
    options.passwordHint = std::move(hint);
    options.onValidate = std::move(validate);
    QCoro::Task<MasterPasswordResult> shown =
        showMasterPasswordDialog(peers_->dialogHost(), MasterPasswordMode::unlockNote, std::move(options));
    const MasterPasswordResult result = co_await std::move(shown);
    if (!result.isSuccess()) co_return std::nullopt;
    co_return result.password;
}

QCoro::Task<std::optional<QString>> HomePageNotePasswords::unlockMaskedNote(std::shared_ptr<NoteEntry> entry) {
    QPointer<HomePageNotePasswords> self = this;
    if (!entry) co_return std::nullopt;
    const QString id = entry->id();
    if (NoteService::instance().primaryJsonExists(id)) {
        if (entry->meta().hasNp && !FileService::instance().getCachedNpPassword(id)) {
            std::optional<QString> hint;
            try {
                hint = FileService::instance().repo()->notePasswords().getNpHint(id);
            } catch (const std::exception&) {
            }
            MasterPasswordValidate validate = [id](QString password) { return dnp::checkPrimary(id, std::move(password)); };
            QCoro::Task<std::optional<QString>> asked = askNotePassword(hint, std::move(validate));
            const std::optional<QString> typed = co_await std::move(asked);
            if (!self || !typed || typed->isEmpty()) co_return std::nullopt;
            // A dialog double may answer without checking.
            if (!FileService::instance().getCachedNpPassword(id)) {
                const std::optional<QString> wrong = co_await dnp::checkPrimary(id, *typed);
                if (!self || wrong) co_return std::nullopt;
            }
        }
        // Tag renames and removals made while the note was locked reach its
        // stored document before the pane reads it.
        if (library::LibraryTagHooks* tagHooks = peers_->tagHooks()) {
            if (const std::optional<QString> password = FileService::instance().getCachedNpPassword(id);
                password && !tagHooks->pendingFor(id).isEmpty()) {
                co_await tagHooks->applyPending(id, *password);
                if (!self) co_return std::nullopt;
            }
        }
        entry->unmask();
        co_return QString();
    }
    std::optional<QString> body = co_await readPlainWithMkOrNp(id);
    if (!self || !body) co_return std::nullopt;
    entry->unmask();
    co_return body;
}

QCoro::Task<std::optional<QString>> HomePageNotePasswords::readPlainWithMkOrNp(QString noteId) {
    QPointer<HomePageNotePasswords> self = this;
    FileService& files = FileService::instance();
    bool protectedNote = true;
    try {
        protectedNote = co_await files.hasNotePassword(noteId);
    } catch (const std::exception&) {
        // Unknown counts as protected.
    }
    if (!protectedNote) {
        try {
            QString text = co_await files.readPlainDirect(noteId);
            co_return text;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[NotePasswords] reading a note failed:" << e.what();
            co_return std::nullopt;
        }
    }
    if (std::optional<QString> cached = co_await files.readWithCacheOrNull(noteId)) co_return cached;
    if (!self) co_return std::nullopt;
    std::optional<QString> hint;
    try {
        hint = files.repo()->notePasswords().getNpHint(noteId);
    } catch (const std::exception&) {
    }
    auto kept = std::make_shared<std::optional<QString>>();
    MasterPasswordValidate validate = [noteId, kept](QString password) -> QCoro::Task<std::optional<QString>> {
        try {
            QString text = co_await FileService::instance().readWithPasswordAndCache(noteId, password);
            *kept = std::move(text);
            co_return std::nullopt;
        } catch (const std::exception&) {
            FileService::instance().clearSessionCache(noteId);
            co_return HomePageNotePasswords::incorrectNotePassword();
        }
    };
    QCoro::Task<std::optional<QString>> asked = askNotePassword(hint, std::move(validate));
    const std::optional<QString> typed = co_await std::move(asked);
    if (!self || !typed || typed->isEmpty()) co_return std::nullopt;
    if (*kept) co_return **kept;
    std::optional<QString> again = co_await files.readWithCacheOrNull(noteId);
    co_return again;
}

QCoro::Task<std::optional<QString>> HomePageNotePasswords::notePasswordFor(QString noteId, bool askAgain) {
    QPointer<HomePageNotePasswords> self = this;
    FileService& files = FileService::instance();
    if (!askAgain) {
        if (std::optional<QString> cached = files.getCachedNpPassword(noteId)) co_return cached;
    }
    std::optional<QString> hint;
    try {
        hint = files.repo()->notePasswords().getNpHint(noteId);
    } catch (const std::exception&) {
    }
    MasterPasswordValidate validate = [noteId](QString password) { return dnp::checkPrimary(noteId, std::move(password)); };
    QCoro::Task<std::optional<QString>> asked = askNotePassword(hint, std::move(validate));
    const std::optional<QString> typed = co_await std::move(asked);
    if (!self || !typed || typed->isEmpty()) co_return std::nullopt;
    // A dialog double may answer without checking.
    if (files.getCachedNpPassword(noteId) != typed) {
        const std::optional<QString> wrong = co_await dnp::checkPrimary(noteId, *typed);
        if (!self || wrong) co_return std::nullopt;
    }
    co_return typed;
}

QCoro::Task<bool> HomePageNotePasswords::ensureUnlockedOrSnack(QString purpose) {
    QPointer<HomePageNotePasswords> self = this;
    try {
        std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
        co_await repo->ensureUnlocked(bilingual(QStringLiteral("Enter vault password to "), QStringLiteral("请输入库密码以")) + purpose);
        co_return true;
    } catch (const std::exception&) {
    }
    if (self) {
        showSnack(bilingual(QStringLiteral("Vault password required to "), QStringLiteral("需要库密码才能")) + purpose);
    }
    co_return false;
}

void HomePageNotePasswords::lockAllNotes() {
    if (!context().isMounted()) return;
    // 1. What protected panes hold goes to the note store first.
    peers_->flushProtectedPanes();
    // 2.
    FileService::instance().clearAllSessionCache();
    // 3.
    for (const std::shared_ptr<NoteEntry>& entry : context().listedNotes()) {
        if (!entry || !entry->meta().hasNp) continue;
        entry->mask();
        NoteService::instance().clearPrimaryJsonCache(entry->id());
        ImageLruCache::instance().evictForNote(entry->id());
    }
    // 4.
    peers_->closeProtectedTabs();
    // 5.
    setCurrentNoteHasNp(false);
    // 6. The other windows drop what they hold of protected notes.
    try {
        WindowMessage message(QStringLiteral("lock_all_notes"), Json::object(), 0, *context().services().clock);
        WindowMessageBus::instance().broadcast(std::move(message));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NotePasswords] lock_all_notes broadcast failed:" << e.what();
    }
    // 7.
    context().requestRebuild();
    Q_EMIT changed();
    peers_->saveSessionState();
    SignalService::instance().post(SignalType::saved, relockedMessage());
    // 8. A note that stays current is asked for again.
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (current && current->isMasked()) peers_->reloadMaskedCurrent(current);
}
