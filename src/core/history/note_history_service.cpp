#include "core/history/note_history_service.h"

#include "core/app_settings/settings_service.h"
#include "core/history/canonical_serialization.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/secure_bytes.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/process_pools.h"
#include "foundation/io/private_files.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_context.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/file_service/file_service.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"
#include "utils/json_fast_write.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tessik::detail_note_history {

void logLine(const QString& text) { qInfo().noquote() << QStringLiteral("[NoteHistoryService] ") + text; }

QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString normalized(const QString& path) {
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? fi.absoluteFilePath() : canonical);
}

ArgumentError unsafeName(const QString& name) {
    return ArgumentError(QStringLiteral("Not a history file or note name: ") + name,
                         QStringLiteral("不是历史文件或笔记名称：") + name, QStringLiteral("history_name"));
}

IoError notFound(const QString& filename) {
    return IoError(QStringLiteral("Snapshot not found: ") + filename, QStringLiteral("找不到快照：") + filename,
                   QStringLiteral("snapshot_not_found"));
}

StateError indexUnreadable(const QString& noteId) {
    return StateError(QStringLiteral("The history of this note cannot be read now (is the note's password entered?)"),
                      QStringLiteral("暂时无法读取此笔记的历史（是否已输入笔记密码？）"),
                      QStringLiteral("history_index_unreadable:") + noteId);
}

const QString& metaName() {
    static const QString name = QString::fromLatin1(NoteHistoryService::kMetaName);
    return name;
}

const QString& snapshotSuffix() {
    static const QString suffix = QString::fromLatin1(NoteHistoryService::kSnapshotSuffix);
    return suffix;
}

QString requiredString(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        throw TypeError(QStringLiteral("History entry lacks \"%1\"").arg(QLatin1String(key)),
                        QStringLiteral("历史条目缺少“%1”").arg(QLatin1String(key)));
    }
    return json::toQ(it->get<std::string>());
}

qint64 requiredInt(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !(it->is_number_integer() || it->is_number_unsigned())) {
        throw TypeError(QStringLiteral("History entry lacks \"%1\"").arg(QLatin1String(key)),
                        QStringLiteral("历史条目缺少“%1”").arg(QLatin1String(key)));
    }
    return it->get<qint64>();
}

qint64 optionalInt(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return 0;
    if (!(it->is_number_integer() || it->is_number_unsigned())) {
        throw TypeError(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)),
                        QStringLiteral("“%1”不是整数").arg(QLatin1String(key)));
    }
    return it->get<qint64>();
}

// "yyyy-MM-ddTHH:mm:ss" and up to six fraction digits, of which the first
// three count. Read by hand: the regular expression and QDateTime's format
// parser were most of thinning a long history.
QDateTime parseLocal(const QString& text) {
    const qsizetype n = text.size();
    if (n < 19 || n == 20 || n > 26) return {};
    auto digits = [&](qsizetype from, qsizetype count, int& value) {
        value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + int(c - u'0');
        }
        return true;
    };
    auto at = [&](qsizetype i, char16_t c) { return text[i].unicode() == c; };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    if (!digits(0, 4, year) || !at(4, u'-') || !digits(5, 2, month) || !at(7, u'-') || !digits(8, 2, day) ||
        !at(10, u'T') || !digits(11, 2, hour) || !at(13, u':') || !digits(14, 2, minute) || !at(16, u':') ||
        !digits(17, 2, second)) {
        return {};
    }
    if (n > 19 && (!at(19, u'.') || !digits(20, n - 20, fraction))) return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return {};
    QDateTime t(date, time);
    if (!t.isValid()) return {};
    int ms = 0;
    if (n > 19) {
        for (qsizetype i = n - 20; i < 6; ++i) fraction *= 10;
        ms = fraction / 1000;
    }
    return t.addMSecs(ms);
}

qint64 sumOfSizes(const QList<SnapshotMeta>& list) {
    qint64 total = 0;
    for (const SnapshotMeta& s : list) total += s.size;
    return total;
}

QCoro::Task<std::optional<QByteArray>> readFile(QString path) {
    auto read = [path] { return atomic_file::readIfExists(path); };
    std::optional<QByteArray> bytes = co_await coro::inBackground(std::move(read));
    co_return bytes;
}

// Regular files directly in a folder, links left out.
QStringList filesIn(const QString& folder) {
    QStringList out;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        out << fi.fileName();
    }
    return out;
}

// Lets go of a document on the release worker when it leaves scope: on the
// global pool its freeing held up the next save's hashing and encoding.
struct FreedOnWorker {
    std::shared_ptr<const Json>& doc;
    ~FreedOnWorker() {
        if (doc) releaseOnWorker(std::move(doc));
    }
};

