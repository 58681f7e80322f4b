#include "core/repair/repair_service.h"

#include "core/derived/derived_service.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "core/validation/v2_schema_validator.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_scan.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/vault_layout.h"
#include "services/enc_store/vault_note_keys.h"
#include "utils/ascii_text.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "utils/json_view.h"
#include "utils/text_words.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <algorithm>
#include <future>
#include <cstring>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A string member, none when absent or null; any other type is a damaged
// document, which the scan reports as unreadable. Its bytes, looked at in
// place: a text is made only for a message.
std::optional<std::string_view> optionalStringMember(const Json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw TypeError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return std::string_view(it->get_ref<const std::string&>());
}

std::optional<std::string_view> optionalStringMember(JsonView doc, const char* key) {
    const std::optional<JsonView> v = doc.find(key);
    if (!v || v->isNull()) return std::nullopt;
    if (!v->isString()) throw TypeError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return v->text();
}

bool isObjectMember(const Json& doc, const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_object();
}

bool isObjectMember(JsonView doc, const char* key) {
    const std::optional<JsonView> v = doc.find(key);
    return v && v->isObject();
}

bool isArrayMember(const Json& doc, const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_array();
}

bool isArrayMember(JsonView doc, const char* key) {
    const std::optional<JsonView> v = doc.find(key);
    return v && v->isArray();
}

bool isObjectValue(const Json& doc) { return doc.is_object(); }
bool isObjectValue(JsonView doc) { return doc.isObject(); }

const Json& sectionOf(const Json& doc, const char* key) { return *doc.find(key); }
JsonView sectionOf(JsonView doc, const char* key) { return *doc.find(key); }

struct Classified {
    NoteCheckStatus status;
    QStringList issues;
};

// A view's object whose members are read here: a repeated key has the
// document read as a tree (JsonView::KeyCheck::byReader). A tree's are once.
void requireKeysOnce(const Json&) {}
void requireKeysOnce(JsonView object) {
    if (!object.keysOnce()) throw JsonView::RepeatedKey{};
}

// Takes a tree or, on the scan's workers, a view of the document alike.
template <class Document>
Classified classifyDocument(const Document& doc) {
    if (!isObjectValue(doc)) throw TypeError(QStringLiteral("note document is not an object"));
    requireKeysOnce(doc);
    const std::optional<std::string_view> schema = optionalStringMember(doc, "schema");
    const std::optional<std::string_view> format = optionalStringMember(doc, "format");
    if (format == "qvnote.primary") {
        const ValidationResult result = V2SchemaValidator::instance().validate(doc);
        QStringList issues;
        for (const ValidationError& e : result.errorsOnly()) issues << e.message;
        return {issues.isEmpty() ? NoteCheckStatus::valid : NoteCheckStatus::invalid, issues};
    }
    if (schema == "blocks_v1_primary") {
        QStringList issues;
        if (!isObjectMember(doc, "doc")) {
            issues << QStringLiteral("missing or invalid \"doc\" section");
        } else {
            const auto d = sectionOf(doc, "doc");
            requireKeysOnce(d);
            if (!isArrayMember(d, "root")) issues << QStringLiteral("doc.root missing or not a list");
            if (!isObjectMember(d, "blocks")) issues << QStringLiteral("doc.blocks missing or not a map");
        }
        return {issues.isEmpty() ? NoteCheckStatus::valid : NoteCheckStatus::invalid, issues};
    }
    const std::string_view named = schema.value_or(format.value_or("null"));
    return {NoteCheckStatus::invalid,
            {QStringLiteral("unknown schema: ") + QString::fromUtf8(named.data(), qsizetype(named.size()))}};
}

// Views are shown unchecked for repeated keys: the rules check each object
// they read, in the walk that reads it, where a check of every object of
// every note was a walk of the whole document of its own.
struct Classify {
    static constexpr JsonView::KeyCheck kKeyCheck = JsonView::KeyCheck::byReader;
    Classified operator()(const Json& doc) const { return classifyDocument(doc); }
    Classified operator()(JsonView doc) const { return classifyDocument(doc); }
};

// ---- File moves (run on a worker) -------------------------------------------

