// Note files: each note's content is one sealed file in "notes" (or ".trash"
// while the note is trashed), sealed with the note's own data key. The key
// opens through the record's "mk" wrap, or through "np" with the note
// password while the note has one.
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/crypto_core_padded.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/encrypted_repo_parts.h"
#include "services/enc_store/note_keys.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/note_file_opening.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/primary_json_write.h"
#include "utils/json_view.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tessik::detail_note_files {


// Small texts are sealed where the caller runs; large ones on a worker, so
// that a long note never stalls the interface.
QCoro::Task<QByteArray> sealNoteText(SecureBytes key, QByteArray utf8) {
    if (utf8.size() <= EncryptedRepo::kInlineSealLimit) {
        QByteArray sealed = crypto_core::encryptBytesWithDek(key, utf8);
        wipeBytes(utf8);
        co_return sealed;
    }
    auto job = [key = std::move(key), utf8 = std::move(utf8)]() mutable {
        QByteArray sealed = crypto_core::encryptBytesWithDek(key, utf8);
        wipeBytes(utf8);
        return sealed;
    };
    QByteArray sealed = co_await coro::inBackground(std::move(job));
    co_return sealed;
}

// A short note's document, opened where the caller runs.
Json openShortNoteJson(const SecureBytes& key, const QByteArray& sealed) {
    QByteArray plain = crypto_core::decryptBytesWithDek(key, sealed);
    return note_file_opening::noteJsonOf(plain);
}

QCoro::Task<Json> openNoteJson(SecureBytes key, QByteArray sealed) {
    if (sealed.size() <= EncryptedRepo::kInlineSealLimit) co_return openShortNoteJson(key, sealed);
    Json doc = co_await crypto_core::decryptAndParseInBackground(std::move(key), std::move(sealed));
    co_return doc;
}

QCoro::Task<QString> openNoteText(SecureBytes key, QByteArray sealed) {
    if (sealed.size() <= EncryptedRepo::kInlineSealLimit) co_return crypto_core::decryptTextWithDek(key, sealed);
    auto job = [key = std::move(key), sealed = std::move(sealed)] { return crypto_core::decryptTextWithDek(key, sealed); };
    QString text = co_await enc_io::run(std::move(job));
    co_return text;
}

// Finishes a write's turn however the write ends.
struct TurnDone {
    std::shared_ptr<QPromise<void>> turn;
    ~TurnDone() { turn->finish(); }
};

// Lets the held index writes go however the note write ends; one never
// released as landed counts as not landed.
struct HeldIndexWrite {
    IndexStore& index;
    std::shared_ptr<IndexStore::WriteHold> hold;
    void release(bool landed) { index.release(hold, landed); }
    ~HeldIndexWrite() { index.release(hold, false); }
};

// A kept note's tree up to this size of text stays for the job's next note
// to be read into; a larger one goes with its note.
constexpr qsizetype kKeptTreeUpTo = 256 * 1024;

}  // namespace tessik::detail_note_files

using note_file_opening::kJsonEnc;
using note_file_opening::kMd;
using note_file_opening::kMdEnc;
using tessik::detail_note_files::openNoteJson;
using tessik::detail_note_files::openNoteText;
using tessik::detail_note_files::openShortNoteJson;
using note_file_opening::noteJsonOf;
using note_file_opening::schemaOf;
using tessik::detail_note_files::sealNoteText;

QCoro::Task<std::shared_ptr<IndexRecord>> EncryptedRepo::Parts::getRecordQuiet(QString id) {
    auto self = repo_.shared_from_this();
    if (const IndexRecord* r = repo_.findRecord(id)) co_return std::make_shared<IndexRecord>(*r);
    co_await repo_.loadIndex();
    if (const IndexRecord* r = repo_.findRecord(id)) co_return std::make_shared<IndexRecord>(*r);
    throw enc_errors::recordMissing(id);
}

