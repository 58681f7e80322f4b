// The primary-document half of the note store: debounced, thinned and
// hash-skipped writes of the editor's documents, a short read cache, the
// flush barrier, and the routing of a sub-window's reads and writes through
// the main window.
#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/process_pools.h"
#include "models/primary_note_doc.h"
#include "services/diagnostics/diagnostic_log.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/primary_json_write.h"
#include "services/file_service/file_service.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "utils/json_fast_write.h"
#include "utils/thread_hand_over.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <array>
#include <chrono>

namespace tessik::detail_primary_json_saves {

// What a save of a document needs, made on a worker.
struct Prepared {
    QString hash;
    bool changed = false;
    bool sameAsStored = false;  // unchanged against what a read of the vault showed
    Json document;
    QByteArray text;  // the document's compact JSON, UTF-8
    std::optional<QByteArray> sealed;  // that text sealed with the note's key, when it was known
    std::shared_ptr<EarlyAtomicWrite> early;  // sealed's bytes on their way to the note's file
};

// The compact text of a document's blocks, written straight into a buffer:
// on a long note nlohmann's own writer is most of a save's encoding.
QByteArray blocksTextOf(const Json& blocks) {
    QByteArray out;
    json_fast::appendJson(out, blocks);
    return out;
}

// Below these a second worker costs more to wake than it saves.
constexpr size_t kBlocksWorthSplitting = 256;
constexpr qsizetype kTextWorthSplitting = 64 * 1024;

// The blocks' compact text in two pieces that, joined, are blocksTextOf's:
// the object of blocks inside is cut in half, and the halves are written on
// two workers at once.
void blocksTextInTwo(const Json& doc, QByteArray& first, QByteArray& second) {
    first.clear();
    second.clear();
    size_t at = 0, most = 0;
    if (doc.is_object()) {
        size_t i = 0;
        for (auto it = doc.begin(); it != doc.end(); ++it, ++i) {
            if (it->is_object() && it->size() > most) {
                most = it->size();
                at = i;
            }
        }
    }
    if (most < kBlocksWorthSplitting) {
        first = blocksTextOf(doc);
        return;
    }
    const size_t n = doc.size();
    const Json::object_t& members = doc.get_ref<const Json::object_t&>();
    // Plain references: clang before 16 cannot capture structured bindings.
    const auto& member = *(members.begin() + std::ptrdiff_t(at));
    const auto& key = member.first;
    const auto& inner = member.second;
    const size_t half = most / 2;
    runAlongside(
        [&] {
            first.append('{');
            json_fast::appendMembers(first, doc, 0, at);
            if (at > 0) first.append(',');
            json_fast::appendJson(first, Json(key));
            first.append(":{");
            json_fast::appendMembers(first, inner, 0, half);
        },
        [&] {
            second.append(',');
            json_fast::appendMembers(second, inner, half, most);
            second.append('}');
            if (at + 1 < n) second.append(',');
            json_fast::appendMembers(second, doc, at + 1, n);
            second.append('}');
        },
        true);
}

// The content hash from the encoded blocks (in pieces, joined) and the
// metadata alone.
QString hashOf(const std::vector<QByteArrayView>& blocksText, const NoteMeta& meta, const QString& noteId) {
    // The document the metadata alone builds, at a fixed change time, holds
    // every saved field: title, tags, pinned, kind, dates, header, style,
    // decorations, ink. A rename alone must reach the disk.
    const Json shell = primary_note::build(Json::object(), meta, noteId, 0);
    const QByteArray shellText = json::dump(shell);
    // Through OpenSSL, which uses the CPU's SHA instructions: on a long note
    // several times faster than hashing with Qt.
    std::vector<QByteArrayView> parts = blocksText;
    parts.push_back(QByteArrayView("\x1e", 1));
    parts.push_back(shellText);
    return crypto_core::sha256Hex(parts);
}

// Where a value sits in a document, for the parts of a block that some
// writers leave out when empty and others write.
enum class Where { other, top, doc, blocks, block, content };

Where inside(Where where, const std::string& key) {
    switch (where) {
        case Where::top: return key == "doc" ? Where::doc : Where::other;
        case Where::doc: return key == "blocks" ? Where::blocks : Where::other;
        case Where::blocks: return Where::block;
        case Where::block: return key == "content" ? Where::content : Where::other;
        default: return Where::other;
    }
}

bool emptyPartLeftOut(Where where, const std::string& key, const Json& value) {
    return (where == Where::block && key == "attrs" && value.is_object() && value.empty()) ||
           (where == Where::content && key == "spans" && value.is_array() && value.empty());
}

// Pieces of the text handed to the hash at a time.
constexpr qsizetype kDigestPiece = 32 * 1024;

// The compact text of a value with every object's members in key order: the
// editor writes a block's members in an order of its own and other writers
// in theirs, and leaves out an empty "attrs" or "spans" that others write;
// the note is the same either way. At the top, `doc` (when given) stands for
// the value's own "doc". Written into `out`, which is drained into `hash` as
// it grows.
void appendInKeyOrder(QByteArray& out, crypto_core::Sha256Stream& hash, const Json& value, Where where, const Json* doc = nullptr) {
    if (value.is_object()) {
        using Member = Json::object_t::value_type;
        const Json::object_t& object = value.get_ref<const Json::object_t&>();
        // A block's few members sort on the stack: no allocation per object.
        constexpr size_t kFew = 16;
        std::array<const Member*, kFew> few;
        std::vector<const Member*> many;
        const Member** members = few.data();
        if (object.size() > kFew) {
            many.resize(object.size());
            members = many.data();
        }
        size_t n = 0;
        for (const Member& m : object) {
            if (!emptyPartLeftOut(where, m.first, m.second)) members[n++] = &m;
        }
        const auto byKey = [](const Member* a, const Member* b) { return a->first < b->first; };
        if (!std::is_sorted(members, members + n, byKey)) std::sort(members, members + n, byKey);
        out.append('{');
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) out.append(',');
            const std::string& key = members[i]->first;
            if (!json_fast::appendEscaped(out, key.data(), qsizetype(key.size()))) json_fast::appendJson(out, Json(key));
            out.append(':');
            const bool substituted = doc && where == Where::top && key == "doc";
            appendInKeyOrder(out, hash, substituted ? *doc : members[i]->second, inside(where, key));
            if (out.size() >= kDigestPiece) {
                hash.add(out);
                out.truncate(0);  // its room is kept
            }
        }
        out.append('}');
    } else if (value.is_array()) {
        out.append('[');
        bool first = true;
        for (const Json& item : value) {
            if (!first) out.append(',');
            first = false;
            appendInKeyOrder(out, hash, item, Where::other);
        }
        out.append(']');
    } else {
        json_fast::appendJson(out, value);
    }
}

// A digest of a whole document, its "doc" being `doc`, that neither member
// order nor a block's empty parts change.
QString contentDigest(const Json& document, const Json& doc) {
    QByteArray text;
    text.reserve(2 * kDigestPiece);
    crypto_core::Sha256Stream hash;
    appendInKeyOrder(text, hash, document, Where::top, &doc);
    hash.add(text);
    return hash.hex();
}