// Copies every regular file of `sources` (relative to `base`) below `dest`,
// deleting each source once its copy exists. Links are passed over. Returns
// the number of files moved; throws IoError at the first failure.
int moveFiles(const QString& base, const QStringList& sources, const QString& dest) {
    int moved = 0;
    const QDir baseDir(base);
    for (const QString& source : sources) {
        const QFileInfo info(source);
        if (info.isSymLink() || !info.isFile()) continue;
        const QString target = QDir(dest).filePath(baseDir.relativeFilePath(source));
        if (!private_files::makeFolders(QFileInfo(target).absolutePath())) {
            throw IoError(QStringLiteral("Cannot create folder %1").arg(QFileInfo(target).absolutePath()),
                          QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(target).absolutePath()));
        }
        // An earlier quarantine in the same second may hold a copy: keep it
        // and leave the source where it is.
        if (QFileInfo::exists(target)) {
            throw IoError(QStringLiteral("Already quarantined: %1").arg(target),
                          QStringLiteral("已在隔离区中：%1").arg(target));
        }
        if (!QFile::copy(source, target) || !QFileInfo::exists(target)) {
            throw IoError(QStringLiteral("Cannot copy %1").arg(source), QStringLiteral("无法复制 %1").arg(source));
        }
        // The copy is on disk before the only other copy goes.
        QFile copied(target);
        if (!copied.open(QIODevice::ReadOnly) || ::fsync(copied.handle()) != 0) {
            throw IoError(QStringLiteral("Cannot sync %1").arg(target), QStringLiteral("无法写入磁盘 %1").arg(target));
        }
        copied.close();
        atomic_file::syncDirectory(QFileInfo(target).absolutePath());
        if (!QFile::remove(source)) {
            throw IoError(QStringLiteral("Cannot remove %1").arg(source), QStringLiteral("无法删除 %1").arg(source));
        }
        ++moved;
    }
    return moved;
}

QStringList filesBelow(const QString& folder) {
    QStringList out;
    if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir()) return out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

// What is stored of one note in the notes folder: its primary document, its
// legacy text, its attachments and a folder named by its id.
int moveNote(const VaultLayout& layout, const QString& noteId, const QString& stampDir) {
    vault_names::requireSafePathPart(noteId, "note id");
    QStringList sources;
    for (const QString& suffix : VaultLayout::noteSuffixes()) {
        const QString file = layout.noteFile(noteId, suffix);
        if (QFileInfo(file).isFile() && !QFileInfo(file).isSymLink()) sources << file;
    }
    const QString attachments = QDir(layout.attRoot).filePath(noteId);
    const QString ownFolder = QDir(layout.notesDir).filePath(noteId);
    sources << filesBelow(attachments) << filesBelow(ownFolder);
    if (sources.isEmpty()) return 0;

    const QString dest = QDir(stampDir).filePath(noteId);
    if (!private_files::makeFolders(dest)) {
        throw IoError(QStringLiteral("Cannot create folder %1").arg(dest), QStringLiteral("无法创建文件夹 %1").arg(dest));
    }
    const int moved = moveFiles(layout.notesDir, sources, dest);
    for (const QString& folder : {attachments, ownFolder}) {
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink()) QDir(folder).removeRecursively();
    }
    return moved;
}

// Calls `see(name, size)` for each regular file of `folder` (hidden ones
// too; links, folders and the like left out) with its name as the folder
// lists it, from the folder's own listing: a stat of each of ten thousand
// note files was most of the scan. Nothing when it cannot be listed.
template <class See>
void forEachRegularFile(const QString& folder, const See& see) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_REG) see(entry->d_name, std::strlen(entry->d_name));
    }
    ::closedir(dir);
}