QCoro::Task<SecureBytes> EncryptedRepo::Parts::openNoteKey(IndexRecord record, std::optional<QString> npPassword,
                                                    std::optional<QString> npKeyB64, bool hasNpFlagProtects) {
    auto self = repo_.shared_from_this();
    const bool isProtected = hasNpFlagProtects ? record.isProtected() : record.hasWrap("np");
    if (!npPassword) {
        if (!npKeyB64 || !isProtected) {
            if (isProtected) throw enc_errors::notePasswordRequired();
            const SecureBytes& mk = repo_.requireMk(enc_errors::vaultNotUnlocked);
            if (!record.hasWrap("mk")) throw enc_errors::noDekWrap();
            co_return crypto_core::unwrapDek(mk, Wrapped::fromJson(record.wraps.at("mk")));
        }
        if (!record.hasWrap("np")) throw enc_errors::noDekWrap();
        try {
            QByteArray raw = crypto_core::b64d(*npKeyB64);
            const SecureBytes key = SecureBytes::fromByteArray(raw);
            wipeBytes(raw);
            co_return crypto_core::unwrapDek(key, Wrapped::fromJson(record.wraps.at("np")));
        } catch (const std::exception&) {
            throw enc_errors::npBadPassword();
        }
    }

    if (!record.hasWrap("np")) throw enc_errors::noteNotLocked();
    SecureBytes key = co_await note_keys::openNpWrap(record.wraps.at("np"), *npPassword);
    co_return key;
}

// ---- Creating --------------------------------------------------------------

QCoro::Task<IndexRecord> EncryptedRepo::createNote(QString kind, QStringList tags, QString title,
                                                   std::optional<QString> initialPlain) {
    auto self = shared_from_this();
    const SecureBytes& mk = requireMk(enc_errors::createProhibited);
    const qint64 now = nowMs();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    SecureBytes dek = crypto_core::randKey();
    Json wraps = Json::object();
    wraps["mk"] = crypto_core::wrapDek(mk, dek).toJson();

    QString path;
    QString text;
    if (initialPlain && !initialPlain->isEmpty()) {
        path = ctx_->layout.noteFile(id, kMdEnc);
        text = *initialPlain;
    } else {
        const QString blockId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        primary_note::FirstDocument first;
        first.noteId = id;
        first.title = title;
        first.kind = kind;
        first.createdMs = now;
        first.root = Json::array({json::toStd(blockId)});
        first.blocks = Json::object();
        first.blocks[json::toStd(blockId)] = primary_note::textBlock(blockId, QStringLiteral("paragraph"), QString());
        path = ctx_->layout.noteFile(id, kJsonEnc);
        text = json::dumpString(primary_note::firstDocument(first));
    }
    const QByteArray sealed = co_await sealNoteText(dek, text.toUtf8());
    co_await writeAtomic(path, sealed);

    IndexRecord record = IndexRecord::make(id, kind, title, tags, false, false, false, now, now, wraps);
    // Pending like every other creation: a reload before the save lands
    // keeps it.
    parts_->index_.insertFront(record, true);
    co_await saveIndex();
    co_return record;
}

// ---- Primary documents -----------------------------------------------------

QCoro::Task<std::optional<Json>> EncryptedRepo::readPrimaryJson(QString noteId, std::optional<QString> npKeyB64,
                                                                std::optional<QString> npPassword) {
    auto self = shared_from_this();
    if (std::optional<NoteReadBatcher::Reading> reading = parts_->batchedRead(*ctx_, noteId, npKeyB64, npPassword, {}, {})) {
        NoteReadBatcher::Outcome got = co_await std::move(*reading);
        if (got.failure) std::rethrow_exception(got.failure);
        if (!got.document) co_return std::nullopt;
        // Locked while the file was read: opened with a key no longer held.
        requireMk(enc_errors::vaultNotUnlocked);
        co_return std::move(got.document);
    }
    const QString inNotes = ctx_->layout.noteFile(noteId, kJsonEnc);
    const QString inTrash = ctx_->layout.trashFile(noteId, kJsonEnc);
    std::optional<IndexRecord> known = parts_->index_.copy(noteId);
    const bool trashedFirst = known && known->trashed;
    auto readFile = [first = trashedFirst ? inTrash : inNotes, second = trashedFirst ? inNotes : inTrash] {
        std::optional<QByteArray> bytes = enc_io::readIfExists(first);
        return bytes ? bytes : enc_io::readIfExists(second);
    };
    std::optional<QByteArray> sealed = co_await enc_io::run(std::move(readFile));
    if (!sealed) co_return std::nullopt;
    if (!known) {
        std::shared_ptr<IndexRecord> reloaded = co_await getRecord(noteId);
        known = *reloaded;
        if (known->trashed) {
            // Reloaded as trashed: read again, the trash first.
            auto reread = [inNotes, inTrash] {
                std::optional<QByteArray> bytes = enc_io::readIfExists(inTrash);
                return bytes ? bytes : enc_io::readIfExists(inNotes);
            };
            sealed = co_await enc_io::run(std::move(reread));
            if (!sealed) co_return std::nullopt;
        }
    }
    const IndexRecord record = *known;

    SecureBytes key = co_await parts_->openNoteKey(record, npPassword, npKeyB64, false);
    Json doc = co_await openNoteJson(std::move(key), std::move(*sealed));
    if (!primary_note::isKnownDocument(doc)) throw enc_errors::unknownSchema(schemaOf(doc));
    co_return doc;
}