// The change time a stored document was written at, when it has one.
std::optional<qint64> storedChangeTime(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    const auto meta = document.find("meta");
    if (meta == document.end() || !meta->is_object() || !document.contains("doc")) return std::nullopt;
    const auto at = meta->find("updated_at");
    if (at == meta->end() || !at->is_number_integer()) return std::nullopt;
    return at->get<qint64>();
}

// A document read from the vault: a copy of it, for the cache (when asked
// for) and for the digest made after the read has returned, which reads it
// where the cache holds it; and its change time, when it has one.
struct ReadCopy {
    std::shared_ptr<const Json> copy;
    std::optional<qint64> updatedAt;
};

ReadCopy readCopyOf(const Json& read, bool forCache) {
    ReadCopy c;
    c.updatedAt = storedChangeTime(read);
    if (forCache || c.updatedAt) c.copy = std::make_shared<const Json>(read);
    return c;
}

// The compact text of `document` with the pieces of `inner`, joined, as the
// text of its "doc", which is left holding a placeholder. Empty when the
// placeholder is not found once (the caller then encodes the document whole).
QByteArray encodeAround(Json& document, const std::vector<QByteArrayView>& inner) {
    QRandomGenerator* random = QRandomGenerator::system();
    const QByteArray token = QByteArray::number(random->generate64(), 16) + QByteArray::number(random->generate64(), 16);
    document["doc"] = token.toStdString();
    const QByteArray outer = json::dump(document);
    const QByteArray quoted = '"' + token + '"';
    const qsizetype at = outer.indexOf(quoted);
    if (at < 0 || outer.indexOf(quoted, at + 1) >= 0) return {};
    qsizetype size = outer.size() - quoted.size();
    for (const QByteArrayView& part : inner) size += part.size();
    QByteArray text;
    text.reserve(size);
    text.append(QByteArrayView(outer).first(at));
    for (const QByteArrayView& part : inner) text.append(part);
    text.append(QByteArrayView(outer).sliced(at + quoted.size()));
    return text;
}

// The edit inside the document text a failed write was given, for the
// write's retry.
void handBack(const QByteArray& text, Json& edit) {
    std::optional<Json> document = json::parseObject(text);
    if (document && document->contains("doc")) edit = std::move((*document)["doc"]);
}

// The blocks' text from the editor's own bytes of every member but the
// kind, which the document put first.
QByteArray blocksTextAround(const Json& blocks, const NoteService::EncodedMembers& members) {
    QByteArray out;
    out.reserve(members.size + 64);
    Json kind = Json::object();
    kind["payload_kind"] = blocks.at("payload_kind");
    json_fast::appendJson(out, kind);
    out.chop(1);
    out.append(',');
    out.append(QByteArrayView(members.text).sliced(members.from, members.size));
    out.append('}');
    return out;
}

// Puts `document` in the cache and gives back the one it replaces (null
// when there was none), for the caller to let go of when it suits.
std::shared_ptr<const Json> swapIntoCache(QHash<QString, std::shared_ptr<const Json>>& cache,
                                          QHash<QString, qint64>& times, const QString& noteId,
                                          std::shared_ptr<const Json> document, qint64 now) {
    std::shared_ptr<const Json> replaced;
    auto it = cache.find(noteId);
    if (it == cache.end()) {
        cache.emplace(noteId, std::move(document));
    } else {
        replaced = std::exchange(*it, std::move(document));
    }
    times.insert(noteId, now);
    return replaced;
}

// Ends a write's turn however the write ends.
struct TurnDone {
    std::shared_ptr<QPromise<void>> turn;
    ~TurnDone() { turn->finish(); }
};

}  // namespace tessik::detail_primary_json_saves

namespace {

QCoro::Task<Json> answerFlush(NoteService* store) {
    co_await store->flushAllPrimaryJson();
    co_return Json();
}

QString textArg(const Json& args, const char* key) {
    if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
        throw ArgumentError(QStringLiteral("Missing argument \"%1\"").arg(QLatin1String(key)),
                            QStringLiteral("缺少参数“%1”").arg(QLatin1String(key)));
    }
    return json::toQ(args[key].get<std::string>());
}

QCoro::Task<Json> answerRead(NoteService* store, Json args) {
    const QString noteId = textArg(args, "note_id");
    std::optional<QString> np;
    if (args.contains("np_password") && args["np_password"].is_string()) {
        np = json::toQ(args["np_password"].get<std::string>());
    } else {
        np = FileService::instance().getCachedNpPassword(noteId);
    }
    std::shared_ptr<EncryptedRepo> repo = store->mainWindowRepo();
    std::optional<Json> document = co_await repo->readPrimaryJson(noteId, std::nullopt, np);
    if (!document) co_return Json();
    co_return std::move(*document);
}

// The record's listed fields from a document a sub-window sends.
void applyDocumentToRecord(const Json& document, qint64 now, IndexRecord& r) {
    const Json meta = document.contains("meta") && document["meta"].is_object() ? document["meta"] : Json::object();
    if (meta.contains("title") && meta["title"].is_string()) r.title = json::toQ(meta["title"].get<std::string>());
    if (meta.contains("pinned") && meta["pinned"].is_boolean()) r.pinned = meta["pinned"].get<bool>();
    r.hidden = meta.contains("status") && meta["status"] == "hidden";
    const qint64 updated = meta.contains("updated_at") && meta["updated_at"].is_number_integer()
                               ? meta["updated_at"].get<qint64>()
                               : now;
    r.updated = updated;
    r.titleUpdatedMs = updated;
    QStringList tags;
    const Json tagSection = document.contains("tags") && document["tags"].is_object() ? document["tags"] : Json::object();
    const Json assignments = tagSection.contains("assignments") ? tagSection["assignments"] : Json::array();
    if (assignments.is_array() && !assignments.empty()) {
        for (const Json& a : assignments) {
            if (a.is_object() && a.contains("tag_id") && a["tag_id"].is_string()) {
                tags << json::toQ(a["tag_id"].get<std::string>());
            }
        }
    } else if (tagSection.contains("tag_ids") && tagSection["tag_ids"].is_array()) {
        for (const Json& t : tagSection["tag_ids"]) {
            if (t.is_string()) tags << json::toQ(t.get<std::string>());
        }
    }
    r.tags = tags;
}

QCoro::Task<Json> answerWrite(NoteService* store, std::shared_ptr<const Clock> clock, Json args) {
    const QString noteId = textArg(args, "note_id");
    if (!args.contains("primary_json") || !args["primary_json"].is_object()) {
        throw ArgumentError(QStringLiteral("Missing argument \"primary_json\""), QStringLiteral("缺少参数“primary_json”"));
    }
    Json document = std::move(args["primary_json"]);
    const qint64 now = clock->nowMs();
    EncryptedRepo::PrimaryWrite write;
    auto stamped = std::make_shared<qint64>(now);
    write.mutateMeta = [document, now, stamped](IndexRecord& r) {
        applyDocumentToRecord(document, now, r);
        *stamped = r.updated;
    };
    SignalService::instance().post(SignalService::SignalType::saving);
    try {
        std::shared_ptr<EncryptedRepo> repo = store->mainWindowRepo();
        co_await repo->writePrimaryJson(noteId, std::move(document), std::move(write));
        // What this window read or wrote of the note before is older now: a
        // pane opening it here reads the new document, and a later save here
        // is not skipped for matching this window's last write.
        store->clearPrimaryJsonCache(noteId);
        store->cleanupDebounceState(noteId);
        Q_EMIT store->primaryJsonWritten(noteId, *stamped);
    } catch (...) {
        SignalService::instance().post(SignalService::SignalType::error,
                                       bilingual(QStringLiteral("Save failed"), QStringLiteral("保存失败")));
        throw;
    }
    SignalService::instance().post(SignalService::SignalType::saved);
    co_return Json();
}

}  // namespace