// Plain text wiped on every way out, a throw included, and its room kept
// by the thread up to a size: a long note's text grown afresh each time was
// page faults and copies, and a room must never keep a note's text nor hand
// it to the next save it appends to.
constexpr qsizetype kRoomKept = qsizetype(16) << 20;

struct WipedOnExit {
    QByteArray& text;
    ~WipedOnExit() { wipeKeepingRoom(text, kRoomKept); }
};

// The compact text of `v` as json_fast::appendJson writes it; the first
// object of many members met in its top levels (a note's blocks) is written
// in parts side by side.
void writeSharing(json_fast::Writer& w, const Json& v, bool& shared, int depth = 0) {
    if (shared || depth > 3 || !(v.is_object() || v.is_array())) {
        w.json(v);
        return;
    }
    if (v.is_array()) {
        w.put('[');
        bool first = true;
        for (const Json& e : v) {
            if (!first) w.put(',');
            first = false;
            writeSharing(w, e, shared, depth + 1);
        }
        w.put(']');
        return;
    }
    const size_t n = v.size();
    if (n >= CanonicalSerializer::kMembersWorthSharing) {
        shared = true;
        // Rooms this thread keeps, as for the whole text below. Named here:
        // inside a helper's lambda the name would be the helper thread's own.
        thread_local std::vector<QByteArray> roomsOfThread;
        w.put('{');
        CanonicalSerializer::writeInParts(
            roomsOfThread, n, kRoomKept,
            [&](QByteArray& room, size_t from, size_t to, size_t k) {
                if (k != 0) room.append(',');
                json_fast::appendMembers(room, v, from, to);
            },
            [&](const QByteArray& part) { w.bytes(part); });
        w.put('}');
        return;
    }
    w.put('{');
    bool first = true;
    for (const auto& [key, value] : v.get_ref<const Json::object_t&>()) {
        if (!first) w.put(',');
        first = false;
        if (!w.escaped(key.data(), qsizetype(key.size()))) w.json(Json(key));
        w.put(':');
        writeSharing(w, value, shared, depth + 1);
    }
    w.put('}');
}

// Written into `out`, after what it holds.
void appendCompactText(QByteArray& out, const Json& doc) {
    json_fast::Writer w(out);
    bool shared = false;
    writeSharing(w, doc, shared);
}


// Waits for a write and raises its failure.
QCoro::Task<void> landed(QFuture<void> done) {
    co_await done;
    done.waitForFinished();
}

}  // namespace tessik::detail_note_history

namespace dnh = tessik::detail_note_history;

// ---- Data model ------------------------------------------------------------------

QDateTime SnapshotMeta::time() const { return dnh::parseLocal(timestamp); }

SnapshotMeta SnapshotMeta::copyWith(bool newImportant, std::optional<qint64> newManualSaveCount) const {
    SnapshotMeta s = *this;
    s.important = newImportant;
    if (newManualSaveCount) s.manualSaveCount = *newManualSaveCount;
    return s;
}

Json SnapshotMeta::toJson() const {
    Json j = Json::object();
    j["filename"] = filename.toStdString();
    j["timestamp"] = timestamp.toStdString();
    j["contentHash"] = contentHash.toStdString();
    j["size"] = size;
    j["trigger"] = trigger.toStdString();
    j["important"] = important;
    j["manualSaveCount"] = manualSaveCount;
    return j;
}

SnapshotMeta SnapshotMeta::fromJson(const Json& j) {
    if (!j.is_object()) throw TypeError(QStringLiteral("History entry is not an object"), QStringLiteral("历史条目不是对象"));
    SnapshotMeta s;
    s.filename = dnh::requiredString(j, "filename");
    s.timestamp = dnh::requiredString(j, "timestamp");
    s.contentHash = dnh::requiredString(j, "contentHash");
    s.size = dnh::requiredInt(j, "size");
    s.trigger = dnh::requiredString(j, "trigger");
    const auto imp = j.find("important");
    if (imp != j.end() && !imp->is_null()) {
        if (!imp->is_boolean()) throw TypeError(QStringLiteral("\"important\" is not a boolean"), QStringLiteral("“important”不是布尔值"));
        s.important = imp->get<bool>();
    }
    s.manualSaveCount = dnh::optionalInt(j, "manualSaveCount");
    return s;
}

std::optional<SnapshotMeta> HistoryMeta::latestSnapshot() const {
    if (snapshots.isEmpty()) return std::nullopt;
    return snapshots.first();
}

HistoryMeta HistoryMeta::copyWith(QList<SnapshotMeta> list, std::optional<qint64> newTotalSize,
                                  std::optional<QString> newLastCleanup) const {
    HistoryMeta m = *this;
    m.snapshots = std::move(list);
    if (newTotalSize) m.totalSize = *newTotalSize;
    if (newLastCleanup) m.lastCleanup = newLastCleanup;
    return m;
}