// The index's ids; those of ASCII alone are asked about by their bytes, so
// that a listed ASCII name needs no text of its own (a text made of each of
// ten thousand names, and their look-ups in a set of texts, were most of
// the folder scan's own time).
class KnownNoteIds {
public:
    explicit KnownNoteIds(const QStringList& ids) {
        std::size_t bytes = 0;
        for (const QString& id : ids) bytes += std::size_t(id.size());
        ascii_.reserve(bytes);
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        spans.reserve(std::size_t(ids.size()));
        // Each id's text lies apart in the heap, beside its record: its
        // first look was a miss each, most of the folder scan's own time,
        // and asked for ahead they overlap.
        constexpr qsizetype kAhead = 16;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (i + kAhead < ids.size()) __builtin_prefetch(ids[i + kAhead].constData());
            const QString& id = ids[i];
            if (!isAscii(id)) {
                others_.insert(id);
                continue;
            }
            spans.emplace_back(ascii_.size(), std::size_t(id.size()));
            for (const QChar c : id) ascii_.push_back(char(c.unicode()));
        }
        std::size_t room = 16;
        while (room < 2 * spans.size()) room *= 2;
        slots_.assign(room, {});
        for (const auto& [at, n] : spans) {
            const std::string_view id(ascii_.data() + at, n);
            std::size_t i = slotOf(id);
            for (; slots_[i].data(); i = (i + 1) & (slots_.size() - 1)) {
                if (sameText(slots_[i], id)) break;
            }
            if (!slots_[i].data()) {
                slots_[i] = id;
                ++asciiCount_;
            }
        }
    }
    // The number of different ids.
    qsizetype size() const { return qsizetype(asciiCount_) + others_.size(); }
    bool contains(const QString& id) const {
        if (!isAscii(id)) return others_.contains(id);
        const QByteArray bytes = id.toLatin1();
        return containsAscii(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    // Whether an id is these ASCII bytes.
    bool containsAscii(std::string_view id) const {
        for (std::size_t i = slotOf(id); slots_[i].data(); i = (i + 1) & (slots_.size() - 1)) {
            if (sameText(slots_[i], id)) return true;
        }
        return false;
    }

private:
    static bool isAscii(const QString& id) {
        return std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.unicode() < 0x80; });
    }
    std::size_t slotOf(std::string_view id) const { return std::hash<std::string_view>{}(id) & (slots_.size() - 1); }

    std::string ascii_;
    std::vector<std::string_view> slots_;  // empty ones have no data
    std::size_t asciiCount_ = 0;
    QSet<QString> others_;
};

// name.endsWith(suffix) as a plain comparison of the last units: the general
// one was a quarter of the folder scan, four tests for each of its names.
bool endsWithExactly(const QString& name, const QString& suffix) {
    return name.size() >= suffix.size() && QStringView(name).last(suffix.size()) == QStringView(suffix);
}

// In the order QDir's listing by name gives.
void sortByName(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
}

// Files of the notes folder that no index record owns: note files of an
// unknown id, attachment folders of an unknown id, and temporaries of another
// process that are old enough to be left over from a killed write. Note files
// are judged only against a trusted index (`checkIds`).
// The folder is listed before `takeIds` is asked for the index's ids, which
// the scan's own listing of the records gives meanwhile: taken before the
// folder's listing, their copy held it back while the other core was idle.
template <class TakeIds>
QStringList findStrayFiles(const VaultLayout& layout, const TakeIds& takeIds, bool checkIds, qint64 nowMs) {
    // The regular files' names, each ended by a NUL (which no name holds).
    std::string listed;
    forEachRegularFile(layout.notesDir, [&](const char* bytes, std::size_t size) {
        listed.append(bytes, size);
        listed.push_back('\0');
    });
    const KnownNoteIds knownIds(takeIds());
    QStringList stray;
    QStringList byId;
    QSet<QString> unknownIds;
    const QDir notes(layout.notesDir);
    const QDir root(layout.root);
    QStringList staleNames;
    QStringList unknownNames;
    const QString tmpSuffix = QStringLiteral(".tmp");
    // A name as a text.
    auto judge = [&](const QString& name) {
        if (endsWithExactly(name, tmpSuffix)) {
            if (name.contains(AtomicWriter::writeToken())) return;  // a write of ours under way
            const QFileInfo info(notes.filePath(name));
            if (info.exists() && nowMs - info.lastModified().toMSecsSinceEpoch() >= RepairService::kStaleTmpAgeMs) {
                staleNames << name;
            }
            return;
        }
        for (const QString& suffix : VaultLayout::noteSuffixes()) {
            if (endsWithExactly(name, suffix) && name.size() > suffix.size()) {
                const QString id = name.chopped(suffix.size());
                if (!knownIds.contains(id)) {
                    unknownNames << name;
                    unknownIds.insert(id);
                }
                break;
            }
        }
    };
    // An ASCII name's bytes are its text: a note file of a known id (nearly
    // all of them) is told by its bytes alone.
    std::vector<std::string> suffixes;
    for (const QString& suffix : VaultLayout::noteSuffixes()) suffixes.push_back(suffix.toStdString());
    auto see = [&](const char* bytes, std::size_t size) {
        if (!isAsciiText(bytes, size)) {
            judge(QFile::decodeName(bytes));
            return;
        }
        const std::string_view name(bytes, size);
        if (!name.ends_with(".tmp")) {
            for (const std::string& suffix : suffixes) {
                if (!name.ends_with(suffix) || size <= suffix.size()) continue;
                if (knownIds.containsAscii(name.substr(0, size - suffix.size()))) return;
                break;
            }
        }
        judge(QString::fromLatin1(bytes, qsizetype(size)));
    };
    for (std::size_t at = 0; at < listed.size();) {
        const std::size_t size = std::strlen(listed.data() + at);
        see(listed.data() + at, size);
        at += size + 1;
    }
    sortByName(staleNames);
    sortByName(unknownNames);
    for (const QString& name : staleNames) stray << root.relativeFilePath(notes.filePath(name));
    for (const QString& name : unknownNames) byId << root.relativeFilePath(notes.filePath(name));
    const QDir attachments(layout.attRoot);
    for (const QString& id : attachments.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                   QDir::Name)) {
        if (knownIds.contains(id)) continue;
        for (const QString& file : filesBelow(attachments.filePath(id))) byId << root.relativeFilePath(file);
        unknownIds.insert(id);
    }
    if (!checkIds) return stray;
    // More unknown notes than known ones: the index is more likely damaged
    // than the folder, and moving them would hide the vault's notes.
    if (unknownIds.size() > RepairService::kMaxUnknownNotes && unknownIds.size() > knownIds.size()) {
        qDebug().noquote() << "[RepairService] Not listing files of" << unknownIds.size()
                           << "unknown notes: the note index looks damaged";
        return stray;
    }
    return stray + byId;
}

}  // namespace