// ---- Wiring -------------------------------------------------------------------

void NoteService::setRepoProvider(RepoProvider provider) { repoProvider_ = std::move(provider); }

std::shared_ptr<EncryptedRepo> NoteService::repo() const { return repoProvider_ ? repoProvider_() : EncryptedRepo::to(); }

std::shared_ptr<EncryptedRepo> NoteService::mainWindowRepo() const { return repo(); }

std::optional<std::weak_ptr<EncryptedRepo>> NoteService::openVaultOrNone() const {
    try {
        return std::weak_ptr<EncryptedRepo>(repo());
    } catch (const StateError& e) {
        if (e.code() == enc_errors::kNoRepository) return std::nullopt;
        throw;
    }
}

bool NoteService::isChildWindow() const {
    try {
        repo();
        return false;
    } catch (const StateError& e) {
        if (e.code() == enc_errors::kNoRepository) return true;
        throw;
    }
}

void NoteService::servePrimaryJsonRequests(WindowChannel& fromSubWindow) {
    fromSubWindow.setMethodHandler(window_methods::kReadPrimaryJson, [this](Json args) {
        return answerRead(this, std::move(args));
    });
    std::shared_ptr<const Clock> clock = clock_;
    fromSubWindow.setMethodHandler(window_methods::kWritePrimaryJson, [this, clock](Json args) {
        return answerWrite(this, clock, std::move(args));
    });
}

void NoteService::answerFlushRequests(WindowChannel& fromMainWindow) {
    fromMainWindow.setMethodHandler(window_methods::kFlushPrimaryJson, [this](Json) { return answerFlush(this); });
}

void NoteService::storage(const QString& action, const QString& result, const QString& noteId,
                          const std::optional<QString>& caller, const std::optional<QString>& detail) const {
    StorageLogFields fields;
    fields.caller = caller;
    fields.detail = detail;
    fields.noteId = noteId.isEmpty() ? std::nullopt : std::optional<QString>(noteId);
    DiagnosticLog::instance().recordStorage(action, result, fields);
}

QCoro::Task<bool> NoteService::readPrimaryJsonEnabled() {
    try {
        // Without a reader the setting's default holds: written.
        if (!enabledReader_) co_return true;
        EnabledReader reader = enabledReader_;
        const bool enabled = co_await reader();
        co_return enabled;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NoteService] settings unreadable, primary documents stay enabled:" << e.what();
        co_return true;
    }
}

// ---- Content hash ---------------------------------------------------------------

QString NoteService::primaryJsonContentHash(const Json& doc, const NoteEntry& entry, const QString& noteId) {
    return contentHashOf(doc, entry.meta(), noteId);
}

QString NoteService::contentHashOf(const Json& doc, const NoteMeta& meta, const QString& noteId) {
    // The same as a save computes: over the blocks as the document holds them.
    const Json document = primary_note::build(doc, meta, noteId, 0);
    namespace d = tessik::detail_primary_json_saves;
    const QByteArray blocksText = d::blocksTextOf(document.at("doc"));
    return d::hashOf({blocksText}, meta, noteId);
}

// ---- Recording ---------------------------------------------------------------------

void NoteService::recordPending(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId, SaveContext context,
                                qint64 debounceMs, bool restartTimer, std::shared_ptr<const Json> sharedDoc,
                                std::optional<EncodedMembers> sharedDocText) {
    Q_EMIT localEdit(noteId);
    PrimaryJsonPending pending{noteId,          std::move(entry),         std::move(doc), std::move(sharedDoc),
                               std::move(sharedDocText), std::move(context)};
    if (std::optional<std::weak_ptr<EncryptedRepo>> vault = openVaultOrNone()) {
        pending.vault = std::move(*vault);
        pending.hasVault = true;
    }
    pending.serial = ++nextPendingSerial_;
    auto it = pendingPrimaryJson_.find(noteId);
    if (it == pendingPrimaryJson_.end()) {
        // emplace moves: QHash::insert would copy the whole document.
        pendingPrimaryJson_.emplace(noteId, std::move(pending));
    } else {
        // Typing replaces the document at every key: the former one is freed
        // off the UI thread.
        releaseOnWorker(std::move(it->doc));
        if (it->sharedDoc) releaseOnWorker(std::move(it->sharedDoc));
        *it = std::move(pending);
    }
    if (restartTimer) armTimer(noteId, debounceMs, true);
}

void NoteService::savePrimaryJsonDebounced(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId,
                                           SaveContext context, qint64 debounceMs) {
    recordPending(std::move(doc), std::move(entry), std::move(noteId), std::move(context), debounceMs, true);
}

void NoteService::savePrimaryJsonDebounced(std::shared_ptr<const Json> doc, std::optional<EncodedMembers> docText,
                                           std::shared_ptr<NoteEntry> entry, QString noteId, SaveContext context,
                                           qint64 debounceMs) {
    recordPending(Json(), std::move(entry), std::move(noteId), std::move(context), debounceMs, true, std::move(doc),
                  std::move(docText));
}

void NoteService::cachePrimaryJsonPending(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId,
                                          SaveContext context) {
    recordPending(std::move(doc), std::move(entry), std::move(noteId), std::move(context), kDebounceMs, false);
}

bool NoteService::hasPendingPrimaryJson(const QString& noteId) const { return pendingPrimaryJson_.contains(noteId); }

const NoteService::PrimaryJsonPending* NoteService::pendingPrimaryJson(const QString& noteId) const {
    auto it = pendingPrimaryJson_.constFind(noteId);
    return it == pendingPrimaryJson_.constEnd() ? nullptr : &*it;
}

void NoteService::armTimer(const QString& noteId, qint64 delayMs, bool tracked) {
    std::weak_ptr<bool> alive = alive_;
    saveTimers_[noteId] = timers_->startSingleShot(std::chrono::milliseconds(delayMs), [this, alive, noteId, tracked] {
        if (alive.expired()) return;
        // Copies: dropping the handle below may free this callback.
        const QString id = noteId;
        const bool track = tracked;
        saveTimers_.erase(id);
        startFlush(id, false, std::nullopt, track);
    });
}

// ---- Flushing --------------------------------------------------------------------

