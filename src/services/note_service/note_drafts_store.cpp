// Editor drafts: one file per note outside the vault, in the folder
// "drafts" of the application support folder, named by the SHA-256 of the
// note's file path. Writes go through one process-wide SaveManager.
#include "platform/app_paths.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/note_drafts.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/note_service/note_service.h"
#include "services/save_manager/save_manager.h"
#include "utils/coro.h"
#include "foundation/io/private_files.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

SaveManager& NoteService::draftSaver() {
    if (draftSave_) return *draftSave_;
    static SaveManager shared;
    return shared;
}

QString NoteService::draftRootDir() const {
    const QString dir = draftRootOverride_.isEmpty() ? note_drafts::rootDir() : draftRootOverride_;
    private_files::makeFolders(dir);
    return dir;
}

QString NoteService::draftKeyForNote(const NoteEntry& entry) { return note_drafts::keyForNoteFile(entry.file()); }

QString NoteService::draftFileForNote(const NoteEntry& entry) const {
    return QDir(draftRootDir()).filePath(draftKeyForNote(entry) + QStringLiteral(".draft.json.enc"));
}

QString NoteService::computeBaseMarkdownHash(const NoteEntry& entry) {
    return crypto_core::sha256Hex(serialize(entry.meta(), entry.text()).toUtf8());
}

QCoro::Task<void> NoteService::saveDraftPayloadJson(std::shared_ptr<NoteEntry> entry, QString draftJson, bool seal) {
    const QString file = draftFileForNote(*entry);
    const quint64 discards = draftDiscards_.value(file);
    const QString baseHash = computeBaseMarkdownHash(*entry);
    std::optional<Json> parsed = json::parse(draftJson);
    if (!parsed || !parsed->is_object()) co_return;
    Json& draft = *parsed;
    if (!draft.contains("format")) draft["format"] = "qvnote.draft";
    if (!draft.contains("schema_version")) draft["schema_version"] = 1;
    draft["base_markdown_hash"] = json::toStd(baseHash);
    draft["updated_at"] = nowMs();
    QString text = json::dumpString(draft);
    if (seal) {
        // Sealed with the key of the vault open now, whatever opens while the
        // note's creation is awaited.
        std::shared_ptr<EncryptedRepo> r = repo();
        // The first drafts of a new note come while its creation may still be
        // writing the record that holds its key.
        if (!isChildWindow()) co_await NoteCreationService::instance().ensurePersisted(entry->id());
        const QByteArray sealed = co_await r->noteKeys().encryptDraftPayloadWithNoteDek(std::move(text), entry->id());
        text = QString::fromUtf8(sealed);
    }
    // Discarded while it was sealed: this older copy must not come back.
    if (draftDiscards_.value(file) != discards) co_return;
    co_await draftSaver().save(file, std::move(text));
}

QCoro::Task<void> NoteService::discardDraftCopy(std::shared_ptr<NoteEntry> entry) {
    const QString file = draftFileForNote(*entry);
    ++draftDiscards_[file];
    // A copy queued before lands now rather than after the removal.
    co_await draftSaver().flushAll();
    co_await deleteDraft(std::move(entry));
}

QCoro::Task<std::optional<QString>> NoteService::tryReadDraftPayloadJson(std::shared_ptr<NoteEntry> entry, bool open,
                                                                        std::optional<QString> npPassword) {
    const QString file = draftFileForNote(*entry);
    auto readFile = [file]() -> std::optional<QByteArray> {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    };
    std::optional<QByteArray> bytes = co_await coro::inBackground(std::move(readFile));
    if (!bytes) co_return std::nullopt;
    if (!open) co_return QString::fromUtf8(*bytes);
    if (entry->meta().hasNp && !npPassword) co_return std::nullopt;
    try {
        std::shared_ptr<EncryptedRepo> r = repo();
        QString plain = co_await r->noteKeys().decryptDraftPayloadWithNoteDek(entry->id(), std::move(*bytes), npPassword);
        co_return plain;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NoteService] draft does not open:" << e.what();
        co_return std::nullopt;
    }
}

bool NoteService::isDraftMatchingBase(const QString& draftJson, const NoteEntry& entry) const {
    std::optional<Json> parsed = json::parse(draftJson);
    if (!parsed || !parsed->is_object()) return false;
    auto it = parsed->find("base_markdown_hash");
    if (it == parsed->end() || !it->is_string()) return false;
    const QString hash = json::toQ(it->get<std::string>());
    return !hash.isEmpty() && hash == computeBaseMarkdownHash(entry);
}

QCoro::Task<void> NoteService::deleteDraft(std::shared_ptr<NoteEntry> entry) {
    const QString file = draftFileForNote(*entry);
    auto remove = [file] {
        if (QFileInfo::exists(file)) QFile::remove(file);
    };
    co_await coro::inBackground(std::move(remove));
}

void NoteService::deleteDraftFilesOfNote(const QString& noteId, const QString& notesDir) {
    const QDir root(draftRootDir());
    for (const char* suffix : {".md.enc", ".enc", ".md"}) {
        const QString notePath = QDir(notesDir).filePath(noteId + QLatin1String(suffix));
        const QString draft = root.filePath(note_drafts::keyForNoteFile(notePath) + QStringLiteral(".draft.json.enc"));
        if (QFileInfo::exists(draft) && !QFile::remove(draft)) {
            qWarning().noquote() << "[NoteService] a draft of a deleted note could not be removed";
        }
    }
}