int RepairNoteReport::countOf(NoteCheckStatus status) const {
    int n = 0;
    for (const NoteCheckResult& r : results) n += r.status == status ? 1 : 0;
    return n;
}

namespace repair_messages {

namespace {
// The confirmation promised a backup: its failure is told with the result.
QString withBackupFailure(QString text, const std::optional<QString>& failure) {
    if (!failure) return text;
    return text + bilingual(QStringLiteral(" (the safety backup failed: ") + *failure + QStringLiteral(")"),
                            QStringLiteral("（安全备份失败：") + *failure + QStringLiteral("）"));
}

QString failure(const QString& error) {
    if (error == RepairIndexReport::kNoValidSnapshot) {
        return bilingual(QStringLiteral("No valid backup snapshot found"), QStringLiteral("未找到可用的备份快照"));
    }
    return bilingual(QStringLiteral("Operation failed: ") + error, QStringLiteral("操作失败: ") + error);
}
}  // namespace

QString quarantined(const RepairNoteReport& report) {
    const QString n = QString::number(report.quarantinedCount);
    return withBackupFailure(bilingual(n + QStringLiteral(" file(s) quarantined"),
                                       QStringLiteral("已隔离 ") + n + QStringLiteral(" 个文件")),
                             report.backupFailure);
}

QString indexRebuilt(const RepairIndexReport& report) {
    if (report.error) return withBackupFailure(failure(*report.error), report.backupFailure);
    const QString n = QString::number(report.count);
    return withBackupFailure(bilingual(QStringLiteral("Index rebuilt (") + n + QStringLiteral(" entries)"),
                                       QStringLiteral("索引已重建（") + n + QStringLiteral(" 条记录）")),
                             report.backupFailure);
}

QString registryRecovered(const RepairIndexReport& report) {
    if (report.error) return withBackupFailure(failure(*report.error), report.backupFailure);
    const QString n = QString::number(report.count);
    return withBackupFailure(bilingual(QStringLiteral("Note registry recovered (") + n + QStringLiteral(" notes)"),
                                       QStringLiteral("笔记注册表已恢复（") + n + QStringLiteral(" 条笔记）")),
                             report.backupFailure);
}

QString scanFailed(const QString& error) {
    return bilingual(QStringLiteral("Note check failed: ") + error +
                         QStringLiteral(". Nothing was changed; try again, or reopen the vault if it keeps failing."),
                     QStringLiteral("笔记检查失败：") + error + QStringLiteral("。未做任何更改；请重试，若仍失败请重新打开笔记库。"));
}

QString indexRebuildFailed(const QString& error) {
    return bilingual(QStringLiteral("Index rebuild failed: ") + error +
                         QStringLiteral(". Your notes are unchanged; try again, or reopen the vault if it keeps failing."),
                     QStringLiteral("重建索引失败：") + error + QStringLiteral("。笔记内容未受影响；请重试，若仍失败请重新打开笔记库。"));
}

QString registryRecoveryFailed(const QString& error) {
    return bilingual(QStringLiteral("Note registry recovery failed: ") + error +
                         QStringLiteral(". The note list was not changed; try again, or restore a backup."),
                     QStringLiteral("恢复笔记注册表失败：") + error + QStringLiteral("。笔记列表未更改；请重试，或恢复备份。"));
}

QString checking(int done, int total) {
    const QString figures = QString::number(done) + QLatin1Char('/') + QString::number(total);
    return bilingual(QStringLiteral("Checking ") + figures + QStringLiteral("..."),
                     QStringLiteral("正在检查 ") + figures + QStringLiteral("..."));
}

}  // namespace repair_messages