Json HistoryMeta::toJson() const {
    Json j = Json::object();
    j["noteId"] = noteId.toStdString();
    Json list = Json::array();
    for (const SnapshotMeta& s : snapshots) list.push_back(s.toJson());
    j["snapshots"] = std::move(list);
    j["totalSize"] = totalSize;
    j["lastCleanup"] = lastCleanup ? Json(lastCleanup->toStdString()) : Json(nullptr);
    return j;
}

HistoryMeta HistoryMeta::fromJson(const Json& j) {
    if (!j.is_object()) throw TypeError(QStringLiteral("History index is not an object"), QStringLiteral("历史索引不是对象"));
    HistoryMeta m;
    m.noteId = dnh::requiredString(j, "noteId");
    if (const auto list = j.find("snapshots"); list != j.end() && !list->is_null()) {
        if (!list->is_array()) throw TypeError(QStringLiteral("\"snapshots\" is not a list"), QStringLiteral("“snapshots”不是列表"));
        for (const Json& e : *list) {
            SnapshotMeta s = SnapshotMeta::fromJson(e);
            // An entry must never lead a later delete out of the note's folder.
            if (!NoteHistoryService::isSafeSegment(s.filename)) continue;
            m.snapshots.append(std::move(s));
        }
    }
    m.totalSize = dnh::optionalInt(j, "totalSize");
    if (const auto lc = j.find("lastCleanup"); lc != j.end() && !lc->is_null()) {
        if (!lc->is_string()) throw TypeError(QStringLiteral("\"lastCleanup\" is not a text"), QStringLiteral("“lastCleanup”不是文本"));
        m.lastCleanup = json::toQ(lc->get<std::string>());
    }
    return m;
}

// ---- The service -----------------------------------------------------------------

struct NoteHistoryService::Loaded {
    HistoryMeta meta;
    // The index file exists but could not be opened or read now.
    bool unreadable = false;
};

struct NoteHistoryService::Sealer {
    std::shared_ptr<EncryptedRepo> repo;

    EncryptedRepo& require() const {
        if (!repo) throw StateError(QStringLiteral("Vault not unlocked"), QStringLiteral("笔记库未解锁"), QStringLiteral("vault_locked"));
        return *repo;
    }
};

using NoteHistorySlot = InstanceSlot<NoteHistoryService, NoteHistoryService*>;

NoteHistoryService& NoteHistoryService::instance() {
    static NoteHistoryService service;
    return service;
}

NoteHistoryService* NoteHistoryService::current() { return NoteHistorySlot::current(); }

void NoteHistoryService::install(NoteHistoryService* service) { NoteHistorySlot::exchange(service); }

NoteHistoryService::NoteHistoryService() : NoteHistoryService(Deps{}) {}

NoteHistoryService::NoteHistoryService(Deps deps) : deps_(std::move(deps)) {
    if (!deps_.repo) deps_.repo = [] { return EncryptedRepo::to(); };
    if (!deps_.settings) deps_.settings = [] { return SettingsService::instance().loadApp(); };
    if (!deps_.cachedNotePassword) {
        deps_.cachedNotePassword = [](const QString& id) { return FileService::instance().getCachedNpPassword(id); };
    }
    if (!deps_.clock) deps_.clock = Clock::system();
    if (!deps_.timers) deps_.timers = TimerSource::system();
}

NoteHistoryService::~NoteHistoryService() { NoteHistorySlot::releaseIf(this); }

NoteHistoryService::HeldFiles& NoteHistoryService::HeldFiles::operator=(HeldFiles&& other) noexcept {
    if (this != &other) {
        HeldFiles gone(std::move(*this));
        fds = std::exchange(other.fds, {});
    }
    return *this;
}

NoteHistoryService::HeldFiles::~HeldFiles() {
    for (const int fd : fds) ::close(fd);
}

void NoteHistoryService::letGoOfHeldLater() {
    // A new quiet spell from this save on: the handle it replaces cancels the last one's.
    heldTimer_ = deps_.timers->startSingleShot(std::chrono::milliseconds(kHeldForMs), [this] {
        // The handle owns this callback; let it go after the call.
        auto keep = std::move(heldTimer_);
        if (!removedHeld_.fds.empty()) releaseOnWorker(std::move(removedHeld_));
    });
}

QString NoteHistoryService::historyDir(const QString& vaultRoot, const QString& noteId) {
    return QDir(QDir(vaultRoot).filePath(QString::fromLatin1(kFolder))).filePath(noteId);
}

bool NoteHistoryService::isSafeSegment(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) return false;
    }
    return true;
}

QString NoteHistoryService::formatFilename(const QDateTime& localTime) {
    return localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + dnh::snapshotSuffix();
}