QFuture<NoteService::FlushOutcome> NoteService::startFlush(const QString& noteId, bool bypassMinGap,
                                                           std::optional<bool> enabledOverride, bool tracked) {
    auto promise = std::make_shared<QPromise<FlushOutcome>>();
    promise->start();
    QFuture<FlushOutcome> future = promise->future();
    quint64 key = 0;
    if (tracked) {
        key = ++nextFlush_;
        inflightWrites_.insert(key, future);
    }
    auto run = [](NoteService* self, std::weak_ptr<bool> alive, QString id, bool bypass, std::optional<bool> enabled,
                  std::shared_ptr<QPromise<FlushOutcome>> done, quint64 slot) -> QCoro::Task<void> {
        FlushOutcome out;
        try {
            out = co_await self->flushNote(id, bypass, enabled);
        } catch (...) {
            out.failure = std::current_exception();
        }
        if (!alive.expired() && slot) self->inflightWrites_.remove(slot);
        done->addResult(out);
        done->finish();
    };
    run(this, alive_, noteId, bypassMinGap, enabledOverride, promise, key);
    return future;
}

QCoro::Task<NoteService::FlushOutcome> NoteService::flushNote(QString noteId, bool bypassMinGap,
                                                              std::optional<bool> enabledOverride) {
    std::weak_ptr<bool> alive = alive_;
    auto it = pendingPrimaryJson_.find(noteId);
    if (it == pendingPrimaryJson_.end()) {
        // The debounce's write may have taken the save and still be under
        // way: a flush returns once what was handed in before it is on disk.
        if (auto w = writingNow_.constFind(noteId); w != writingNow_.constEnd()) {
            QFuture<void> running = w->done;
            storage(QStringLiteral("flushPJ"), QStringLiteral("awaits-running"), noteId);
            co_await running;
            if (alive.expired()) co_return FlushOutcome{};
            // A save handed in meanwhile, or the one a failed write gave back.
            if (pendingPrimaryJson_.contains(noteId)) co_return co_await flushNote(noteId, bypassMinGap, enabledOverride);
            co_return FlushOutcome{};
        }
        protectedCacheIds_.remove(noteId);
        storage(QStringLiteral("flushPJ"), QStringLiteral("no-pending"), noteId);
        co_return FlushOutcome{};
    }
    PrimaryJsonPending pending = std::move(*it);
    pendingPrimaryJson_.erase(it);
    const quint64 taking = pending.serial;
    takenSerial_[noteId] = std::max(takenSerial_.value(noteId), taking);
    auto overtaken = [this, &noteId, taking] { return takenSerial_.value(noteId) > taking; };
    auto writeEnded = std::make_shared<QPromise<void>>();
    writeEnded->start();
    const quint64 serial = ++nextWriteSerial_;
    writingNow_.insert(noteId, NoteWrite{serial, writeEnded->future()});
    // Whichever way this returns, the write is over for those waiting on it.
    const auto ended = qScopeGuard([this, alive, noteId, serial, writeEnded] {
        if (!alive.expired()) {
            auto w = writingNow_.constFind(noteId);
            if (w != writingNow_.constEnd() && w->serial == serial) writingNow_.erase(w);
        }
        writeEnded->finish();
    });

    bool enabled = true;
    if (enabledOverride) {
        enabled = *enabledOverride;
    } else {
        enabled = co_await readPrimaryJsonEnabled();
        if (alive.expired()) co_return FlushOutcome{};
    }
    if (!enabled) {
        protectedCacheIds_.remove(noteId);
        co_return FlushOutcome{};
    }
    if (overtaken()) {
        // A newer save of the note came while this one waited, and another
        // flush took it (the editor's last draft at quitting): written after
        // that one, or handed back below, this one would undo it. Who waits
        // for this write waits for that one instead.
        storage(QStringLiteral("flushPJ"), QStringLiteral("overtaken"), noteId);
        if (auto w = writingNow_.constFind(noteId); w != writingNow_.constEnd() && w->serial != serial) {
            QFuture<void> newer = w->done;
            co_await newer;
        }
        co_return FlushOutcome{};
    }

    if (!bypassMinGap) {
        auto last = lastPrimaryJsonWrite_.constFind(noteId);
        const qint64 since = last == lastPrimaryJsonWrite_.constEnd() ? kMinGapMs : nowMs() - *last;
        if (since < kMinGapMs) {
            // A newer save recorded meanwhile wins over this one.
            if (!pendingPrimaryJson_.contains(noteId)) pendingPrimaryJson_.emplace(noteId, std::move(pending));
            if (saveTimers_.find(noteId) == saveTimers_.end()) armTimer(noteId, kMinGapMs - since, false);
            co_return FlushOutcome{};
        }
    }

    std::exception_ptr failure;
    bool written = false;
    bool vaultClosed = false;
    try {
        std::optional<std::weak_ptr<EncryptedRepo>> vault;
        if (pending.hasVault) vault = pending.vault;
        // The document moves on (a copy of a long note costs as much as
        // its encoding) and comes back should the write fail.
        // Named, not conditional temporaries: those in a co_await's
        // statement are destroyed twice by this compiler.
        std::shared_ptr<const Json> shared;
        std::optional<EncodedMembers> sharedText;
        if (pending.doc.is_null() && pending.sharedDoc) {
            shared = pending.sharedDoc;
            sharedText = pending.sharedDocText;
        }
        written = co_await writePrimaryJsonNow(std::move(pending.doc), pending.entry, noteId, false, std::move(vault),
                                               &pending.doc, std::move(shared), std::move(sharedText));
    } catch (const StateError& e) {
        failure = std::current_exception();
        vaultClosed = e.code() == QLatin1String("vault_closed");
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) co_return FlushOutcome{failure};
    if (vaultClosed) {
        // Its vault is gone: no other vault may take the edit, and trying
        // again can never succeed.
        qWarning().noquote() << "[NoteService] a save of" << noteId << "came after its vault was closed; it is dropped";
        storage(QStringLiteral("flushPJ"), QStringLiteral("vault-closed"), noteId);
        retryDelayMs_.remove(noteId);
        protectedCacheIds_.remove(noteId);
        SignalService::instance().post(SignalService::SignalType::error,
                                       bilingual(QStringLiteral("Save failed: "), QStringLiteral("保存失败：")) +
                                           failureMessage(failure));
        co_return FlushOutcome{failure};
    }

    if (!failure) {
        retryDelayMs_.remove(noteId);
        if (written) {
            lastPrimaryJsonWrite_.insert(noteId, nowMs());
            storage(QStringLiteral("flushPJ"), QStringLiteral("written"), noteId);
        } else {
            storage(QStringLiteral("flushPJ"), QStringLiteral("hash-skip"), noteId);
        }
        protectedCacheIds_.remove(noteId);
        co_return FlushOutcome{};
    }

    // The edit stays pending and is tried again; dropping it would lose
    // what the user typed while the file on disk stays old.
    const QString why = failureMessage(failure);
    qWarning().noquote() << "[NoteService] primary document write failed for" << noteId << ":" << why;
    storage(QStringLiteral("flushPJ"), QStringLiteral("error"), noteId, std::nullopt, why);
    if (!pendingPrimaryJson_.contains(noteId) && !overtaken()) pendingPrimaryJson_.emplace(noteId, std::move(pending));
    const qint64 previous = retryDelayMs_.value(noteId, 0);
    const qint64 delay = previous ? std::min(previous * 2, kMaxRetryMs) : kFirstRetryMs;
    retryDelayMs_.insert(noteId, delay);
    if (saveTimers_.find(noteId) == saveTimers_.end()) armTimer(noteId, delay, true);
    SignalService::instance().post(SignalService::SignalType::error,
                                   bilingual(QStringLiteral("Save failed: "), QStringLiteral("保存失败：")) + why);
    co_return FlushOutcome{failure};
}