std::optional<NoteReadBatcher::Reading> EncryptedRepo::Parts::batchedRead(
    const VaultContext& ctx, const QString& noteId, const std::optional<QString>& npKeyB64,
    const std::optional<QString>& npPassword, std::function<void(const Json&)>&& keep,
    std::function<void(JsonView)>&& see) {
    // The common read, through the vault's key: batched with the others
    // asked for meanwhile. Where the note lives first; a copy in the other
    // folder only when that is all there is.
    const IndexRecord* stored = index_.find(noteId);
    if (!stored || npKeyB64 || npPassword || !ctx.mk || stored->hasWrap("np") || !stored->hasWrap("mk") ||
        !reads_.servesThisThread()) {
        return std::nullopt;
    }
    // The folders and key of the reads before, while they hold: the key
    // goes with the last read that has it.
    std::shared_ptr<const NoteReadBatcher::Place> place = readPlace_.lock();
    if (!place || place->mk != *ctx.mk || place->layout.notesDir != ctx.layout.notesDir ||
        place->layout.trashDir != ctx.layout.trashDir) {
        place = std::make_shared<const NoteReadBatcher::Place>(NoteReadBatcher::Place{ctx.layout, *ctx.mk});
        readPlace_ = place;
    }
    NoteReadBatcher::Request request{noteId, stored->trashed, std::move(place), stored->wraps, std::move(keep), std::move(see)};
    return reads_.read(std::move(request));
}

// ---- Opening on a worker -----------------------------------------------------

Json note_file_opening::noteJsonOf(QByteArray& plain) {
    std::optional<Json> obj = json::parseObject(plain);
    wipeBytes(plain);
    if (!obj) {
        throw CryptoError(QStringLiteral("The note document is not a JSON object"),
                          QStringLiteral("笔记文档不是 JSON 对象"), QStringLiteral("sealed_format"));
    }
    return std::move(*obj);
}

QString note_file_opening::schemaOf(const Json& doc) {
    auto text = [](const Json& v) { return v.is_string() ? json::toQ(v.get<std::string>()) : json::dumpString(v); };
    if (auto f = doc.find("format"); f != doc.end()) return text(*f);
    if (auto s = doc.find("schema"); s != doc.end()) return text(*s);
    return QStringLiteral("null");
}

bool note_file_opening::seenAsView(const std::function<void(JsonView)>& see, const SecureBytes& dek,
                                   const QByteArray& sealed, QByteArray& plain, crypto_core::SealOpener* opener,
                                   JsonView::KeyCheck keys) {
    // Room for the parser to read it in place: no copy of the plain text.
    plain = opener ? opener->open(dek, sealed, JsonView::kInPlacePadding, std::move(plain))
                   : crypto_core::decryptBytesWithDekPadded(dek, sealed, JsonView::kInPlacePadding, std::move(plain));
    struct Wipe {
        QByteArray& bytes;
        ~Wipe() {
            if (!bytes.isEmpty()) explicit_bzero(bytes.data(), size_t(bytes.size()));
            bytes.resize(0);
        }
    } wipe{plain};
    bool seen = false;
    // The look at the format needs no check of its own with KeyCheck::byReader:
    // a note it sends on `see` checks, and one it turns away is read as a tree.
    JsonView::read(plain, [&](JsonView doc) {
        auto text = [&](std::string_view key) {
            const std::optional<JsonView> v = doc.find(key);
            return v && v->isString() ? v->text() : std::string_view();
        };
        if (!doc.isObject() || (text("format") != primary_note::kFormat && text("schema") != "blocks_v1_primary")) return;
        see(doc);
        seen = true;
    }, keys);
    return seen;
}