QString NoteHistoryService::formatTimestamp(const QDateTime& localTime) {
    return localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::shared_ptr<SessionLock> NoteHistoryService::lockFor(const QString& noteId) {
    std::shared_ptr<SessionLock>& lock = locks_[noteId];
    if (!lock) lock = std::make_shared<SessionLock>();
    return lock;
}

NoteHistoryService::Sealer NoteHistoryService::sealerFor(const QString& vaultRoot) const {
    std::shared_ptr<EncryptedRepo> repo = deps_.repo ? deps_.repo() : nullptr;
    // Another vault's keys would seal files this vault can never open.
    if (repo && dnh::normalized(repo->rootPath()) != dnh::normalized(vaultRoot)) repo.reset();
    return Sealer{std::move(repo)};
}

bool NoteHistoryService::shouldThrottle(const QString& noteId, qint64 minIntervalSeconds) const {
    const auto it = lastSaveTimes_.constFind(noteId);
    if (it == lastSaveTimes_.constEnd()) return false;
    const qint64 elapsedSeconds = (deps_.clock->nowMs() - *it) / 1000;
    return elapsedSeconds < minIntervalSeconds;
}

QCoro::Task<bool> NoteHistoryService::saveHistorySnapshot(Json doc, QString noteId, QString trigger, QString vaultRoot,
                                                          bool isManualSave) {
    if (!isSafeSegment(noteId)) throw dnh::unsafeName(noteId);
    const AppSettings settings = co_await deps_.settings();
    if (!settings.historyEnabled) co_return false;
    auto shared = std::make_shared<const Json>(std::move(doc));
    // Its tree goes on a worker too: freed here, a long note's took as long
    // as hashing it.
    dnh::FreedOnWorker release{shared};
    // Hashed on a worker, and encoded for the file beside it unless the
    // save will be throttled: a long note costs the UI thread nothing.
    const bool unthrottled =
        isManualSave || trigger == QLatin1String(kBeforeRestore) || trigger == QLatin1String(kBeforeSync);
    // While it is hashed, the version's file is encoded and sealed and the
    // index read: a save that writes waits for the longest of the three, not
    // for their sum. The index read early is used only if no index of the
    // note was written before the lock was had. Nothing is written before the
    // hash tells the document changed.
    Encoding encoding;
    std::optional<QCoro::Task<Loaded>> earlyIndex;
    const quint64 indexWritesBefore = indexWrites_.value(noteId);
    if (unthrottled || !shouldThrottle(noteId, settings.historyMinIntervalSeconds)) {
        encoding.running.emplace(encodeAndSeal(shared, encoding.sealed, encoding.key, vaultRoot, noteId));
        earlyIndex.emplace(loadMeta(vaultRoot, noteId));
    }
    // The files the last save thinned away are freed while this one hashes
    // (another note's save may be writing meanwhile: it is only slower).
    if (!removedHeld_.fds.empty()) releaseOnWorker(std::move(removedHeld_));
    auto hashing = [shared] { return CanonicalSerializer::computeHash(*shared); };
    std::optional<QString> hash;
    std::exception_ptr failure;
    try {
        hash = co_await coro::inBackground(std::move(hashing));
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<Loaded> early;
    if (earlyIndex) early = co_await std::move(*earlyIndex);
    if (failure) {
        co_await encoding.settle();
        std::rethrow_exception(failure);
    }
    std::shared_ptr<SessionLock> lock = lockFor(noteId);
    SessionLock::Guard guard = co_await lock->exclusive();
    if (early && indexWrites_.value(noteId) != indexWritesBefore) early.reset();
    const bool beforeRestore = trigger == QLatin1String(kBeforeRestore);
    bool written = false;
    try {
        written = co_await saveLocked(shared, encoding, std::move(early), *hash, noteId, trigger, vaultRoot,
                                      isManualSave, settings);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await encoding.settle();
    if (failure) {
        dnh::logLine(QStringLiteral("Failed to save snapshot: ") + dnh::errorText(failure));
        if (beforeRestore) std::rethrow_exception(failure);
        co_return false;
    }
    co_return written;
}

QCoro::Task<void> NoteHistoryService::Encoding::settle() {
    if (!running) co_return;
    std::optional<QCoro::Task<void>> task = std::exchange(running, std::nullopt);
    try {
        co_await std::move(*task);
    } catch (...) {
        failure = std::current_exception();
    }
}

QCoro::Task<void> NoteHistoryService::encodeAndSeal(std::shared_ptr<const Json> doc, std::shared_ptr<QByteArray> into,
                                                    std::shared_ptr<SecureBytes> keyInto, QString vaultRoot,
                                                    QString noteId) {
    const Sealer sealer = sealerFor(vaultRoot);
    *keyInto = co_await sealer.require().noteKeys().draftKey(noteId);
    // One worker's trip for both: on a busy machine each trip back to this
    // thread waits for it to be scheduled.
    auto sealing = [doc, key = keyInto, into] {
        thread_local QByteArray text;
        const dnh::WipedOnExit wiped{text};
        dnh::appendCompactText(text, *doc);
        *into = crypto_core::encryptBytesWithDek(*key, text);
    };
    co_await coro::inBackground(std::move(sealing));
}

QCoro::Task<QByteArray> NoteHistoryService::sealedText(Encoding& encoding, std::shared_ptr<const Json> doc,
                                                       QString vaultRoot, QString noteId) {
    co_await encoding.settle();
    if (encoding.failure) std::rethrow_exception(encoding.failure);
    if (encoding.sealed->isEmpty()) {
        encoding.running.emplace(encodeAndSeal(std::move(doc), encoding.sealed, encoding.key, std::move(vaultRoot),
                                               std::move(noteId)));
        co_await encoding.settle();
        if (encoding.failure) std::rethrow_exception(encoding.failure);
    }
    co_return std::exchange(*encoding.sealed, QByteArray());
}

QCoro::Task<bool> NoteHistoryService::saveLocked(std::shared_ptr<const Json> doc, Encoding& encoding,
                                                 std::optional<Loaded> early, QString hash, QString noteId,
                                                 QString trigger, QString vaultRoot, bool isManualSave,
                                                 AppSettings settings) {
    const QString dir = historyDir(vaultRoot, noteId);
    if (!QFileInfo(dir).isDir()) private_files::makeFolders(dir);
    // Not one conditional expression: GCC mishandles a co_await inside one.
    Loaded loaded;
    if (early) loaded = std::move(*early);
    else loaded = co_await loadMeta(vaultRoot, noteId);
    if (loaded.unreadable) {
        // Written over, every version it lists would be lost.
        throw dnh::indexUnreadable(noteId);
    }
    HistoryMeta meta = std::move(loaded.meta);
    const bool unthrottled =
        isManualSave || trigger == QLatin1String(kBeforeRestore) || trigger == QLatin1String(kBeforeSync);
    if (!unthrottled && shouldThrottle(noteId, settings.historyMinIntervalSeconds)) co_return false;
    // The version kept before a restore is written even when the newest one
    // holds the same content: the list then marks where the restore began.
    const std::optional<SnapshotMeta> latest = meta.latestSnapshot();
    if (latest && latest->contentHash == hash && trigger != QLatin1String(kBeforeRestore)) {
        if (isManualSave) {
            meta.snapshots[0] = latest->copyWith(true, latest->manualSaveCount + 1);
            co_await saveMeta(vaultRoot, meta);
        }
        co_return false;
    }
    const QDateTime now = deps_.clock->nowLocal();
    // One-second names: a second version within the same second takes a
    // suffix instead of replacing the first one's file.
    QString name = formatFilename(now);
    auto taken = [&](const QString& candidate) {
        return QFileInfo::exists(QDir(dir).filePath(candidate)) ||
               std::any_of(meta.snapshots.begin(), meta.snapshots.end(),
                           [&](const SnapshotMeta& s) { return s.filename == candidate; });
    };
    for (int n = 2; taken(name); ++n) {
        name = now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral("_%1").arg(n) + dnh::snapshotSuffix();
    }
    const QByteArray sealed = co_await sealedText(encoding, doc, vaultRoot, noteId);
    // A vault locked while the save waited for the note writes nothing more.
    if (!sealerFor(vaultRoot).require().isUnlocked()) throw enc_errors::writeProhibited();
    const qint64 size = sealed.size();
    // The version's file is written and flushed while the index is thinned
    // and sealed; the index takes its place only once the version's file is
    // in place and its folder flushed, so a crash leaves every listed version
    // readable. An index that fails is discarded.
    const std::shared_ptr<EarlyAtomicWrite> version = AtomicWriter::startEarly(QDir(dir).filePath(name), sealed);
    SnapshotMeta entry;
    entry.filename = name;
    entry.timestamp = formatTimestamp(now);
    entry.contentHash = hash;
    entry.size = size;
    entry.trigger = trigger;
    entry.important = isManualSave;
    entry.manualSaveCount = isManualSave ? 1 : 0;
    QList<SnapshotMeta> list;
    list.reserve(meta.snapshots.size() + 1);
    list.append(entry);
    list.append(meta.snapshots);
    meta = meta.copyWith(std::move(list), meta.totalSize + size);
    const QDateTime thinNow = deps_.clock->nowLocal();
    const IndexWritten counted{indexWrites_, noteId};
    // All of it in one worker's trip, the key the version was sealed with
    // sealing the index: each trip back to this thread waits for it to be
    // scheduled.
    auto committing = [version, meta = std::move(meta), key = encoding.key, thinNow, settings, dir,
                       versionPath = QDir(dir).filePath(name)]() mutable {
        QFuture<void> versionLanded = version->commit();
        std::shared_ptr<EarlyAtomicWrite> index;
        QList<QByteArray> doomed;
        HeldFiles held;
        try {
            // Thinned before the index is written, so that it is written
            // once, with the versions that stay; the files thinned away go
            // after it, and a crash between the two leaves unlisted files,
            // never a listed one gone.
            Thinned thinned = thin(meta.snapshots, thinNow, settings);
            if (!thinned.remove.isEmpty()) {
                for (const SnapshotMeta& s : thinned.remove) doomed << QFile::encodeName(QDir(dir).filePath(s.filename));
                const qint64 total = dnh::sumOfSizes(thinned.keep);
                meta = meta.copyWith(std::move(thinned.keep), total, formatTimestamp(thinNow));
            }
            QByteArray plainMeta = json::dump(meta.toJson());
            const dnh::WipedOnExit wiped{plainMeta};
            const QByteArray sealedMeta = crypto_core::encryptBytesWithDek(*key, plainMeta);
            index = AtomicWriter::startEarly(QDir(dir).filePath(dnh::metaName()), sealedMeta);
        } catch (...) {
            // No index will list it: a failed save leaves no version behind.
            versionLanded.waitForFinished();
            QFile::remove(versionPath);
            throw;
        }
        // Held while the version is written: removed once the index no
        // longer lists them, their blocks freed later (see HeldFiles). One
        // that cannot be held now is freed by its removal, as before.
        for (const QByteArray& path : doomed) {
            // A few at most: a large thinning must not take the descriptors
            // every other open of the app needs.
            if (held.fds.size() >= kMostHeld) break;
            const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) held.fds.push_back(fd);
        }
        versionLanded.waitForFinished();
        index->commit().waitForFinished();
        for (const QByteArray& path : doomed) ::unlink(path.constData());
        return held;
    };
    HeldFiles held = co_await coro::inBackground(std::move(committing));
    // Beside those another note's save left meanwhile, within the same few.
    if (removedHeld_.fds.size() + held.fds.size() > kMostHeld) releaseOnWorker(std::move(removedHeld_));
    removedHeld_.fds.insert(removedHeld_.fds.end(), held.fds.begin(), held.fds.end());
    held.fds.clear();
    if (!removedHeld_.fds.empty()) letGoOfHeldLater();
    lastSaveTimes_.insert(noteId, now.toMSecsSinceEpoch());
    co_return true;
}

QCoro::Task<QByteArray> NoteHistoryService::seal(QString vaultRoot, QString noteId, QByteArray plain) {
    const Sealer sealer = sealerFor(vaultRoot);
    EncryptedRepo& repo = sealer.require();
    QByteArray sealed = co_await repo.noteKeys().encryptDraftBytesWithNoteDek(std::move(plain), noteId);
    co_return sealed;
}

QCoro::Task<qint64> NoteHistoryService::writeSealed(QString vaultRoot, QString noteId, QString path, QByteArray plain) {
    const QByteArray sealed = co_await seal(std::move(vaultRoot), noteId, std::move(plain));
    const IndexWritten counted{indexWrites_, noteId};
    AtomicWriter writer;
    co_await dnh::landed(writer.write(path, sealed));
    co_return qint64(sealed.size());
}

QCoro::Task<NoteHistoryService::Loaded> NoteHistoryService::loadMeta(QString vaultRoot, QString noteId) {
    Loaded out;
    out.meta.noteId = noteId;
    const QString path = QDir(historyDir(vaultRoot, noteId)).filePath(dnh::metaName());
    try {
        const std::optional<QByteArray> bytes = co_await dnh::readFile(path);
        if (!bytes) co_return out;
        const Sealer sealer = sealerFor(vaultRoot);
        EncryptedRepo& repo = sealer.require();
        const QString text = co_await repo.noteKeys().decryptDraftPayloadWithNoteDek(noteId, *bytes, deps_.cachedNotePassword(noteId));
        const std::optional<Json> parsed = json::parseObject(text.toUtf8());
        if (!parsed) throw TypeError(QStringLiteral("History index is not JSON"), QStringLiteral("历史索引不是 JSON"));
        out.meta = HistoryMeta::fromJson(*parsed);
        out.meta.noteId = noteId;
    } catch (...) {
        dnh::logLine(QStringLiteral("Failed to load meta for ") + noteId + QStringLiteral(": ") +
                     dnh::errorText(std::current_exception()));
        out.meta = HistoryMeta();
        out.meta.noteId = noteId;
        out.unreadable = true;
    }
    co_return out;
}

QCoro::Task<void> NoteHistoryService::saveMeta(QString vaultRoot, HistoryMeta meta) {
    const QString path = QDir(historyDir(vaultRoot, meta.noteId)).filePath(dnh::metaName());
    const qint64 written = co_await writeSealed(vaultRoot, meta.noteId, path, json::dump(meta.toJson()));
    Q_UNUSED(written)
}

NoteHistoryService::Thinned NoteHistoryService::thin(const QList<SnapshotMeta>& snapshots, const QDateTime& now,
                                                     const AppSettings& settings) {
    constexpr qint64 kHourMs = 3600LL * 1000;
    constexpr qint64 kDayMs = 24 * kHourMs;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 cutoff = nowMs - settings.historyRetentionDays * kDayMs;
    QList<std::pair<qint64, SnapshotMeta>> sorted;
    sorted.reserve(snapshots.size());
    for (const SnapshotMeta& s : snapshots) sorted.append({s.time().toMSecsSinceEpoch(), s});
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QSet<QString> days, weeks, months;
    Thinned out;
    for (const auto& [at, s] : sorted) {
        if (s.important) {
            out.keep.append(s);
            continue;
        }
        if (at < cutoff) {
            out.remove.append(s);
            continue;
        }
        const qint64 age = nowMs - at;
        if (age / kHourMs < 24) {
            out.keep.append(s);
            continue;
        }
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(at);
        const QDate date = local.date();
        QSet<QString>* band = nullptr;
        QString key;
        if (age / kDayMs < 7) {
            band = &days;
            key = QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10, QLatin1Char('0'));
        } else if (age / kDayMs < 30) {
            band = &weeks;
            const qint64 yearStart = QDateTime(QDate(date.year(), 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
            const qint64 week = ((at - yearStart) / kDayMs) / 7;
            key = QStringLiteral("%1-W%2").arg(date.year()).arg(week, 2, 10, QLatin1Char('0'));
        } else {
            band = &months;
            key = QStringLiteral("%1-%2").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0'));
        }
        if (band->contains(key)) {
            out.remove.append(s);
        } else {
            band->insert(key);
            out.keep.append(s);
        }
    }
    // The entry limit takes the oldest ordinary versions; pinned ones stay
    // even when they alone exceed it.
    qint64 surplus = out.keep.size() - settings.historyMaxEntriesPerNote;
    for (qsizetype i = out.keep.size() - 1; surplus > 0 && i >= 0; --i) {
        if (out.keep[i].important) continue;
        out.remove.append(out.keep.takeAt(i));
        --surplus;
    }
    return out;
}

QCoro::Task<HistoryMeta> NoteHistoryService::getHistory(QString vaultRoot, QString noteId) {
    if (!isSafeSegment(noteId)) throw dnh::unsafeName(noteId);
    Loaded loaded = co_await loadMeta(vaultRoot, noteId);
    co_return std::move(loaded.meta);
}

QCoro::Task<Json> NoteHistoryService::loadSnapshot(QString filename, QString noteId, QString vaultRoot) {
    if (!isSafeSegment(noteId)) throw dnh::unsafeName(noteId);
    if (!isSafeSegment(filename)) throw dnh::unsafeName(filename);
    const QString path = QDir(historyDir(vaultRoot, noteId)).filePath(filename);
    const std::optional<QByteArray> bytes = co_await dnh::readFile(path);
    if (!bytes) throw dnh::notFound(filename);
    const Sealer sealer = sealerFor(vaultRoot);
    EncryptedRepo& repo = sealer.require();
    const QString text = co_await repo.noteKeys().decryptDraftPayloadWithNoteDek(noteId, *bytes, deps_.cachedNotePassword(noteId));
    auto parsing = [text] { return json::parseObject(text.toUtf8()); };
    std::optional<Json> doc = co_await coro::inBackground(std::move(parsing));
    if (!doc) {
        throw TypeError(QStringLiteral("The snapshot is not a JSON object"), QStringLiteral("快照不是 JSON 对象"),
                        QStringLiteral("snapshot_format"));
    }
    co_return std::move(*doc);
}

QCoro::Task<void> NoteHistoryService::toggleSnapshotImportant(QString filename, bool important, QString noteId,
                                                              QString vaultRoot) {
    if (!isSafeSegment(noteId)) throw dnh::unsafeName(noteId);
    std::shared_ptr<SessionLock> lock = lockFor(noteId);
    SessionLock::Guard guard = co_await lock->exclusive();
    Loaded loaded = co_await loadMeta(vaultRoot, noteId);
    if (loaded.unreadable) throw dnh::indexUnreadable(noteId);
    for (SnapshotMeta& s : loaded.meta.snapshots) {
        if (s.filename == filename) s = s.copyWith(important);
    }
    co_await saveMeta(vaultRoot, loaded.meta);
}

QCoro::Task<void> NoteHistoryService::deleteSnapshot(QString filename, QString noteId, QString vaultRoot) {
    if (!isSafeSegment(noteId)) throw dnh::unsafeName(noteId);
    if (!isSafeSegment(filename)) throw dnh::unsafeName(filename);
    std::shared_ptr<SessionLock> lock = lockFor(noteId);
    SessionLock::Guard guard = co_await lock->exclusive();
    const QString path = QDir(historyDir(vaultRoot, noteId)).filePath(filename);
    const QFileInfo info(path);
    if (!info.exists()) throw dnh::notFound(filename);
    // Read first: a note whose index cannot be opened keeps its versions.
    Loaded loaded = co_await loadMeta(vaultRoot, noteId);
    if (loaded.unreadable) throw dnh::indexUnreadable(noteId);
    const qint64 length = info.size();
    if (!QFile::remove(path)) {
        throw IoError(QStringLiteral("Could not delete ") + filename, QStringLiteral("无法删除 ") + filename,
                      QStringLiteral("snapshot_delete"));
    }
    HistoryMeta& meta = loaded.meta;
    meta.snapshots.removeIf([&](const SnapshotMeta& s) { return s.filename == filename; });
    meta.totalSize -= length;
    co_await saveMeta(vaultRoot, meta);
}

QCoro::Task<void> NoteHistoryService::reconcileAll(QString vaultRoot) {
    QStringList notes;
    try {
        const QString root = QDir(vaultRoot).filePath(QString::fromLatin1(kFolder));
        const QFileInfo rootInfo(root);
        if (!rootInfo.isDir() || rootInfo.isSymLink()) co_return;
        for (const QFileInfo& fi : QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            if (isSafeSegment(fi.fileName())) notes << fi.fileName();
        }
    } catch (...) {
        dnh::logLine(QStringLiteral("Reconcile failed: ") + dnh::errorText(std::current_exception()));
        co_return;
    }
    for (const QString& id : notes) {
        try {
            co_await reconcileNote(vaultRoot, id);
        } catch (...) {
            dnh::logLine(QStringLiteral("Failed to reconcile note ") + id + QStringLiteral(": ") +
                         dnh::errorText(std::current_exception()));
        }
    }
}

QCoro::Task<void> NoteHistoryService::reconcileNote(QString vaultRoot, QString noteId) {
    std::shared_ptr<SessionLock> lock = lockFor(noteId);
    SessionLock::Guard guard = co_await lock->exclusive();
    const QString dir = historyDir(vaultRoot, noteId);
    auto listing = [dir] { return dnh::filesIn(dir); };
    const QStringList files = co_await coro::inBackground(std::move(listing));
    QSet<QString> snapshots;
    for (const QString& name : files) {
        if (name.endsWith(QLatin1String(".tmp"))) QFile::remove(QDir(dir).filePath(name));
        else if (name.endsWith(dnh::snapshotSuffix())) snapshots.insert(name);
    }
    Loaded loaded = co_await loadMeta(vaultRoot, noteId);
    if (loaded.unreadable) co_return;
    HistoryMeta& meta = loaded.meta;
    const qsizetype before = meta.snapshots.size();
    meta.snapshots.removeIf([&](const SnapshotMeta& s) { return !snapshots.contains(s.filename); });
    if (meta.snapshots.size() == before) co_return;
    meta.totalSize = dnh::sumOfSizes(meta.snapshots);
    co_await saveMeta(vaultRoot, meta);
}

QCoro::Task<int> NoteHistoryService::purgeOrphans(QString vaultRoot, QSet<QString> validIds) {
    const QString root = QDir(vaultRoot).filePath(QString::fromLatin1(kFolder));
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir() || rootInfo.isSymLink()) co_return 0;
    if (validIds.isEmpty()) {
        // An index that did not load lists nobody: that is no reason to
        // delete every note's versions.
        dnh::logLine(QStringLiteral("purgeOrphans skipped: no valid note ids"));
        co_return 0;
    }
    const QDir notes(QDir(vaultRoot).filePath(QStringLiteral("notes")));
    auto purging = [root, validIds, notes] {
        QStringList deleted;
        const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& fi : entries) {
            const QString id = fi.fileName();
            if (fi.isSymLink() || !isSafeSegment(id) || validIds.contains(id)) continue;
            // A note still in the vault's notes folder is not gone, whatever the list says.
            if (notes.exists(id + QStringLiteral(".json.enc")) || notes.exists(id + QStringLiteral(".md.enc"))) continue;
            if (QDir(fi.absoluteFilePath()).removeRecursively()) deleted << id;
        }
        return deleted;
    };
    try {
        const QStringList deleted = co_await coro::inBackground(std::move(purging));
        for (const QString& id : deleted) ++indexWrites_[id];
        co_return int(deleted.size());
    } catch (...) {
        dnh::logLine(QStringLiteral("purgeOrphans failed: ") + dnh::errorText(std::current_exception()));
    }
    co_return 0;
}
