// Reads of notes for those who go over many and keep a part of each: the
// batched road of a single read that keeps or views, the job that reads
// many notes at once, and the readers handed to worker threads.
#include "services/enc_store/vault_note_scan.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/crypto_core_padded.h"
#include "foundation/io/atomic_file.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo_parts.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/note_file_opening.h"
#include "services/enc_store/note_reads.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_layout.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

VaultNoteScan EncryptedRepo::scan() { return VaultNoteScan(shared_from_this()); }

QCoro::Task<bool> VaultNoteScan::readPrimaryInto(QString noteId, std::function<void(const Json&)> keep) {
    return into(repo_, std::move(noteId), std::move(keep));
}

QCoro::Task<bool> VaultNoteScan::readPrimaryViewing(QString noteId, std::function<void(JsonView)> see,
                                                   std::function<void(const Json&)> keep) {
    return viewing(repo_, std::move(noteId), std::move(see), std::move(keep));
}

QCoro::Task<void> VaultNoteScan::readPrimaryViewingMany(QList<QString> ids, std::shared_ptr<ManyReading> reading,
                                                        std::vector<std::optional<SharedJson>> listed, quint64 listedAt) {
    return many(repo_, std::move(ids), std::move(reading), std::move(listed), listedAt);
}

QCoro::Task<bool> VaultNoteScan::into(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                      std::function<void(const Json&)> keep) {
    // `keep` is taken only by a batched read; the fallback below still has it.
    if (std::optional<NoteReadBatcher::Reading> reading =
            repo->parts_->batchedRead(*repo->ctx_, noteId, std::nullopt, std::nullopt, std::move(keep), {})) {
        NoteReadBatcher::Outcome got = co_await std::move(*reading);
        if (got.failure) std::rethrow_exception(got.failure);
        if (!got.kept) co_return false;
        repo->requireMk(enc_errors::vaultNotUnlocked);
        co_return true;
    }
    // Every other read (a record not yet loaded, another thread) as a whole
    // document, seen here.
    auto reading = repo->readPrimaryJson(std::move(noteId));
    const std::optional<Json> document = co_await std::move(reading);
    if (!document) co_return false;
    keep(*document);
    co_return true;
}

QCoro::Task<bool> VaultNoteScan::viewing(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                         std::function<void(JsonView)> see, std::function<void(const Json&)> keep) {
    // Taken only by a batched read, as above.
    if (std::optional<NoteReadBatcher::Reading> reading =
            repo->parts_->batchedRead(*repo->ctx_, noteId, std::nullopt, std::nullopt, std::move(keep), std::move(see))) {
        NoteReadBatcher::Outcome got = co_await std::move(*reading);
        if (got.failure) std::rethrow_exception(got.failure);
        if (!got.kept) co_return false;
        repo->requireMk(enc_errors::vaultNotUnlocked);
        co_return true;
    }
    auto reading = into(std::move(repo), std::move(noteId), std::move(keep));
    const bool found = co_await std::move(reading);
    co_return found;
}

std::function<std::optional<Json>(const QString&)> VaultNoteScan::primaryReaderForWorkers() const {
    return [readText = primaryTextReaderForWorkers()](const QString& noteId) -> std::optional<Json> {
        std::optional<QByteArray> plain = readText(noteId);
        if (!plain) return std::nullopt;
        Json doc = note_file_opening::noteJsonOf(*plain);
        if (!primary_note::isKnownDocument(doc)) throw enc_errors::unknownSchema(note_file_opening::schemaOf(doc));
        return doc;
    };
}

std::function<std::optional<QByteArray>(const QString&)> VaultNoteScan::primaryTextReaderForWorkers() const {
    struct Readable {
        bool trashed = false;
        // Read when the note is: the wraps of every record made at once
        // stayed in the index for good (a quarter of a kilobyte a note).
        SharedJson wraps;
    };
    auto readable = std::make_shared<QHash<QString, Readable>>();
    std::optional<SecureBytes> mk = repo_->ctx_->mk;
    if (mk) {
        readable->reserve(repo_->parts_->index_.size());
        repo_->parts_->index_.forEach([&](const IndexRecord& r) {
            // The guard of readPrimaryJson without a password.
            if (r.hasWrap("np") || !r.hasWrap("mk")) return;
            readable->insert(r.id, Readable{r.trashed, r.wraps});
        });
    }
    return [layout = repo_->ctx_->layout, readable, mk = std::move(mk)](const QString& noteId) -> std::optional<QByteArray> {
        const auto it = readable->constFind(noteId);
        if (!mk || it == readable->constEnd()) return std::nullopt;
        const QString inNotes = layout.noteFile(noteId, note_file_opening::kJsonEnc);
        const QString inTrash = layout.trashFile(noteId, note_file_opening::kJsonEnc);
        std::optional<QByteArray> sealed = enc_io::readIfExists(it->trashed ? inTrash : inNotes);
        if (!sealed) sealed = enc_io::readIfExists(it->trashed ? inNotes : inTrash);
        if (!sealed) return std::nullopt;
        const SecureBytes dek = crypto_core::unwrapDek(*mk, Wrapped::fromJson(it->wraps.copy().at("mk")));
        return crypto_core::decryptBytesWithDek(dek, *sealed);
    };
}