void EncryptedRepo::Parts::openReadsOnWorker(std::span<const NoteReadBatcher::Request* const> requests,
                                             std::span<NoteReadBatcher::Outcome* const> outcomes) {
    using note_file_opening::HeldFolder;
    constexpr std::size_t kGroup = atomic_file::kSmallReadGroup;
    // The sealed files of a group, read into this worker's memory job after
    // job; a buffer a large note grew is let go of after the job.
    thread_local QByteArray sealedOf[kGroup];
    struct Shrink {
        ~Shrink() {
            for (QByteArray& b : sealedOf) {
                if (b.capacity() > 256 * 1024) b = QByteArray();
            }
        }
    } shrink;
    // One cipher for the job's note keys, keyed again only when the
    // vault's key changes between its reads.
    std::optional<crypto_core::DekUnwrapper> keys;
    crypto_core::SealOpener opener;
    NoteReadBatcher::Scratch scratch;
    scratch.opener = &opener;
    // The folders of the notes' place, opened once for the run of notes
    // that share it: each read then skips the walk of the vault's path.
    const NoteReadBatcher::Place* heldFor = nullptr;
    std::optional<HeldFolder> notes;
    std::optional<HeldFolder> trash;
    std::size_t at = 0;
    while (at < requests.size()) {
        const NoteReadBatcher::Place* place = requests[at]->place.get();
        if (place != heldFor) {
            notes.emplace(place->layout.notesDir);
            trash.emplace(place->layout.trashDir);
            heldFor = place;
        }
        std::size_t inGroup = 0;
        while (inGroup < kGroup && at + inGroup < requests.size() && requests[at + inGroup]->place.get() == place) ++inGroup;
        // The group's files are read together from the folder each note
        // is listed in; what that leaves undone (the other folder, a
        // failure) each note reads as it would alone.
        note_file_opening::readGroup(
            inGroup, *notes, *trash, sealedOf,
            [&](std::size_t j) { return std::pair<const QString&, bool>(requests[at + j]->id, requests[at + j]->trashed); },
            [&](std::size_t j, std::exception_ptr error) { outcomes[at + j]->failure = std::move(error); },
            [&](std::size_t j, const char* native, QByteArray& sealed, std::optional<atomic_file::SmallRead> got) {
                const NoteReadBatcher::Request& request = *requests[at + j];
                NoteReadBatcher::Outcome& out = *outcomes[at + j];
                try {
                    const VaultLayout& layout = place->layout;
                    auto inNotes = [&] { return layout.noteFile(request.id, kJsonEnc); };
                    auto inTrash = [&] { return layout.trashFile(request.id, kJsonEnc); };
                    auto firstPath = [&] { return request.trashed ? inTrash() : inNotes(); };
                    auto secondPath = [&] { return request.trashed ? inNotes() : inTrash(); };
                    const HeldFolder& first = request.trashed ? *trash : *notes;
                    const HeldFolder& second = request.trashed ? *notes : *trash;
                    std::optional<SecureBytes> dek;
                    auto openNote = [&](const QByteArray& bytes) {
                        if (!dek) {
                            if (!keys || !keys->opensUnder(place->mk)) keys.emplace(place->mk);
                            dek = keys->unwrap(request.wraps.at("mk"));
                        }
                        out = NoteReadBatcher::Outcome{};
                        openSealedOnWorker(*dek, bytes, request.see, request.keep, out, &scratch);
                    };
                    note_file_opening::readAndOpen(first, second, native, firstPath, secondPath, sealed, got, openNote);
                } catch (...) {
                    out = NoteReadBatcher::Outcome{};
                    out.failure = std::current_exception();
                }
            });
        at += inGroup;
    }
}

