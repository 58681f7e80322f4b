#include "app/home_page/library/derived_note_loader.h"

#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

namespace derived_note_loader {

QCoro::Task<std::optional<Json>> load(Sources sources, QString noteId) {
    std::shared_ptr<EncryptedRepo> repo = sources.repo.lock();
    if (!repo) co_return std::nullopt;
    // A locked vault says nothing of its notes: none here would drop them
    // from the index as gone.
    if (!repo->isUnlocked()) throw enc_errors::vaultNotUnlocked();
    try {
        // Asked first: the cache holds an opened protected note in the clear.
        auto asking = repo->notePasswords().hasNotePassword(noteId);
        if (co_await std::move(asking)) co_return std::nullopt;
    } catch (...) {
        // Locked while it was asked.
        if (!repo->isUnlocked()) throw enc_errors::vaultNotUnlocked();
        qWarning().noquote() << "[Derived] note password check failed for" << noteId << ":"
                             << failureMessage(std::current_exception());
        co_return std::nullopt;
    }
    try {
        std::optional<Json> doc = sources.cached ? sources.cached(noteId) : std::nullopt;
        if (!doc) {
            try {
                auto reading = repo->readPrimaryJson(noteId);
                doc = co_await std::move(reading);
            } catch (...) {
            }
        }
        const qint64 now = sources.nowMs ? sources.nowMs() : 0;
        if (doc) co_return note_index_json::primaryJsonToIndexJson(noteId, std::move(*doc), sources.resolve, now);
        auto reading = repo->noteKeys().readPlain(noteId);
        const QString text = co_await std::move(reading);
        co_return note_index_json::markdownToIndexJson(text, now);
    } catch (...) {
        if (!repo->isUnlocked()) throw enc_errors::vaultNotUnlocked();
        qWarning().noquote() << "[Derived] note not loaded:" << noteId << ":" << failureMessage(std::current_exception());
        co_return std::nullopt;
    }
}

}  // namespace derived_note_loader