std::function<bool(const QString&)> VaultNoteScan::noteFileProbeForWorkers() const {
    return [layout = repo_->ctx_->layout](const QString& noteId) {
        if (!vault_names::isSafePathPart(noteId)) return true;
        for (const QString& suffix : {note_file_opening::kJsonEnc, note_file_opening::kMdEnc, note_file_opening::kMd}) {
            if (QFileInfo::exists(layout.noteFile(noteId, suffix)) || QFileInfo::exists(layout.trashFile(noteId, suffix))) {
                return true;
            }
        }
        return false;
    };
}

namespace tessik::detail_note_scan {

struct ManyPlan {
    struct Note {
        std::size_t index;
        QString id;
        bool trashed;
        SharedJson wraps;
    };
    std::vector<Note> notes;
    VaultLayout layout;
    SecureBytes mk;
};

// Asks for the memory a group's notes read before the files (their ids and
// the strings of their "mk" wraps), one level of the records' pointers at a
// time for all of them, so that the group's misses overlap: each note
// taking its own, one after another, stalled the job on them. Only looks at
// what is there already: a wrap not yet made is left to its read.
void prefetchNotes(const ManyPlan::Note* notes, std::size_t count) {
    constexpr std::size_t kMax = atomic_file::kSmallReadGroup;
    count = std::min(count, kMax);
    for (std::size_t j = 0; j < count; ++j) {
        __builtin_prefetch(notes[j].id.constData());
        notes[j].wraps.prefetch();
    }
    const Json* mk[kMax] = {};
    for (std::size_t j = 0; j < count; ++j) {
        const SharedJson& wraps = notes[j].wraps;
        if (!wraps.isMade() || !wraps.get().is_object()) continue;
        const Json::object_t& all = wraps.get().get_ref<const Json::object_t&>();
        __builtin_prefetch(&all);
        mk[j] = &wraps.get();
    }
    for (std::size_t j = 0; j < count; ++j) {
        if (!mk[j]) continue;
        const Json::object_t& all = mk[j]->get_ref<const Json::object_t&>();
        mk[j] = nullptr;
        if (!all.empty()) __builtin_prefetch(&*all.begin());
        for (const auto& [key, value] : all) {
            if (key == "mk" && value.is_object()) {
                mk[j] = &value;
                __builtin_prefetch(&value.get_ref<const Json::object_t&>());
                break;
            }
        }
    }
    for (std::size_t j = 0; j < count; ++j) {
        if (!mk[j]) continue;
        const Json::object_t& parts = mk[j]->get_ref<const Json::object_t&>();
        for (const auto& [key, value] : parts) {
            if (value.is_string()) __builtin_prefetch(value.get_ref<const std::string&>().data());
        }
    }
}

}  // namespace tessik::detail_note_scan