QCoro::Task<bool> NoteService::writePrimaryJsonNow(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId,
                                                   bool silent, std::optional<std::weak_ptr<EncryptedRepo>> vault,
                                                   Json* unwritten, std::shared_ptr<const Json> sharedDoc,
                                                   std::optional<EncodedMembers> sharedDocText) {
    std::weak_ptr<bool> alive = alive_;
    // Taken before the first wait: the write goes to the vault that was open when it was asked for.
    if (!vault) vault = openVaultOrNone();
    auto targetVault = [&vault]() -> std::shared_ptr<EncryptedRepo> {
        std::shared_ptr<EncryptedRepo> r = vault->lock();
        if (!r) {
            throw StateError(QStringLiteral("The note's vault was closed before it was saved"),
                             QStringLiteral("笔记保存前其笔记库已关闭"), QStringLiteral("vault_closed"));
        }
        return r;
    };
    // One write of a note at a time, in call order: the hash test below must
    // see what the write before this one stored, or an undo back to that
    // content would be skipped while the older write is still under way.
    std::shared_ptr<QPromise<void>> previous = noteWrites_.value(noteId);
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    noteWrites_.insert(noteId, turn);
    tessik::detail_primary_json_saves::TurnDone done{turn};
    if (previous) {
        QFuture<void> before = previous->future();
        if (!before.isFinished()) co_await before;
        if (alive.expired()) co_return false;
    }

    // A note created moments ago is written only once its first document and
    // record are on disk; a failed creation is retried here first.
    if (vault) {
        try {
            targetVault();
            co_await NoteCreationService::instance().ensurePersisted(noteId);
        } catch (...) {
            if (unwritten) *unwritten = std::move(doc);
            throw;
        }
        if (alive.expired()) co_return false;
    }

    // A note only read: what it is compared with may still be on a worker.
    if (lastPrimaryJsonHash_.value(noteId).isEmpty()) {
        for (auto p = readDigests_.constFind(noteId); p != readDigests_.constEnd(); p = readDigests_.constFind(noteId)) {
            if (p->made.isFinished()) {
                adoptReadDigest(noteId);
                break;
            }
            QFuture<void> made = p->made;
            co_await made;
            if (alive.expired()) co_return false;
        }
    }

    qint64 updated = nowMs();
    if (silent && entry->meta().updatedMs) updated = *entry->meta().updatedMs;
    // Hashing, building and encoding a large document are off the UI thread.
    const NoteMeta meta = entry->meta();
    const QString lastHash = lastPrimaryJsonHash_.value(noteId);
    // A note this store has only read is compared with what the read showed.
    std::optional<StoredForm> stored;
    if (lastHash.isEmpty()) {
        if (auto it = storedForms_.constFind(noteId); it != storedForms_.constEnd()) stored = *it;
    }
    const quint64 storedMark = storedFormForgets_;
    // Sealed in the same job: a hand-over to a worker and back fewer. The
    // vault writes it only while the note's key is still this one.
    std::optional<SecureBytes> sealKey;
    // Where the sealed text is written from the worker as soon as it is
    // known to change the note, while this thread does its part of the write.
    std::optional<QString> earlyPath;
    if (vault) {
        if (std::shared_ptr<EncryptedRepo> r = vault->lock()) {
            sealKey = r->noteKeyForSealing(noteId);
            if (sealKey && !silent) earlyPath = r->earlyWritePath(noteId);
        }
    }
    auto back = std::make_shared<Json>();  // the edit, should the preparing fail
    if (!sharedDoc) sharedDocText.reset();
    auto prepare = [doc = std::move(doc), sharedDoc = std::move(sharedDoc), sharedDocText = std::move(sharedDocText),
                    meta, noteId, updated, lastHash, stored, back, sealKey, earlyPath]() mutable {
        namespace d = tessik::detail_primary_json_saves;
        d::Prepared p;
        auto seal = [&p, &sealKey] {
            try {
                if (sealKey) p.sealed = crypto_core::encryptBytesWithDek(*sealKey, p.text);
            } catch (const std::exception&) {
                // The vault seals the text itself and reports what fails there.
                p.sealed.reset();
            }
        };
        if (sharedDocText && (!sharedDoc || !sharedDoc->is_object() || sharedDoc->contains("payload_kind") ||
                              sharedDocText->from < 0 || sharedDocText->size <= 0 ||
                              sharedDocText->from + sharedDocText->size > sharedDocText->text.size())) {
            sharedDocText.reset();
        }
        Json document;
        Json blocks;
        try {
            if (sharedDocText) {
                // The editor's bytes are the blocks' text: it is hashed and
                // sealed while the tree is copied (on this worker: the editor
                // keeps its own) for the read cache. The document around the
                // blocks is the metadata's alone.
                const qsizetype members = qsizetype(sharedDoc->size());
                QByteArray blocksText;
                runAlongside(
                    [&] {
                        document = primary_note::build(Json(*sharedDoc), meta, noteId, updated);
                        blocks = std::move(document["doc"]);
                    },
                    [&] {
                        Json shell = primary_note::build(Json::object(), meta, noteId, updated);
                        blocksText = d::blocksTextAround(shell.at("doc"), *sharedDocText);
                        const std::vector<QByteArrayView> parts{blocksText};
                        p.text = d::encodeAround(shell, parts);
                        if (!p.text.isEmpty()) seal();
                        p.hash = d::hashOf(parts, meta, noteId);
                    },
                    sharedDocText->size >= d::kTextWorthSplitting);
                if (qsizetype(blocks.size()) != members + 1) {
                    // Not the tree those bytes were made from: it is encoded.
                    wipeBytes(p.text);
                    p.sealed.reset();
                    sharedDocText.reset();
                }
            } else {
                document = primary_note::build(sharedDoc ? Json(*sharedDoc) : std::move(doc), meta, noteId, updated);
                blocks = std::move(document["doc"]);
            }
            sharedDoc.reset();
            if (!sharedDocText) {
                QByteArray first, second;
                d::blocksTextInTwo(blocks, first, second);
                const std::vector<QByteArrayView> blocksText{first, second};
                // The hash does not wait for the seal nor the seal for the
                // hash; an unchanged save drops what was sealed and writes
                // nothing.
                runAlongside(
                    [&] {
                        p.text = d::encodeAround(document, blocksText);
                        if (!p.text.isEmpty()) seal();
                    },
                    [&] { p.hash = d::hashOf(blocksText, meta, noteId); },
                    first.size() + second.size() >= d::kTextWorthSplitting);
            }
        } catch (...) {
            wipeBytes(p.text);
            *back = std::move(blocks);
            throw;
        }
        if (p.hash == lastHash) {
            wipeBytes(p.text);
            p.sealed.reset();
            return p;
        }
        if (stored) {
            // The document as it would have been written at the stored change time.
            const Json shell = primary_note::build(Json::object(), meta, noteId, stored->updatedAt);
            if (d::contentDigest(shell, blocks) == stored->hash) {
                wipeBytes(p.text);
                p.sealed.reset();
                p.sameAsStored = true;
                return p;
            }
        }
        p.changed = true;
        if (earlyPath && p.sealed && !p.text.isEmpty()) p.early = AtomicWriter::startEarly(*earlyPath, *p.sealed);
        document["doc"] = std::move(blocks);
        if (p.text.isEmpty()) {
            p.text = json::dump(document);
            seal();
            if (earlyPath && p.sealed) p.early = AtomicWriter::startEarly(*earlyPath, *p.sealed);
        }
        p.document = std::move(document);
        return p;
    };
    tessik::detail_primary_json_saves::Prepared prepared;
    try {
        prepared = co_await coro::inBackground(std::move(prepare));
    } catch (...) {
        if (unwritten) *unwritten = std::move(*back);
        throw;
    }
    if (alive.expired()) co_return false;
    if (!prepared.changed) {
        // Later saves of the same content skip on the hash alone.
        if (prepared.sameAsStored && !storedFormForgottenSince(noteId, storedMark)) {
            lastPrimaryJsonHash_.insert(noteId, prepared.hash);
        }
        if (noteWrites_.value(noteId) == turn) noteWrites_.remove(noteId);
        co_return false;
    }
    // From here the file may change, whether or not the write succeeds.
    forgetStoredForm(noteId);
    // The text written, shared rather than copied: a failed write hands the
    // edit back from it, and it is wiped here either way.
    QByteArray kept = prepared.text;
    // The document the cache held is freed once the write is over, not
    // beside it: freed meanwhile on a worker, it slowed the write's own
    // hand-over and file sync by more than the freeing took.
    std::shared_ptr<const Json> replaced;
    try {
        if (!vault) {
            std::shared_ptr<WindowChannel> main = mainWindow_;
            if (!main) {
                throw StateError(QStringLiteral("No main window to save through"), QStringLiteral("没有可代为保存的主窗口"),
                                 enc_errors::kNoRepository);
            }
            cachePut(noteId, prepared.document);
            Json args = Json::object();
            args["note_id"] = json::toStd(noteId);
            args["primary_json"] = std::move(prepared.document);
            co_await main->invokeMethod(window_methods::kWritePrimaryJson, std::move(args));
        } else {
            // The repository seals the encoded text alone: the cache takes the document.
            replaced = tessik::detail_primary_json_saves::swapIntoCache(
                primaryJsonCache_, primaryJsonCacheTime_, noteId,
                std::make_shared<const Json>(std::move(prepared.document)), nowMs());
            EncryptedRepo::PrimaryWrite write;
            write.mutateMeta = [meta, updated, silent](IndexRecord& r) {
                copyListedFields(meta, r);
                if (!silent) r.updated = updated;
            };
            write.preEncodedJson = std::move(prepared.text);
            write.preSealed = std::move(prepared.sealed);
            write.earlyWrite = std::move(prepared.early);
            write.sealedWith = std::move(sealKey);
            write.silent = silent;
            // The edit is acknowledged once its file is on disk; the index
            // follows (flushAllPrimaryJson waits for it).
            write.indexLater = !silent;
            std::shared_ptr<EncryptedRepo> r = targetVault();
            co_await r->writePrimaryJson(noteId, Json(), std::move(write));
        }
    } catch (...) {
        if (replaced) releaseOnWorker(std::move(replaced));
        prepared.text.clear();
        if (unwritten) tessik::detail_primary_json_saves::handBack(kept, *unwritten);
        wipeBytes(kept);
        throw;
    }
    prepared.text.clear();
    wipeBytes(kept);
    if (replaced) releaseOnWorker(std::move(replaced));
    if (alive.expired()) co_return true;
    lastPrimaryJsonHash_.insert(noteId, prepared.hash);
    if (noteWrites_.value(noteId) == turn) noteWrites_.remove(noteId);
    if (!silent) {
        // The body of such a note is no part of the entry, so nothing else
        // moves the entry's change time past what the note and record hold.
        if (entry->meta().updatedMs.value_or(0) < updated) entry->meta().updatedMs = updated;
        Q_EMIT primaryJsonWritten(noteId, updated);
    }
    notifyDerived(noteId);
    co_return true;
}