void EncryptedRepo::Parts::openSealedOnWorker(const SecureBytes& dek, const QByteArray& sealed,
                                       const std::function<void(JsonView)>& see,
                                       const std::function<void(const Json&)>& keep, NoteReadBatcher::Outcome& out,
                                       NoteReadBatcher::Scratch* scratch) {
    if (see) {
        QByteArray own;
        QByteArray& plain = scratch ? scratch->plain : own;
        if (note_file_opening::seenAsView(see, dek, sealed, plain, scratch ? scratch->opener : nullptr)) {
            out.kept = true;
            return;
        }
    }
    // Short and long notes fail with the words they fail with elsewhere.
    const bool shortNote = sealed.size() <= kInlineSealLimit;
    // Opened as a lone read is, a note fails with the words a lone read's does.
    const auto openAlone = [&] { return shortNote ? openShortNoteJson(dek, sealed) : crypto_core::decryptAndParse(dek, sealed); };
    // Opened into the scratch's room and parsed there: the room's memory
    // stays for the next note, its text does not.
    const auto parseInScratch = [&](const auto& parse) {
        QByteArray& plain = scratch->plain;
        plain = scratch->opener ? scratch->opener->open(dek, sealed, 0, std::move(plain))
                                : crypto_core::decryptBytesWithDekPadded(dek, sealed, 0, std::move(plain));
        auto parsed = parse(std::as_const(plain));
        if (!plain.isEmpty()) explicit_bzero(plain.data(), size_t(plain.size()));
        plain.resize(0);
        return parsed;
    };
    if (scratch && keep) {
        bool large = false;
        const bool parsed = parseInScratch([&](const QByteArray& plain) {
            large = plain.size() > tessik::detail_note_files::kKeptTreeUpTo;
            return json::parseObjectInto(plain, scratch->tree);
        });
        if (!parsed) scratch->tree = openAlone();
        Json& doc = scratch->tree;
        // A large note's tree is not held for the next.
        struct Let {
            Json& doc;
            bool go;
            ~Let() {
                if (!go) return;
                json::releaseTree(doc);
                doc = Json();
            }
        } let{doc, large};
        if (!primary_note::isKnownDocument(doc)) throw enc_errors::unknownSchema(schemaOf(doc));
        keep(doc);
        out.kept = true;
        return;
    }
    Json doc;
    if (scratch) {
        std::optional<Json> parsed = parseInScratch([](const QByteArray& plain) { return json::parseObject(plain); });
        doc = parsed ? std::move(*parsed) : openAlone();
    } else {
        doc = openAlone();
    }
    if (!primary_note::isKnownDocument(doc)) throw enc_errors::unknownSchema(schemaOf(doc));
    if (keep) {
        keep(doc);
        out.kept = true;
        json::releaseTree(doc);
        return;
    }
    out.document = std::move(doc);
}