QCoro::Task<void> VaultNoteScan::many(std::shared_ptr<EncryptedRepo> repo, QList<QString> ids,
                                      std::shared_ptr<ManyReading> reading, std::vector<std::optional<SharedJson>> listed,
                                      quint64 listedAt) {
    using tessik::detail_note_scan::ManyPlan;
    const std::size_t count = static_cast<std::size_t>(ids.size());
    reading->found.assign(count, 0);
    reading->failures.assign(count, nullptr);
    auto plan = std::make_shared<ManyPlan>();
    // The notes batchedRead would batch go out together; the rest take the
    // single read's own road, started first so that they overlap the job.
    std::vector<std::pair<std::size_t, QCoro::Task<bool>>> alone;
    // A listing's view of the records holds while nothing changed them; it
    // lists no trashed note.
    const bool asListed = listed.size() == count && listedAt == repo->parts_->index_.editMark();
    plan->notes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A batched note's id is moved into the job: nothing here reads it
        // again, and each copy was counted up here and down again when the
        // list went.
        if (asListed) {
            if (repo->ctx_->mk && listed[i]) {
                plan->notes.push_back({i, std::move(ids[qsizetype(i)]), false, std::move(*listed[i])});
                continue;
            }
        } else if (const IndexRecord* stored = repo->findRecord(ids[qsizetype(i)]);
                   repo->ctx_->mk && stored && !stored->hasWrap("np") && stored->hasWrap("mk")) {
            plan->notes.push_back({i, std::move(ids[qsizetype(i)]), stored->trashed, stored->wraps});
            continue;
        }
        alone.emplace_back(i, viewing(
                                  repo, ids[qsizetype(i)], [reading, i](JsonView document) { reading->see(i, document); },
                                  [reading, i](const Json& document) { reading->keep(i, document); }));
    }
    if (!plan->notes.empty()) {
        plan->layout = repo->ctx_->layout;
        plan->mk = *repo->ctx_->mk;
        auto job = [plan, reading] {
            using note_file_opening::HeldFolder;
            const HeldFolder notes(plan->layout.notesDir);
            const HeldFolder trash(plan->layout.trashDir);
            ManyReading& r = *reading;
            ManyReading* at = reading.get();
            crypto_core::DekUnwrapper unwrapper(plan->mk);
            crypto_core::SealOpener opener;
            // A buffer for each file of a group and one for every plain
            // text: a note's own were two large allocations, and fresh
            // memory each.
            constexpr std::size_t kGroup = atomic_file::kSmallReadGroup;
            QByteArray sealedOf[kGroup];
            QByteArray plain;
            // Reads one note whose first folder a group read may have read
            // already (`already`), on into the other folder and the full
            // read of a short one, as a note read alone does.
            auto readNote = [&](const ManyPlan::Note& note, const char* name, QByteArray& sealed,
                                std::optional<atomic_file::SmallRead> already) {
                try {
                    auto inNotes = [&] { return plan->layout.noteFile(note.id, note_file_opening::kJsonEnc); };
                    auto inTrash = [&] { return plan->layout.trashFile(note.id, note_file_opening::kJsonEnc); };
                    const HeldFolder& first = note.trashed ? trash : notes;
                    const HeldFolder& second = note.trashed ? notes : trash;
                    auto firstPath = [&] { return note.trashed ? inTrash() : inNotes(); };
                    auto secondPath = [&] { return note.trashed ? inNotes() : inTrash(); };
                    // Two words each: held in place, no allocation a note.
                    const std::size_t i = note.index;
                    const std::function<void(JsonView)> see = [at, i](JsonView document) { at->see(i, document); };
                    const std::function<void(const Json&)> keep = [at, i](const Json& document) { at->keep(i, document); };
                    std::optional<SecureBytes> dek;
                    auto openNote = [&](const QByteArray& bytes) {
                        if (!dek) dek = unwrapper.unwrap(note.wraps.at("mk"));
                        if (note_file_opening::seenAsView(see, *dek, bytes, plain, &opener, r.keys)) {
                            r.found[i] = 1;
                            return;
                        }
                        NoteReadBatcher::Outcome out;
                        EncryptedRepo::Parts::openSealedOnWorker(*dek, bytes, nullptr, keep, out);
                        r.found[i] = out.kept ? 1 : 0;
                    };
                    note_file_opening::readAndOpen(first, second, name, firstPath, secondPath, sealed, already, openNote);
                } catch (...) {
                    r.failures[note.index] = std::current_exception();
                }
            };
            for (std::size_t start = 0; start < plan->notes.size(); start += kGroup) {
                const std::size_t inGroup = std::min(kGroup, plan->notes.size() - start);
                tessik::detail_note_scan::prefetchNotes(&plan->notes[start], inGroup);
                // A group's ids are spelled first thing, before their own
                // ask can land: the next group's are asked for now.
                for (std::size_t j = start + kGroup; j < std::min(plan->notes.size(), start + 2 * kGroup); ++j) {
                    __builtin_prefetch(plan->notes[j].id.constData());
                }
                // The group's files are read together from the folder each
                // note is listed in; what that leaves undone (the other
                // folder, a failure) each note reads as it would alone.
                const ManyPlan::Note* group = &plan->notes[start];
                note_file_opening::readGroup(
                    inGroup, notes, trash, sealedOf,
                    [&](std::size_t j) { return std::pair<const QString&, bool>(group[j].id, group[j].trashed); },
                    [&](std::size_t j, std::exception_ptr error) { r.failures[group[j].index] = std::move(error); },
                    [&](std::size_t j, const char* name, QByteArray& sealed, std::optional<atomic_file::SmallRead> got) {
                        readNote(group[j], name, sealed, got);
                    });
            }
            plan->mk.wipe();
        };
        auto running = enc_io::run(std::move(job));
        co_await std::move(running);
        // The wraps' copies go on this thread, as a batched read's do.
        plan->notes.clear();
        // Locked while the files were read: opened with a key no longer held.
        if (!repo->ctx_->mk) {
            for (std::size_t i = 0; i < count; ++i) {
                if (reading->found[i] && !reading->failures[i]) {
                    reading->failures[i] = std::make_exception_ptr(enc_errors::vaultNotUnlocked());
                }
            }
        }
    }
    for (auto& [i, read] : alone) {
        try {
            QCoro::Task<bool> one = std::move(read);
            reading->found[i] = co_await std::move(one) ? 1 : 0;
        } catch (...) {
            reading->failures[i] = std::current_exception();
        }
    }
}