QCoro::Task<bool> NoteService::writePrimaryJsonSilent(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId) {
    const bool written = co_await writePrimaryJsonNow(std::move(doc), std::move(entry), std::move(noteId), true);
    co_return written;
}

QCoro::Task<void> NoteService::flushPrimaryJson(QString noteId) {
    saveTimers_.erase(noteId);
    auto it = pendingPrimaryJson_.find(noteId);
    if (it != pendingPrimaryJson_.end()) it->context = SaveContext{};
    QFuture<FlushOutcome> running = startFlush(noteId, true, std::nullopt, true);
    const FlushOutcome out = co_await running;
    if (out.failure) std::rethrow_exception(out.failure);
}

QCoro::Task<void> NoteService::flushAllPrimaryJson() {
    std::weak_ptr<bool> alive = alive_;
    co_await flushAllPendingDocuments();
    if (alive.expired()) co_return;
    // The index saves the written notes left under way: whoever flushes
    // everything is about to read the vault's files, lock or close it.
    std::optional<std::weak_ptr<EncryptedRepo>> vault;
    try {
        vault = openVaultOrNone();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NoteService] flush: no vault to settle:" << e.what();
    }
    if (!vault) co_return;
    if (std::shared_ptr<EncryptedRepo> r = vault->lock()) co_await r->settleIndex();
}

QCoro::Task<void> NoteService::flushAllPendingDocuments() {
    const QStringList ids = pendingPrimaryJson_.keys();
    if (ids.isEmpty() && inflightWrites_.isEmpty() && writingNow_.isEmpty()) co_return;
    if (!ids.isEmpty()) {
        for (const QString& id : ids) saveTimers_.erase(id);
        const bool enabled = co_await readPrimaryJsonEnabled();
        QList<QFuture<FlushOutcome>> flushes;
        for (const QString& id : ids) flushes << startFlush(id, true, enabled, false);
        for (QFuture<FlushOutcome> f : flushes) {
            const FlushOutcome out = co_await f;
            if (out.failure) qWarning().noquote() << "[NoteService] flush failed:" << failureMessage(out.failure);
        }
    }
    const QList<QFuture<FlushOutcome>> running = inflightWrites_.values();
    for (QFuture<FlushOutcome> f : running) {
        const FlushOutcome out = co_await f;
        if (out.failure) qWarning().noquote() << "[NoteService] running flush failed:" << failureMessage(out.failure);
    }
    // A write no flush is tracking (the one the gap between two writes held
    // back) is on disk too before this returns: it was handed in before.
    QList<QFuture<void>> writing;
    for (const NoteWrite& w : std::as_const(writingNow_)) writing << w.done;
    for (QFuture<void> f : writing) co_await f;
}