RepairService& RepairService::instance() {
    static RepairService service;
    return service;
}

RepairService::RepairService(std::shared_ptr<const Clock> clock, DerivedService* derived)
    : clock_(std::move(clock)), derived_(derived) {}

QString RepairService::quarantineOf(const QString& vaultPath, const QString& noteId) {
    if (noteId.isEmpty()) return {};
    const QDir runs(QDir(vaultPath).filePath(kQuarantineDir));
    // The stamps sort as their times do.
    QStringList stamps = runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (auto it = stamps.crbegin(); it != stamps.crend(); ++it) {
        if (QFileInfo(runs.filePath(*it + QLatin1Char('/') + noteId)).isDir()) return *it;
    }
    return {};
}

QSet<QString> RepairService::quarantinedNoteIds(const QString& vaultPath) {
    QSet<QString> ids;
    const QDir runs(QDir(vaultPath).filePath(kQuarantineDir));
    for (const QString& stamp : runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        for (const QString& id : QDir(runs.filePath(stamp)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            if (id != kStrayDir) ids.insert(id);
        }
    }
    return ids;
}

QString RepairService::quarantineStamp(const QDateTime& local) {
    QString stamp = local.toString(Qt::ISODateWithMs);
    stamp.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    const qsizetype dot = stamp.indexOf(QLatin1Char('.'));
    return dot < 0 ? stamp : stamp.left(dot);
}

QCoro::Task<RepairNoteReport> RepairService::scanNotes(Progress onProgress) {
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    // The folder is listed while the records are and the notes are read: it
    // needs only the records' ids, and listed after them it kept one core
    // busy alone, as the records' listing did before it. The ids are hashed
    // there too: here they held back the first reads.
    // A locked vault's index may be missing records; its notes are not stray.
    // The records' ids come from the listing's own walk, handed over when
    // it ends: the folder is listed meanwhile.
    std::promise<QStringList> handingIds;
    std::shared_future<QStringList> everyId = handingIds.get_future().share();
    auto startFindingStray = [&] {
        auto findStray = [layout = repo->layout(), everyId, checkIds = repo->isUnlocked(), now = clock_->nowMs()] {
            return findStrayFiles(layout, [&] { return everyId.get(); }, checkIds, now);
        };
        return coro::inBackground(std::move(findStray));
    };
    // A locked vault is unlocked by the listing first, so that the folder
    // is judged against the records it then holds.
    const bool unlockedBefore = repo->isUnlocked();
    std::optional<QCoro::Task<QStringList>> findingStray;
    if (unlockedBefore) findingStray.emplace(startFindingStray());
    QStringList ids;
    std::vector<EncryptedRepo::ListedNote> records = co_await repo->listBriefly(&ids);
    handingIds.set_value(std::move(ids));
    if (!findingStray) findingStray.emplace(startFindingStray());
    const int total = static_cast<int>(records.size());
    RepairNoteReport report;
    report.results.reserve(total);
    // Notes are read in chunks, many chunks ahead of the one reported, so
    // that the reads go out together and a note costs this thread no read of
    // its own; each is checked where it was opened and only the verdict
    // comes back, so a chunk ahead holds verdicts, not documents. With few
    // chunks out, the workers' chunks ended together and the workers then
    // waited for this thread to hand out the next ones. A chunk is one
    // worker job and one return through this thread's loop: in chunks of 64
    // a scan of ten thousand notes took 3-7 % longer in most runs.
    constexpr int kChunk = 256;
    constexpr int kChunksAhead = 16;
    using Checks = std::vector<VaultNoteScan::NoteRead<Classified>>;
    const int chunks = (total + kChunk - 1) / kChunk;
    std::vector<std::optional<QCoro::Task<Checks>>> reading(static_cast<size_t>(chunks));
    // Where each record's verdict is in its chunk's answer.
    std::vector<int> placeOf(static_cast<size_t>(total), -1);
    // The protected notes are skipped: the listing's others, in its order.
    std::vector<EncryptedRepo::ListedNote*> toRead;
    toRead.reserve(kChunk);
    auto startChunk = [&](int c) {
        toRead.clear();
        for (int i = c * kChunk; i < std::min(total, (c + 1) * kChunk); ++i) {
            EncryptedRepo::ListedNote& record = records[size_t(i)];
            if (record.isProtected) continue;
            // The read copies each id (and takes its wraps): their counts
            // are asked for together here rather than missed one by one there.
            __builtin_prefetch(record.id.data_ptr().d_ptr());
            placeOf[size_t(i)] = int(toRead.size());
            toRead.push_back(&record);
        }
        reading[size_t(c)].emplace(repo->scan().readListedViewsAs(toRead, Classify{}));
    };
    int started = 0;
    Checks checks;
    for (int i = 0; i < total; ++i) {
        if (i % kChunk == 0) {
            for (; started < std::min(chunks, i / kChunk + kChunksAhead); ++started) startChunk(started);
            QCoro::Task<Checks> chunk = std::move(*reading[size_t(i / kChunk)]);
            reading[size_t(i / kChunk)].reset();
            checks = co_await std::move(chunk);
        }
        if (onProgress) onProgress(i + 1, total);
        // Its chunk was started: nothing reads the record's texts again, and
        // a copy of each took a miss on its count here and one more where
        // the listing was freed.
        EncryptedRepo::ListedNote& record = records[size_t(i)];
        NoteCheckResult result{std::move(record.id), std::move(record.title), NoteCheckStatus::valid, {}};
        // A protected note's wraps (the read took the others') go as the
        // scan goes, not all at its end.
        record.vaultWraps.reset();
        if (record.isProtected) {
            result.status = NoteCheckStatus::skippedNp;
            report.results << std::move(result);
            continue;
        }
        try {
            std::optional<Classified> checked;
            std::optional<Json> doc;
            bool unknownSchema = false;
            try {
                VaultNoteScan::NoteRead<Classified>& check = checks[size_t(placeOf[size_t(i)])];
                if (check.failure) std::rethrow_exception(check.failure);
                checked = std::move(check.kept);
            } catch (const AppError& e) {
                if (e.code() != enc_errors::kUnknownSchema) throw;
                unknownSchema = true;
            }
            if (unknownSchema) {
                // The repository refuses documents it does not know; open the
                // file as it is so that its schema can be named.
                const VaultLayout& layout = repo->layout();
                const QString inNotes = layout.noteFile(result.noteId, QStringLiteral(".json.enc"));
                const QString file = QFileInfo::exists(inNotes) ? inNotes
                                                                : layout.trashFile(result.noteId, QStringLiteral(".json.enc"));
                doc = co_await repo->noteKeys().decryptPrimaryJsonFile(result.noteId, file);
                if (!doc) throw IoError(QStringLiteral("Cannot open note file"), QStringLiteral("无法打开笔记文件"));
                checked = classifyDocument(*doc);
            }
            if (!checked) {
                result.status = NoteCheckStatus::legacyOnly;
            } else {
                result.status = checked->status;
                result.issues = std::move(checked->issues);
            }
        } catch (const std::exception& e) {
            result.status = NoteCheckStatus::unreadable;
            result.issues = {failureMessage(e)};
        }
        report.results << std::move(result);
    }

    try {
        report.strayFiles = co_await std::move(*findingStray);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[RepairService] Stray file scan failed:" << e.what();
    }
    co_return report;
}

QCoro::Task<RepairNoteReport> RepairService::quarantineInvalid(QString vaultPath, RepairNoteReport report) {
    const QString stampDir =
        QDir(vaultPath).filePath(kQuarantineDir + QLatin1Char('/') + quarantineStamp(clock_->nowLocal()));
    auto makeStamp = [stampDir] {
        if (!private_files::makeFolders(stampDir)) {
            throw IoError(QStringLiteral("Cannot create quarantine folder %1").arg(stampDir),
                          QStringLiteral("无法创建隔离文件夹 %1").arg(stampDir));
        }
    };
    auto making = coro::inBackground(std::move(makeStamp));
    co_await std::move(making);

    const VaultLayout layout = VaultLayout::forRoot(vaultPath);
    RepairNoteReport out;
    for (const NoteCheckResult& result : report.results) {
        out.results << result;
        if (result.status != NoteCheckStatus::invalid && result.status != NoteCheckStatus::unreadable) continue;
        auto move = [layout, id = result.noteId, stampDir] { return moveNote(layout, id, stampDir); };
        try {
            auto moving = coro::inBackground(std::move(move));
            const int moved = co_await std::move(moving);
            // A note with no file left to move is not counted as quarantined.
            if (moved > 0) ++out.quarantinedCount;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[RepairService] Failed to quarantine " + result.noteId + ": " + failureMessage(e);
        }
    }

    for (const QString& rel : report.strayFiles) {
        const QString source = QDir(vaultPath).filePath(rel);
        // Only files of the notes folder; a report from elsewhere moves nothing else.
        const QString inNotes = QDir(layout.notesDir).relativeFilePath(QDir::cleanPath(source));
        if (rel.contains(QStringLiteral("..")) || QDir::isAbsolutePath(rel) || inNotes.startsWith(QStringLiteral("..")) ||
            QDir::isAbsolutePath(inNotes)) {
            qDebug().noquote() << "[RepairService] Stray path outside the notes folder skipped: " + rel;
            out.strayFiles << rel;
            continue;
        }
        auto move = [notesDir = layout.notesDir, source, dest = QDir(stampDir).filePath(kStrayDir)] {
            return moveFiles(notesDir, {source}, dest);
        };
        try {
            auto moving = coro::inBackground(std::move(move));
            const int moved = co_await std::move(moving);
            out.quarantinedStrayCount += moved;
            if (moved == 0) out.strayFiles << rel;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[RepairService] Failed to quarantine " + rel + ": " + failureMessage(e);
            out.strayFiles << rel;
        }
    }
    // Attachment folders of unknown notes that are now empty.
    auto sweep = [attRoot = layout.attRoot] {
        const QDir att(attRoot);
        for (const QString& id : att.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            if (filesBelow(att.filePath(id)).isEmpty()) QDir(att.filePath(id)).removeRecursively();
        }
    };
    try {
        auto sweeping = coro::inBackground(std::move(sweep));
        co_await std::move(sweeping);
    } catch (const std::exception&) {
    }
    co_return out;
}

QCoro::Task<RepairIndexReport> RepairService::repairIndex(QString vaultPath, Progress onProgress) {
    RepairIndexReport report;
    try {
        auto remove = [vaultPath] {
            for (const char* name : {"derived_index.json", "derived_index.enc.json"}) {
                const QString file = QDir(vaultPath).filePath(QLatin1String(name));
                if (QFileInfo::exists(file) && !QFile::remove(file)) {
                    throw IoError(QStringLiteral("Cannot remove %1").arg(file), QStringLiteral("无法删除 %1").arg(file));
                }
            }
        };
        auto removing = coro::inBackground(std::move(remove));
        co_await std::move(removing);
        DerivedService& derived = derived_ ? *derived_ : DerivedService::instance();
        auto lastTotal = std::make_shared<int>(0);
        DerivedService::Progress progress = [lastTotal, onProgress](int done, int total) {
            *lastTotal = total;
            if (onProgress) onProgress(done, total);
        };
        auto rebuilding = derived.rebuildAll(progress);
        co_await std::move(rebuilding);
        report.count = *lastTotal;
    } catch (const std::exception& e) {
        report.count = 0;
        report.error = failureMessage(e);
        qDebug().noquote() << "[RepairService] Index repair failed:" << e.what();
    }
    co_return report;
}

QCoro::Task<RepairIndexReport> RepairService::recoverRegistry(Progress onProgress) {
    RepairIndexReport report;
    try {
        if (onProgress) onProgress(0, 1);
        std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
        const bool recovered = co_await repo->recoverIndexFromSnapshot();
        if (!recovered) {
            report.error = RepairIndexReport::kNoValidSnapshot;
            co_return report;
        }
        co_await repo->loadIndex();
        const QList<IndexRecord> listed = co_await repo->list();
        if (onProgress) onProgress(1, 1);
        report.count = static_cast<int>(listed.size());
    } catch (const std::exception& e) {
        report.count = 0;
        report.error = failureMessage(e);
        qDebug().noquote() << "[RepairService] Registry recovery failed:" << e.what();
    }
    co_return report;
}