QCoro::Task<void> EncryptedRepo::writePrimaryJson(QString noteId, Json document, PrimaryWrite options) {
    auto self = shared_from_this();
    requireMk(enc_errors::writeProhibited);
    // The turn is taken before anything waits: a later write of this note
    // lands after this one even when its content is sealed sooner.
    std::shared_ptr<QPromise<void>> previous = parts_->noteWrites_.value(noteId);
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    parts_->noteWrites_.insert(noteId, turn);
    tessik::detail_note_files::TurnDone done{turn};
    std::shared_ptr<IndexRecord> stored = co_await getRecord(noteId);
    if (!stored->hasWrap("mk")) throw enc_errors::noMkWrapForSave();
    SecureBytes dek = crypto_core::unwrapDek(requireMk(enc_errors::writeProhibited),
                                             Wrapped::fromJson(stored->wraps.at("mk")));
    // A trashed note is written where its files are, so that the trash
    // never holds an older copy than "notes" and a restore never has to
    // choose between two.
    const QString path = stored->trashed ? ctx_->layout.trashFile(noteId, kJsonEnc) : ctx_->layout.noteFile(noteId, kJsonEnc);
    QByteArray sealed;
    bool preSealedUsed = false;
    if (options.preSealed && options.sealedWith && *options.sealedWith == dek) {
        preSealedUsed = true;
        sealed = std::move(*options.preSealed);
        // Let go of at once: the caller who sealed it wipes its own copy,
        // which is then the only one (this frame outlives the caller's
        // next steps, and a wipe of a shared buffer copies it first).
        options.preEncodedJson.reset();
    } else {
        // No sealed text, or one sealed before the note's key changed.
        QByteArray text = options.preEncodedJson ? std::move(*options.preEncodedJson) : json::dump(document);
        sealed = co_await sealNoteText(std::move(dek), std::move(text));
    }
    if (previous) {
        QFuture<void> before = previous->future();
        if (!before.isFinished()) co_await before;
    }

    // The bytes sealed and already being written beside the file: renamed
    // into place in this write's turn, or dropped when they no longer fit.
    std::shared_ptr<EarlyAtomicWrite> early = std::move(options.earlyWrite);
    if (early && (!preSealedUsed || !ctx_->plainWrites || early->path() != path)) {
        early->discard();
        early.reset();
    }

    if (!options.mutateMeta) {
        if (early) {
            QFuture<void> landed = early->commit();
            co_await landed;
        } else {
            co_await writeAtomic(path, sealed);
        }
        turn->finish();
        if (parts_->noteWrites_.value(noteId) == turn) parts_->noteWrites_.remove(noteId);
        if (options.silent) co_await saveIndex();
        co_return;
    }

    // The record changes now and the index is sealed while the note file is
    // written; the index lands only after the file (see holdWrites).
    tessik::detail_note_files::HeldIndexWrite held{parts_->index_, parts_->index_.holdWrites()};
    const std::optional<IndexRecord> former = parts_->index_.copy(noteId);
    const qint64 now = nowMs();
    const bool found = parts_->index_.update(noteId, [&](IndexRecord& r) {
        options.mutateMeta(r);
        if (!options.silent) r.updated = now;
    });
    if (!found) {
        qWarning().noquote() << "[EncryptedRepo] writePrimaryJson: record vanished before the write, id=" << noteId;
    }
    const std::optional<IndexRecord> after = parts_->index_.copy(noteId);
    const bool later = found && options.indexLater && !options.silent && !stored->hasWrap("np");
    // Listed before the index save starts, so that no save landing meanwhile
    // takes the note off the list before its file is written.
    std::optional<QCoro::Task<void>> listing;
    if (later) listing.emplace(parts_->unsaved_.list(noteId, parts_->index_.changeMark()));
    // A save nobody waits for starts once the file is on disk, so that the
    // index's bytes do not share the disk with it.
    std::optional<QCoro::Task<void>> indexSave;
    if (!later) indexSave.emplace(saveIndex());
    std::exception_ptr failure;
    try {
        if (listing) co_await *listing;
        if (early) {
            QFuture<void> landed = early->commit();
            co_await landed;
        } else {
            co_await writeAtomic(path, sealed);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The file keeps its former document: so does its record, unless
        // something else changed it meanwhile.
        if (former && after && parts_->index_.copy(noteId) == after) {
            parts_->index_.update(noteId, [&](IndexRecord& r) { r = *former; });
        }
        held.release(false);
        try {
            if (indexSave) co_await *indexSave;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[EncryptedRepo] index save after a failed note write:" << e.what();
        }
        std::rethrow_exception(failure);
    }
    held.release(true);
    turn->finish();
    if (parts_->noteWrites_.value(noteId) == turn) parts_->noteWrites_.remove(noteId);
    if (later) {
        // Encoding 10,000 records takes milliseconds here: the save is
        // acknowledged first.
        parts_->keepSaving(saveIndex(true));
        co_return;
    }
    co_await *indexSave;
}

QCoro::Task<void> EncryptedRepo::Parts::repairUnsavedRecords(std::optional<QStringList> read) {
    auto self = repo_.shared_from_this();
    const VaultLayout layout = ctx_->layout;
    QStringList ids;
    if (read) {
        ids = std::move(*read);
    } else {
        auto readIds = [layout] { return UnsavedRecords::readFile(layout); };
        ids = co_await enc_io::run(std::move(readIds));
    }
    if (ids.isEmpty()) co_return;
    unsaved_.foundInFile(ids);
    QStringList repaired;
    for (const QString& id : ids) {
        const IndexRecord* r = repo_.findRecord(id);
        if (!r || r->hasWrap("np") || !r->hasWrap("mk")) continue;
        const qint64 recorded = r->updated;
        std::optional<Json> document;
        try {
            std::optional<Json> read = co_await repo_.readPrimaryJson(id);
            document = std::move(read);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[EncStore] a note listed as unsaved cannot be read; its record stays:" << id << e.what();
            continue;
        }
        if (!document) continue;
        const NoteMeta meta = primary_note::readMeta(*document);
        // Only a document newer than its record: when the index did land
        // before the kill, the record was stamped no earlier than the
        // document and may hold later changes of its own (a pin).
        if (!meta.updatedMs || *meta.updatedMs <= recorded) continue;
        IndexRecord next = *r;
        listed_fields::copy(meta, next);
        next.updated = *meta.updatedMs;
        if (next == *r) continue;
        index_.update(id, [&](IndexRecord& rec) { rec = next; });
        unsaved_.keep(id, index_.changeMark());
        repaired << id.left(8);
    }
    if (!repaired.isEmpty()) {
        qDebug().noquote() << "[EncStore] put right" << repaired.size() << "record(s) of notes saved after the last index:"
                           << repaired.join(QStringLiteral(", "));
    }
    co_await saveIndexAndClearUnsaved(!repaired.isEmpty());
}

std::optional<SecureBytes> EncryptedRepo::noteKeyForSealing(const QString& noteId) const {
    if (!ctx_->mk) return std::nullopt;
    const IndexRecord* r = findRecord(noteId);
    if (!r || !r->hasWrap("mk")) return std::nullopt;
    try {
        return crypto_core::unwrapDek(*ctx_->mk, Wrapped::fromJson(r->wraps.at("mk")));
    } catch (const std::exception&) {
        // The write unwraps it again and reports the failure to its caller.
        return std::nullopt;
    }
}

std::optional<QString> EncryptedRepo::earlyWritePath(const QString& noteId) const {
    if (!ctx_->plainWrites || !ctx_->mk) return std::nullopt;
    const IndexRecord* r = findRecord(noteId);
    if (!r || r->trashed) return std::nullopt;
    return ctx_->layout.noteFile(noteId, kJsonEnc);
}

QCoro::Task<void> EncryptedRepo::writePrimaryJson(QString noteId, Json document) {
    PrimaryWrite plain;
    co_await writePrimaryJson(std::move(noteId), std::move(document), std::move(plain));
}

bool EncryptedRepo::primaryJsonExists(const QString& noteId) const {
    if (!vault_names::isSafePathPart(noteId)) return false;
    return QFileInfo::exists(ctx_->layout.noteFile(noteId, kJsonEnc));
}

VaultNoteKeys EncryptedRepo::noteKeys() { return VaultNoteKeys(shared_from_this()); }

// ---- Other payloads sealed with the note key -------------------------------

QCoro::Task<QString> VaultNoteKeys::readPlain(QString noteId, std::optional<QString> npPassword) {
    return plain(repo_, std::move(noteId), std::move(npPassword));
}

QCoro::Task<QString> VaultNoteKeys::plain(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                          std::optional<QString> npPassword) {
    std::shared_ptr<IndexRecord> stored = co_await repo->getRecord(noteId);
    const IndexRecord record = *stored;
    const VaultLayout& layout = repo->ctx_->layout;
    QStringList candidates{layout.noteFile(noteId, kMdEnc), layout.noteFile(noteId, kMd),
                           layout.trashFile(noteId, kMdEnc), layout.trashFile(noteId, kMd)};
    if (record.trashed) candidates = {candidates[2], candidates[3], candidates[0], candidates[1]};
    auto readFirst = [candidates]() -> std::optional<QByteArray> {
        for (const QString& p : candidates) {
            if (std::optional<QByteArray> bytes = enc_io::readIfExists(p)) return bytes;
        }
        return std::nullopt;
    };
    std::optional<QByteArray> sealed = co_await enc_io::run(std::move(readFirst));
    if (!sealed) throw enc_errors::noteFileNotFound(noteId);
    SecureBytes key = co_await repo->parts_->openNoteKey(record, npPassword, std::nullopt, false);
    QString text = co_await openNoteText(std::move(key), std::move(*sealed));
    co_return text;
}

QCoro::Task<std::optional<QByteArray>> VaultNoteKeys::encryptPrimaryJsonContent(QString noteId, Json document) {
    return sealDocument(repo_, std::move(noteId), std::move(document));
}

QCoro::Task<std::optional<QByteArray>> VaultNoteKeys::sealDocument(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                                                   Json document) {
    try {
        const std::optional<SecureBytes>& mk = repo->ctx_->mk;
        if (!mk) co_return std::nullopt;
        const IndexRecord* r = repo->findRecord(noteId);
        if (!r || !r->hasWrap("mk")) co_return std::nullopt;
        SecureBytes dek = crypto_core::unwrapDek(*mk, Wrapped::fromJson(r->wraps.at("mk")));
        QByteArray sealed = co_await sealNoteText(std::move(dek), json::dump(document));
        co_return sealed;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] encryptPrimaryJsonContent failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Json>> VaultNoteKeys::decryptPrimaryJsonFile(QString noteId, QString file,
                                                                       std::optional<QString> npPassword,
                                                                       std::optional<QString> npKeyB64) {
    return openDocumentFile(repo_, std::move(noteId), std::move(file), std::move(npPassword), std::move(npKeyB64));
}

QCoro::Task<std::optional<Json>> VaultNoteKeys::openDocumentFile(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                                                 QString file, std::optional<QString> npPassword,
                                                                 std::optional<QString> npKeyB64) {
    try {
        if (!repo->ctx_->mk) co_return std::nullopt;
        auto readFile = [file] { return enc_io::readIfExists(file); };
        std::optional<QByteArray> sealed = co_await enc_io::run(std::move(readFile));
        if (!sealed) co_return std::nullopt;
        const IndexRecord* r = repo->findRecord(noteId);
        if (!r || !r->hasWrap("mk")) co_return std::nullopt;
        const IndexRecord record = *r;
        // The master key alone never opens a protected note; a password
        // handed in for an unprotected one is simply not needed.
        const bool isProtected = record.isProtected();
        std::optional<QString> password = isProtected ? npPassword : std::nullopt;
        std::optional<QString> derivedKey = isProtected ? npKeyB64 : std::nullopt;
        SecureBytes key = co_await repo->parts_->openNoteKey(record, std::move(password), std::move(derivedKey), true);
        Json doc = co_await openNoteJson(std::move(key), std::move(*sealed));
        co_return doc;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] decryptPrimaryJsonFile failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<QByteArray> VaultNoteKeys::encryptDraftPayloadWithNoteDek(QString payload, QString noteId) {
    return sealDraft(repo_, payload.toUtf8(), std::move(noteId));
}

QCoro::Task<QByteArray> VaultNoteKeys::encryptDraftBytesWithNoteDek(QByteArray utf8, QString noteId) {
    return sealDraft(repo_, std::move(utf8), std::move(noteId));
}

QCoro::Task<QByteArray> VaultNoteKeys::sealDraft(std::shared_ptr<EncryptedRepo> repo, QByteArray utf8, QString noteId) {
    SecureBytes dek = co_await sealDraftKey(repo, std::move(noteId));
    QByteArray sealed = co_await sealNoteText(std::move(dek), std::move(utf8));
    co_return sealed;
}

QCoro::Task<SecureBytes> VaultNoteKeys::draftKey(QString noteId) { return sealDraftKey(repo_, std::move(noteId)); }

QCoro::Task<SecureBytes> VaultNoteKeys::sealDraftKey(std::shared_ptr<EncryptedRepo> repo, QString noteId) {
    repo->requireMk(enc_errors::writeProhibited);
    std::shared_ptr<IndexRecord> r = co_await repo->getRecord(noteId);
    if (!r->hasWrap("mk")) throw enc_errors::noMkWrapForDraft();
    co_return crypto_core::unwrapDek(repo->requireMk(enc_errors::writeProhibited), Wrapped::fromJson(r->wraps.at("mk")));
}

QCoro::Task<QString> VaultNoteKeys::decryptDraftPayloadWithNoteDek(QString noteId, QByteArray sealed,
                                                                   std::optional<QString> npPassword) {
    return openDraft(repo_, std::move(noteId), std::move(sealed), std::move(npPassword));
}

QCoro::Task<QString> VaultNoteKeys::openDraft(std::shared_ptr<EncryptedRepo> repo, QString noteId, QByteArray sealed,
                                              std::optional<QString> npPassword) {
    std::shared_ptr<IndexRecord> r = co_await repo->parts_->getRecordQuiet(noteId);
    const IndexRecord record = *r;
    SecureBytes key = co_await repo->parts_->openNoteKey(record, npPassword, std::nullopt, true);
    QString text = co_await openNoteText(std::move(key), std::move(sealed));
    co_return text;
}

QCoro::Task<SecureBytes> VaultNoteKeys::noteDataKey(QString noteId) { return writeKey(repo_, std::move(noteId)); }

QCoro::Task<SecureBytes> VaultNoteKeys::writeKey(std::shared_ptr<EncryptedRepo> repo, QString noteId) {
    repo->requireMk(enc_errors::writeProhibited);
    std::shared_ptr<IndexRecord> r = co_await repo->getRecord(noteId);
    if (!r->hasWrap("mk")) throw enc_errors::noMkWrapForSave();
    co_return crypto_core::unwrapDek(repo->requireMk(enc_errors::writeProhibited), Wrapped::fromJson(r->wraps.at("mk")));
}

QCoro::Task<SecureBytes> VaultNoteKeys::noteDataKeyForRead(QString noteId, std::optional<QString> npPassword,
                                                           std::optional<QString> npKeyB64) {
    return readKey(repo_, std::move(noteId), std::move(npPassword), std::move(npKeyB64));
}

QCoro::Task<SecureBytes> VaultNoteKeys::readKey(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                                std::optional<QString> npPassword, std::optional<QString> npKeyB64) {
    std::shared_ptr<IndexRecord> r = co_await repo->getRecord(noteId);
    const IndexRecord record = *r;
    SecureBytes key = co_await repo->parts_->openNoteKey(record, std::move(npPassword), std::move(npKeyB64), false);
    co_return key;
}