QCoro::Task<void> NoteService::flushAllPrimaryJsonBarrier() {
    try {
        co_await NoteCreationService::instance().awaitInflightPersists();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NoteService] a note creation failed before the barrier:" << e.what();
    }
    co_await flushAllPrimaryJson();

    bool child = false;
    try {
        child = isChildWindow();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NoteService] barrier: repository unavailable:" << e.what();
    }
    if (child || !subWindows_) co_return;
    QList<std::shared_ptr<WindowChannel>> windows;
    try {
        windows = subWindows_();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NoteService] barrier: listing windows failed:" << e.what();
        co_return;
    }
    QList<QFuture<void>> calls;
    for (const std::shared_ptr<WindowChannel>& w : windows) {
        if (w) calls << flushSubWindow(w);
    }
    for (QFuture<void> f : calls) co_await f;
}

QFuture<void> NoteService::flushSubWindow(std::shared_ptr<WindowChannel> channel) {
    // Finished by the answer or by the 2 s timer, whichever comes first.
    struct Call {
        QPromise<void> done;
        bool finished = false;
        std::unique_ptr<TimerSource::Handle> timer;
        void finish() {
            if (finished) return;
            finished = true;
            timer.reset();
            done.finish();
        }
    };
    auto call = std::make_shared<Call>();
    call->done.start();
    QFuture<void> future = call->done.future();
    std::weak_ptr<Call> weak = call;
    call->timer = timers_->startSingleShot(std::chrono::milliseconds(kSubWindowFlushTimeoutMs), [weak] {
        if (auto c = weak.lock()) {
            qWarning().noquote() << "[NoteService] a sub-window did not flush within 2 s";
            // The handle is this callback's owner; let it go after the call.
            auto keep = std::move(c->timer);
            c->finished = true;
            c->done.finish();
        }
    });
    auto ask = [](std::shared_ptr<WindowChannel> ch, std::shared_ptr<Call> c) -> QCoro::Task<void> {
        try {
            co_await ch->invokeMethod(window_methods::kFlushPrimaryJson, Json::object());
        } catch (const WindowCallError& e) {
            // A window writes what it holds before it closes: one that closed
            // before it answered has nothing left here.
            if (e.code() == window_errors::kWindowGone) {
                qDebug().noquote() << "[NoteService] a sub-window closed before its flush:" << e.what();
            } else {
                qWarning().noquote() << "[NoteService] sub-window flush failed:" << e.what();
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "[NoteService] sub-window flush failed:" << e.what();
        }
        c->finish();
    };
    ask(std::move(channel), call);
    return future;
}

// ---- Cache ------------------------------------------------------------------------

void NoteService::cachePut(const QString& noteId, Json document) {
    cachePut(noteId, std::make_shared<const Json>(std::move(document)));
}

void NoteService::cachePut(const QString& noteId, std::shared_ptr<const Json> document) {
    namespace d = tessik::detail_primary_json_saves;
    std::shared_ptr<const Json> replaced =
        d::swapIntoCache(primaryJsonCache_, primaryJsonCacheTime_, noteId, std::move(document), nowMs());
    if (replaced) releaseOnWorker(std::move(replaced));
}

void NoteService::eagerCachePendingPrimaryJson(const QString& noteId) {
    auto it = pendingPrimaryJson_.constFind(noteId);
    if (it == pendingPrimaryJson_.constEnd()) return;
    const Json& doc = it->doc.is_null() && it->sharedDoc ? *it->sharedDoc : it->doc;
    cachePut(noteId, buildV2PrimaryJson(doc, *it->entry, noteId));
    protectedCacheIds_.insert(noteId);
}

bool NoteService::refreshPrimaryJsonCacheTtl(const QString& noteId) {
    if (!primaryJsonCache_.contains(noteId)) return false;
    primaryJsonCacheTime_.insert(noteId, nowMs());
    return true;
}

void NoteService::clearPrimaryJsonCache(const QString& noteId) {
    primaryJsonCache_.remove(noteId);
    primaryJsonCacheTime_.remove(noteId);
    // Callers clear a note's copy when its file changed or must be read again.
    forgetStoredForm(noteId);
}

void NoteService::forgetStoredForm(const QString& noteId) {
    storedForms_.remove(noteId);
    readDigests_.remove(noteId);
    ++storedFormForgets_;
    // Past a few thousand notes one mark for all keeps the table small; a read
    // under way then keeps nothing, which costs only a write that may be skipped.
    if (storedFormForgotten_.size() >= 4096) {
        storedFormForgotten_.clear();
        allStoredFormsForgotten_ = storedFormForgets_;
        return;
    }
    storedFormForgotten_.insert(noteId, storedFormForgets_);
}

bool NoteService::storedFormForgottenSince(const QString& noteId, quint64 mark) const {
    return allStoredFormsForgotten_ > mark || storedFormForgotten_.value(noteId, 0) > mark;
}

void NoteService::digestReadDocument(const QString& noteId, quint64 mark, qint64 updatedAt,
                                     std::shared_ptr<const Json> document) {
    auto hash = std::make_shared<QString>();
    // The job alone holds the promise: dropped unrun, it cancels `made` and
    // the save waiting for it goes on without a stored form.
    auto made = std::make_shared<QPromise<void>>();
    made->start();
    readDigests_.insert(noteId, ReadDigest{mark, updatedAt, hash, made->future()});
    auto job = thread_hand_over::job(
        [hash, made = std::move(made), document = std::move(document)]() mutable {
            try {
                *hash = tessik::detail_primary_json_saves::contentDigest(*document, document->at("doc"));
            } catch (...) {
                // None: the next save writes.
                hash->clear();
            }
            thread_hand_over::handOverFrom(hash.get());
            made->finish();
            made.reset();
            // Freed there when the cache has let go of it meanwhile.
            releaseOnWorker(std::move(document));
        });
    if (holdReadDigests_) {
        heldReadDigests_.push_back(std::move(job));
        return;
    }
    QThreadPool::globalInstance()->start(std::move(job));
}

void NoteService::adoptReadDigest(const QString& noteId) {
    auto p = readDigests_.find(noteId);
    if (p == readDigests_.end() || !p->made.isFinished()) return;
    const ReadDigest made = std::move(*p);
    readDigests_.erase(p);
    thread_hand_over::handOverTo(made.hash.get());
    if (!made.hash->isEmpty() && !storedFormForgottenSince(noteId, made.mark)) {
        storedForms_.insert(noteId, StoredForm{made.updatedAt, *made.hash});
    }
}

void NoteService::holdReadDigestsForTests(bool hold) {
    holdReadDigests_ = hold;
    if (hold) return;
    std::vector<std::function<void()>> held = std::move(heldReadDigests_);
    heldReadDigests_.clear();
    for (auto& job : held) QThreadPool::globalInstance()->start(std::move(job));
}

void NoteService::waitForReadDigests() const {
    for (const ReadDigest& d : readDigests_) {
        QFuture<void> made = d.made;
        made.waitForFinished();
    }
}

void NoteService::clearAllPrimaryJsonCache() {
    const int cached = static_cast<int>(primaryJsonCache_.size());
    const int kept = static_cast<int>(protectedCacheIds_.size());
    if (kept == 0) {
        primaryJsonCache_.clear();
        primaryJsonCacheTime_.clear();
    } else {
        for (const QString& id : primaryJsonCache_.keys()) {
            if (!protectedCacheIds_.contains(id)) clearPrimaryJsonCache(id);
        }
    }
    storedForms_.clear();
    readDigests_.clear();
    storedFormForgotten_.clear();
    allStoredFormsForgotten_ = ++storedFormForgets_;
    storage(QStringLiteral("clearAllCache"), QStringLiteral("ok"), QString(), QStringLiteral("_scan"),
            QStringLiteral("cleared=%1 protected=%2").arg(cached).arg(kept));
}

void NoteService::cleanupDebounceState(const QString& noteId) {
    lastPrimaryJsonWrite_.remove(noteId);
    lastPrimaryJsonHash_.remove(noteId);
    forgetStoredForm(noteId);
}

void NoteService::clearAllDebounceMetadata() {
    lastPrimaryJsonWrite_.clear();
    lastPrimaryJsonHash_.clear();
    storedForms_.clear();
    readDigests_.clear();
    storedFormForgotten_.clear();
    allStoredFormsForgotten_ = ++storedFormForgets_;
    legacyFingerprints_.clear();
    primaryJsonCache_.clear();
    primaryJsonCacheTime_.clear();
}

// ---- Reading ------------------------------------------------------------------------

std::optional<Json> NoteService::freshCachedPrimaryJson(const QString& noteId) const {
    auto cached = primaryJsonCache_.constFind(noteId);
    auto time = primaryJsonCacheTime_.constFind(noteId);
    if (cached == primaryJsonCache_.constEnd() || time == primaryJsonCacheTime_.constEnd()) return std::nullopt;
    if (nowMs() - *time >= kCacheTtlMs) return std::nullopt;
    return **cached;
}

QSet<QString> NoteService::freshCachedPrimaryJsonIds() const {
    QSet<QString> ids;
    const qint64 now = nowMs();
    for (auto it = primaryJsonCacheTime_.constBegin(); it != primaryJsonCacheTime_.constEnd(); ++it) {
        if (now - it.value() < kCacheTtlMs && primaryJsonCache_.contains(it.key())) ids.insert(it.key());
    }
    return ids;
}

QCoro::Task<std::optional<Json>> NoteService::tryReadPrimaryJson(QString noteId, std::optional<QString> npPassword) {
    namespace d = tessik::detail_primary_json_saves;
    std::weak_ptr<bool> alive = alive_;
    auto cached = primaryJsonCache_.constFind(noteId);
    if (cached != primaryJsonCache_.constEnd()) {
        auto time = primaryJsonCacheTime_.constFind(noteId);
        if (time != primaryJsonCacheTime_.constEnd() && nowMs() - *time < kCacheTtlMs) {
            storage(QStringLiteral("readPJ"), QStringLiteral("cache-hit"), noteId);
            co_return **cached;
        }
        clearPrimaryJsonCache(noteId);
    }
    const quint64 mark = storedFormForgets_;
    try {
        if (isChildWindow()) {
            std::shared_ptr<WindowChannel> main = mainWindow_;
            if (!main) co_return std::nullopt;
            Json args = Json::object();
            args["note_id"] = json::toStd(noteId);
            args["np_password"] = npPassword ? Json(json::toStd(*npPassword)) : Json();
            Json answer = co_await main->invokeMethod(window_methods::kReadPrimaryJson, std::move(args));
            if (!answer.is_object()) co_return std::nullopt;
            auto reading = coro::inBackground([&read = std::as_const(answer)] { return d::readCopyOf(read, false); });
            d::ReadCopy form = co_await std::move(reading);
            if (!alive.expired() && form.updatedAt && !storedFormForgottenSince(noteId, mark)) {
                digestReadDocument(noteId, mark, *form.updatedAt, std::move(form.copy));
            } else if (form.copy) {
                releaseOnWorker(std::move(form.copy));
            }
            co_return answer;
        }
        // A note created moments ago has its tab open before its first
        // document and record are on disk: read it once they are, as writes do.
        co_await NoteCreationService::instance().ensurePersisted(noteId);
        std::shared_ptr<EncryptedRepo> r = repo();
        std::optional<Json> document = co_await r->readPrimaryJson(noteId, std::nullopt, npPassword);
        if (!document) {
            storage(QStringLiteral("readPJ"), QStringLiteral("null"), noteId);
            co_return std::nullopt;
        }
        // The cache's copy is made off the UI thread; the digest a later save
        // is compared with is made from it after the read returns.
        auto copying = coro::inBackground([&read = std::as_const(*document)] { return d::readCopyOf(read, true); });
        d::ReadCopy made = co_await std::move(copying);
        if (alive.expired()) co_return document;
        if (storedFormForgottenSince(noteId, mark)) {
            // Written or forgotten meanwhile: what was read may be older than the file.
            releaseOnWorker(std::move(made.copy));
        } else {
            cachePut(noteId, made.copy);
            if (made.updatedAt) digestReadDocument(noteId, mark, *made.updatedAt, std::move(made.copy));
        }
        qsizetype rootLen = -1;
        // Looked up, not bound to a ternary with a temporary: that copied the whole note.
        if (const auto doc = document->find("doc"); doc != document->end() && doc->is_object()) {
            if (const auto root = doc->find("root"); root != doc->end() && root->is_array()) rootLen = root->size();
        }
        QString format;
        if (document->contains("format") && (*document)["format"].is_string()) {
            format = json::toQ((*document)["format"].get<std::string>());
        } else if (document->contains("schema") && (*document)["schema"].is_string()) {
            format = json::toQ((*document)["schema"].get<std::string>());
        }
        storage(QStringLiteral("readPJ"), QStringLiteral("disk"), noteId, std::nullopt,
                QStringLiteral("rootLen=%1 format=%2").arg(rootLen).arg(format));
        co_return document;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NoteService] primary document read failed for" << noteId << ":" << e.what();
        co_return std::nullopt;
    }
}

bool NoteService::primaryJsonExists(const QString& noteId) {
    try {
        if (isChildWindow()) return true;
        return repo()->primaryJsonExists(noteId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NoteService] primaryJsonExists:" << e.what();
        return false;
    }
}

QCoro::Task<std::optional<QByteArray>> NoteService::readAttachmentSmart(QString noteId, QString resourceId) {
    try {
        if (isChildWindow()) {
            std::shared_ptr<WindowChannel> main = mainWindow_;
            if (!main) co_return std::nullopt;
            std::optional<QByteArray> bytes =
                co_await FileService::readAttachmentThroughMainWindow(*main, noteId, resourceId);
            co_return bytes;
        }
        std::shared_ptr<EncryptedRepo> r = repo();
        QByteArray bytes =
            co_await r->attachments().readAttachment(noteId, resourceId, FileService::instance().getCachedNpPassword(noteId));
        co_return bytes;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[NoteService] attachment read failed for" << noteId << ":" << e.what();
        co_return std::nullopt;
    }
}
