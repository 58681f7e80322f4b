#include "services/note_creation_service/note_creation_service.h"

#include "models/primary_note_doc.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_file_writes.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/vault_sealing.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/json_fast_write.h"
#include "utils/thread_hand_over.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace {

// A random (version 4) id of 16 bytes drawn from the generator the note's
// key comes from: Qt's system source asks the processor for fresh entropy
// (RDSEED) for each id, the slowest step of making a note in memory.
QString idOf(QByteArray b) {
    b[6] = char((b[6] & 0x0F) | 0x40);
    b[8] = char((b[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(b).toString(QUuid::WithoutBraces);
}

// Random (version 4) ids like a note's, drawn together for a note's lines,
// each as QUuid::toString(WithoutBraces) spells it.
using BlockIdText = std::array<char, 36>;

std::vector<BlockIdText> newIdTexts(qsizetype n) {
    std::vector<BlockIdText> ids(size_t(std::max<qsizetype>(n, 0)));
    if (n <= 0) return ids;
    std::vector<quint32> words(size_t(n) * 4);
    // Block ids need only be unique: a generator of this thread's own,
    // seeded once from the system, instead of the system's source for every
    // word (a slow instruction per word, slower still in a virtual machine).
    thread_local QRandomGenerator blockIds = [] {
        std::array<quint32, 8> seed;
        QRandomGenerator::system()->fillRange(seed.data(), qsizetype(seed.size()));
        return QRandomGenerator(seed.data(), qsizetype(seed.size()));
    }();
    blockIds.fillRange(words.data(), qsizetype(words.size()));
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < ids.size(); ++i) {
        std::array<unsigned char, 16> b;
        std::memcpy(b.data(), words.data() + i * 4, b.size());
        b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
        b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
        char* out = ids[i].data();
        for (size_t at = 0; at < b.size(); ++at) {
            if (at == 4 || at == 6 || at == 8 || at == 10) *out++ = '-';
            *out++ = kHex[b[at] >> 4];
            *out++ = kHex[b[at] & 0x0F];
        }
    }
    return ids;
}

QStringList newIds(qsizetype n) {
    QStringList ids;
    ids.reserve(n);
    for (const BlockIdText& id : newIdTexts(n)) ids << QString::fromLatin1(id.data(), qsizetype(id.size()));
    return ids;
}

Json indentAttrs(const char* firstKey, Json firstValue, qsizetype indentChars) {
    Json attrs = Json::object();
    attrs[firstKey] = std::move(firstValue);
    attrs["indent"] = indentChars / 2;
    return attrs;
}

}  // namespace

// One note of a batch: filled on a worker, read back on the UI thread once
// its group is done.
struct NoteCreationService::BatchJob {
    // The awaiting persist's own, not copies: it stays suspended, and its
    // values as they are, until the worker is done with the job (copied,
    // each pending note held them twice, and a batch holds thousands).
    const IndexRecord* record = nullptr;
    const SecureBytes* dek = nullptr;
    const PersistOptions* options = nullptr;
    QString path;
    QString vaultFolder;     // flushed now and then, to have the disk empty its cache
    bool writeHere = false;  // the worker writes the file (unflushed)

    QByteArray sealed;
    bool written = false;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;
};

struct NoteCreationService::BatchQueue {
    std::vector<std::shared_ptr<BatchJob>> jobs;
    bool scheduled = false;
    quint64 dispatchedTurns = 0;
    quint64 resumedTurns = 0;
    std::map<quint64, std::vector<std::shared_ptr<BatchJob>>> ended;  // done early, waiting for their turn
};

NoteCreationService::NoteCreationService() : batch_(std::make_shared<BatchQueue>()) {}

NoteCreationService& NoteCreationService::instance() {
    static NoteCreationService service;
    return service;
}

QCoro::Task<NoteCreationResult> NoteCreationService::createInMemory(QString kind, QStringList tags, QString title,
                                                                   std::shared_ptr<EncryptedRepo> repo) {
    if (!repo) repo = EncryptedRepo::to();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The key, its wrap's nonce and the id in one draw.
    NewWrappedKey made = repo->sealing().newKeyWrappedWithMk(16);
    const QString id = idOf(std::move(made.extra));
    SecureBytes dek = std::move(made.key);
    Json wraps = Json::object();
    wraps["mk"] = made.wrap.toJson();
    IndexRecord record = IndexRecord::make(id, kind, title, tags, false, false, false, now, now, std::move(wraps));

    NoteMeta meta(title, tags);
    meta.kind = migrateKind(kind);
    meta.enc = true;
    meta.alg = QStringLiteral("aes-gcm");
    meta.createdMs = now;
    meta.updatedMs = now;
    const QString file = QDir(repo->layout().notesDir).filePath(id + QStringLiteral(".md.enc"));
    // The times are in the meta already: a local time made here would read
    // the time zone file twice a note.
    auto entry = std::make_shared<NoteEntry>(file, std::move(meta), QString(), std::nullopt);
    co_return NoteCreationResult{std::move(entry), std::move(record), std::move(dek)};
}

namespace {

// One line of typed content as a block, before it has an id.
struct ContentBlock {
    enum class Attrs { none, level, checked, listType };
    QString type;
    QString text;
    Attrs attrs = Attrs::none;
    qsizetype number = 0;  // the heading's level, or the indent's characters
    bool checked = false;
    const char* listType = nullptr;
};

// Only a line whose first non-space character is one of these can be more
// than a paragraph: the patterns below all start so after their spaces.
bool mayBeMarked(QStringView line) {
    for (const QChar c : line) {
        if (c.isSpace()) continue;
        const char16_t u = c.unicode();
        return u == u'-' || u == u'*' || u == u'+' || u == u'#' || u == u'>' || (u >= u'0' && u <= u'9');
    }
    return false;
}

// The spaces that separate a marker from its text or make an indent: ASCII's
// alone, as the patterns of typed content always took them (a no-break or
// full-width space before a dash leaves a paragraph).
bool isMarkSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

qsizetype skipMarkSpaces(QStringView s, qsizetype i) {
    while (i < s.size() && isMarkSpace(s[i].unicode())) ++i;
    return i;
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A marker of `length` at `at`, then at least one space: where its text
// starts, or -1.
qsizetype textAfterMark(QStringView s, qsizetype at, qsizetype length) {
    const qsizetype after = at + length;
    if (after >= s.size() || !isMarkSpace(s[after].unicode())) return -1;
    return skipMarkSpaces(s, after + 1);
}

// "- [ ] text" / "- [x] text", after any indent.
bool matchTodo(QStringView line, ContentBlock& b) {
    const qsizetype indent = skipMarkSpaces(line, 0);
    if (!line.sliced(indent).startsWith(u"- [") || indent + 4 >= line.size() || line[indent + 4] != u']') return false;
    const char16_t mark = line[indent + 3].unicode();
    if (mark != u' ' && mark != u'x' && mark != u'X') return false;
    const qsizetype text = textAfterMark(line, indent, 5);
    if (text < 0) return false;
    b.type = QStringLiteral("todo_item");
    b.text = line.sliced(text).toString();
    b.attrs = ContentBlock::Attrs::checked;
    b.checked = mark != u' ';
    b.number = indent;
    return true;
}

// One to six "#", on the trimmed line.
bool matchHeading(QStringView trimmed, ContentBlock& b) {
    qsizetype level = 0;
    while (level < trimmed.size() && trimmed[level] == u'#') ++level;
    if (level < 1 || level > 6) return false;
    const qsizetype text = textAfterMark(trimmed, 0, level);
    if (text < 0) return false;
    b.type = QStringLiteral("heading");
    b.text = trimmed.sliced(text).toString();
    b.attrs = ContentBlock::Attrs::level;
    b.number = level;
    return true;
}

// "12. text" or "- text" (also "*", "+"), after any indent.
bool matchListItem(QStringView line, ContentBlock& b) {
    const qsizetype indent = skipMarkSpaces(line, 0);
    qsizetype digits = indent;
    while (digits < line.size() && isAsciiDigit(line[digits].unicode())) ++digits;
    qsizetype text = -1;
    if (digits > indent) {
        if (digits < line.size() && line[digits] == u'.') text = textAfterMark(line, digits, 1);
        if (text < 0) return false;
        b.listType = "ordered";
    } else {
        if (indent >= line.size()) return false;
        const char16_t mark = line[indent].unicode();
        if (mark != u'-' && mark != u'*' && mark != u'+') return false;
        text = textAfterMark(line, indent, 1);
        if (text < 0) return false;
        b.listType = "unordered";
    }
    b.type = QStringLiteral("list_item");
    b.text = line.sliced(text).toString();
    b.attrs = ContentBlock::Attrs::listType;
    b.number = indent;
    return true;
}

// ">" and its text, on the trimmed line.
bool matchQuote(QStringView trimmed, ContentBlock& b) {
    if (trimmed.isEmpty() || trimmed.front() != u'>') return false;
    b.type = QStringLiteral("blockquote");
    b.text = trimmed.sliced(skipMarkSpaces(trimmed, 1)).toString();
    return true;
}

// Matched by hand rather than with regular expressions: a batch of thousands
// of notes parsed its lines' patterns for about as long as it sealed them.
std::vector<ContentBlock> parseContent(const QString& content) {
    // Text pasted from Windows keeps its list and task lines.
    QString text = content;
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }

    std::vector<ContentBlock> out;
    out.reserve(size_t(text.count(QLatin1Char('\n')) + 1));
    // As split() would: n line ends make n + 1 lines, empty ones too.
    for (qsizetype from = 0, end = 0; end >= 0; from = end + 1) {
        end = text.indexOf(QLatin1Char('\n'), from);
        const QStringView line = QStringView(text).sliced(from, (end < 0 ? text.size() : end) - from);
        ContentBlock b;
        if (mayBeMarked(line)) {
            const QStringView trimmed = line.trimmed();
            if (matchTodo(line, b) || matchHeading(trimmed, b) || matchListItem(line, b) || matchQuote(trimmed, b)) {
                out.push_back(std::move(b));
                continue;
            }
        }
        b.type = QStringLiteral("paragraph");
        b.text = line.toString();
        out.push_back(std::move(b));
    }
    return out;
}

Json attrsOf(const ContentBlock& b) {
    switch (b.attrs) {
    case ContentBlock::Attrs::level: {
        Json attrs = Json::object();
        attrs["level"] = b.number;
        return attrs;
    }
    case ContentBlock::Attrs::checked: return indentAttrs("checked", b.checked, b.number);
    case ContentBlock::Attrs::listType: return indentAttrs("list_type", b.listType, b.number);
    case ContentBlock::Attrs::none: break;
    }
    return Json::object();
}

void appendAttrs(QByteArray& out, const ContentBlock& b) {
    switch (b.attrs) {
    case ContentBlock::Attrs::level:
        out.append(R"({"level":)");
        json_fast::appendInt(out, b.number);
        out.append('}');
        return;
    case ContentBlock::Attrs::checked:
        out.append(b.checked ? R"({"checked":true,"indent":)" : R"({"checked":false,"indent":)");
        json_fast::appendInt(out, b.number / 2);
        out.append('}');
        return;
    case ContentBlock::Attrs::listType:
        out.append(R"({"list_type":")");
        out.append(b.listType);
        out.append(R"(","indent":)");
        json_fast::appendInt(out, b.number / 2);
        out.append('}');
        return;
    case ContentBlock::Attrs::none: break;
    }
    out.append("{}");
}

}  // namespace

InitialDoc NoteCreationService::blocksFromContent(const QString& content) {
    const std::vector<ContentBlock> parsed = parseContent(content);
    const QStringList ids = newIds(qsizetype(parsed.size()));
    InitialDoc out;
    for (size_t i = 0; i < parsed.size(); ++i) {
        const ContentBlock& b = parsed[i];
        const QString& id = ids.at(qsizetype(i));
        out.root.push_back(json::toStd(id));
        out.blocks[json::toStd(id)] = primary_note::textBlock(id, b.type, b.text, attrsOf(b));
    }
    return out;
}

QCoro::Task<void> NoteCreationService::persistToStorage(NoteCreationResult result) {
    PersistOptions defaults;
    co_await persistToStorage(std::move(result), std::move(defaults));
}

QCoro::Task<void> NoteCreationService::persistToStorage(NoteCreationResult result, PersistOptions options) {
    auto promise = std::make_shared<QPromise<std::exception_ptr>>();
    promise->start();
    const quint64 key = ++nextPersist_;
    inflight_.insert(key, promise->future());
    const QString noteId = result.record.id;
    inflightByNote_.insert(noteId, key);

    std::exception_ptr failure;
    try {
        co_await doPersist(result, options);
    } catch (...) {
        failure = std::current_exception();
    }
    inflight_.remove(key);
    if (inflightByNote_.value(noteId) == key) inflightByNote_.remove(noteId);
    if (failure) {
        failed_.insert(noteId, Unpersisted{result, options});
    } else {
        failed_.remove(noteId);
    }
    promise->addResult(failure);
    promise->finish();
    if (failure) {
        const QString why = failureMessage(failure);
        qWarning().noquote() << "[NoteCreation] persist failed for" << result.record.id << ":" << why;
        SignalService::instance().post(SignalService::SignalType::error,
                                       bilingual(QStringLiteral("Note persist failed: "), QStringLiteral("笔记持久化失败: ")) +
                                           why);
        std::rethrow_exception(failure);
    }
}

primary_note::FirstDocument NoteCreationService::firstDocumentOf(const IndexRecord& record, const PersistOptions& options) {
    primary_note::FirstDocument first;
    first.noteId = record.id;
    first.title = record.title;
    first.kind = record.kind;
    first.createdMs = record.created;
    first.tags = record.tags;
    first.metaOverrides = options.metaOverrides;
    return first;
}

namespace {

// A content's blocks as written after their ids: the notes of a group made
// from one content share them, and each note adds only its ids.
struct ContentBlocksText {
    std::optional<QString> content;
    bool made = false;
    std::vector<QByteArray> afterIds;

    ContentBlocksText() = default;
    ContentBlocksText(const ContentBlocksText&) = delete;
    ContentBlocksText& operator=(const ContentBlocksText&) = delete;
    // The note's text: not left behind in freed memory.
    ~ContentBlocksText() {
        for (QByteArray& b : afterIds) wipeBytes(b);
    }

    void makeFor(const std::optional<QString>& from) {
        if (made && content == from) return;
        for (QByteArray& b : afterIds) wipeBytes(b);
        afterIds.clear();
        std::vector<ContentBlock> parsed;
        if (from && !from->isEmpty()) {
            parsed = parseContent(*from);
        } else {
            ContentBlock empty;
            empty.type = QStringLiteral("paragraph");
            parsed.push_back(std::move(empty));
        }
        afterIds.reserve(parsed.size());
        QByteArray attrs;
        for (const ContentBlock& b : parsed) {
            attrs.clear();
            appendAttrs(attrs, b);
            QByteArray& text = afterIds.emplace_back();
            primary_note::appendTextBlockAfterId(text, b.type, b.text,
                                                 std::string_view(attrs.constData(), size_t(attrs.size())));
        }
        content = from;
        made = true;
    }
};

// Appends the note's first document to `out`.
void appendFirstDocumentBytes(QByteArray& out, const IndexRecord& record, const PersistOptions& options,
                              ContentBlocksText& shared) {
    primary_note::FirstDocument first = NoteCreationService::firstDocumentOf(record, options);
    if (options.initialDoc) {
        first.root = options.initialDoc->root;
        first.blocks = options.initialDoc->blocks;
        primary_note::appendFirstDocument(out, first);
        return;
    }
    // Written straight from the lines: no tree of the document is built.
    shared.makeFor(options.initialContent);
    const std::vector<BlockIdText> ids = newIdTexts(qsizetype(shared.afterIds.size()));
    primary_note::FirstBlocksText blocks;
    blocks.count = qsizetype(ids.size());
    // Hexadecimal and dashes: nothing to escape. Each piece is copied into
    // room made for it at once: an append of each part cost more than the
    // bytes it copied.
    static constexpr std::string_view kIdKey = R"({"id":")";
    auto roomFor = [](QByteArray& to, qsizetype n) {
        const qsizetype at = to.size();
        to.resize(at + n);
        return to.data() + at;
    };
    blocks.appendId = [&ids, roomFor](QByteArray& to, qsizetype i) {
        const BlockIdText& id = ids[size_t(i)];
        char* p = roomFor(to, qsizetype(id.size()) + 2);
        *p++ = '"';
        p = std::copy(id.begin(), id.end(), p);
        *p = '"';
    };
    blocks.append = [&shared, &ids, roomFor](QByteArray& to, qsizetype i) {
        const BlockIdText& id = ids[size_t(i)];
        const QByteArray& after = shared.afterIds[size_t(i)];
        char* p = roomFor(to, qsizetype(kIdKey.size() + id.size()) + 1 + after.size());
        p = std::copy(kIdKey.begin(), kIdKey.end(), p);
        p = std::copy(id.begin(), id.end(), p);
        *p++ = '"';
        std::copy(after.begin(), after.end(), p);
    };
    primary_note::appendFirstDocument(out, first, &blocks);
}

}  // namespace

QByteArray NoteCreationService::firstDocumentBytes(const IndexRecord& record, const PersistOptions& options) {
    ContentBlocksText blocks;
    QByteArray out;
    out.reserve(8192);
    appendFirstDocumentBytes(out, record, options, blocks);
    return out;
}

namespace {

// The key was wrapped by the vault the note was made in; another vault
// could not open it.
// An absolute path with nothing to resolve (no "." or ".." part, no doubled
// or ending slash): QFileInfo would give its folder as it stands.
bool isPlainAbsolute(QStringView path) {
    if (path.size() < 2 || !path.startsWith(u'/') || path.endsWith(u'/') || path.contains(u"//")) return false;
    for (qsizetype at = path.indexOf(u"/."); at >= 0; at = path.indexOf(u"/.", at + 1)) {
        const QStringView rest = path.sliced(at + 2);
        if (rest.isEmpty() || rest.front() == u'/') return false;
        if (rest.front() == u'.' && (rest.size() == 1 || rest[1] == u'/')) return false;
    }
    return true;
}

void requireVaultOf(const NoteCreationResult& result, const EncryptedRepo& repo) {
    const QString& file = result.entry->file();
    const QString& notes = repo.layout().notesDir;
    // Compared as they stand where both are plain (nearly always): the two
    // QFileInfo look-ups were a third of a batch note's turn on this thread.
    const bool same = isPlainAbsolute(file) && isPlainAbsolute(notes)
                          ? QStringView(file).left(file.lastIndexOf(u'/')) == notes
                          : QFileInfo(file).absolutePath() == QFileInfo(notes).absoluteFilePath();
    if (!same) {
        throw StateError(QStringLiteral("The vault changed before the new note was saved"),
                         QStringLiteral("新笔记保存前笔记库已切换"), QStringLiteral("vault_changed"));
    }
}

// Notes handed over together are built, sealed and written this many to a
// worker's turn: the UI thread resumes once a group, not once a note.
constexpr int kBatchGroup = 64;

}  // namespace

void NoteCreationService::dispatchBatch(const std::shared_ptr<BatchQueue>& queue) {
    // A group is handed back when its last file has been written; other
    // workers build the next groups meanwhile. Groups end
    // in the order they were handed over, so the notes enter the index in
    // the order they were made.
    struct Group {
        std::vector<std::shared_ptr<BatchJob>> jobs;
        quint64 turn = 0;
        std::weak_ptr<BatchQueue> queue;
        std::atomic<int> pending{1};
        void done() {
            if (--pending > 0) return;
            struct Landed {
                std::vector<std::shared_ptr<BatchJob>> jobs;
                quint64 turn = 0;
                std::weak_ptr<BatchQueue> queue;
            };
            auto landed = std::make_shared<Landed>();
            landed->jobs = std::move(jobs);
            landed->turn = turn;
            landed->queue = queue;
            // Back through a posted call, which goes through Qt's own lock.
            thread_hand_over::post(QCoreApplication::instance(), [landed] {
                // A reference of this side's own around what it moves out:
                // the posting thread may let go of the call last, and only this
                // count orders that with the moves here.
                const std::shared_ptr<Landed> here = landed;
                std::vector<std::shared_ptr<BatchJob>> jobs = std::move(here->jobs);
                const quint64 turn = here->turn;
                std::shared_ptr<BatchQueue> q = here->queue.lock();
                if (!q) {
                    for (const std::shared_ptr<BatchJob>& job : jobs) std::exchange(job->waiter, {}).resume();
                    return;
                }
                q->ended.emplace(turn, std::move(jobs));
                while (!q->ended.empty() && q->ended.begin()->first == q->resumedTurns) {
                    std::vector<std::shared_ptr<BatchJob>> next = std::move(q->ended.begin()->second);
                    q->ended.erase(q->ended.begin());
                    ++q->resumedTurns;
                    for (const std::shared_ptr<BatchJob>& job : next) std::exchange(job->waiter, {}).resume();
                }
            });
        }
    };
    auto group = std::make_shared<Group>();
    group->jobs = std::exchange(queue->jobs, {});
    if (group->jobs.empty()) return;
    group->turn = queue->dispatchedTurns++;
    group->queue = queue;
    enc_io::pool()->start(thread_hand_over::job([group] {
        // Each note is written as soon as it is sealed, on this worker: the
        // files are new, so no other write of them waits, and handing each
        // to the writer's threads cost a wake-up and a wait per note.
        AtomicWriter writer;
        // A batch's notes mostly share one content: its lines are parsed
        // and written once a group.
        ContentBlocksText content;
        // One buffer for the group's plain documents, wiped whole at the end
        // (a larger one each note cost two allocations and a copy).
        struct Plain {
            QByteArray bytes;
            ~Plain() {
                bytes.resize(bytes.capacity());
                wipeBytes(bytes);
            }
        } plain;
        plain.bytes.reserve(8192);
        // The group's files start their write-back together once all are
        // written: one by one between the files, each start woke a virtual
        // disk's host again.
        atomic_file::WriteBackRun writeBack;
        for (const std::shared_ptr<BatchJob>& job : group->jobs) {
            try {
                plain.bytes.resize(0);
                appendFirstDocumentBytes(plain.bytes, *job->record, *job->options, content);
                job->sealed = crypto_core::encryptBytesWithDek(*job->dek, plain.bytes);
                if (job->writeHere) {
                    writer.writeUnsyncedHere(job->path, job->sealed, &writeBack);
                    job->written = true;
                    job->sealed = QByteArray();  // freed here, not on the UI thread
                }
            } catch (...) {
                job->failure = std::current_exception();
            }
        }
        writeBack.start();
        // The disk empties its cache of the batch so far while the next
        // groups are written, where the flush that ends the batch waited for
        // all of it at once. Through the vault's own folder, which the batch
        // does not change: a flush of the notes' folder would write its
        // entries again each time.
        const auto written = std::find_if(group->jobs.rbegin(), group->jobs.rend(),
                                          [](const std::shared_ptr<BatchJob>& job) { return job->written; });
        if (written != group->jobs.rend()) atomic_file::flushDiskAhead((*written)->vaultFolder);
        group->done();
    }));
}

QCoro::Task<void> NoteCreationService::doPersist(const NoteCreationResult& result, const PersistOptions& options) {
    const IndexRecord& record = result.record;
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    requireVaultOf(result, *repo);
    const QString path = repo->layout().noteFile(record.id, QStringLiteral(".json.enc"));

    if (options.deferIndexSave) {
        // A batch: its notes are built and sealed on workers and reach the
        // disk together, before the index save that ends the batch lists them.
        auto job = std::make_shared<BatchJob>();
        job->record = &record;
        job->dek = &result.dek;
        job->options = &options;
        job->path = path;
        job->vaultFolder = repo->layout().root;
        job->writeHere = repo->fileWrites().writesUnsyncedDirectly();
        BatchTurn turn{this, job};
        co_await turn;
        if (job->failure) std::rethrow_exception(job->failure);
        if (job->written) {
            repo->fileWrites().addUnsyncedWrite(path);
        } else {
            co_await repo->fileWrites().writeDurableWithIndex(path, std::move(job->sealed));
        }
        repo->insertIndexRecord(record);
        co_return;
    }

    QByteArray plain = firstDocumentBytes(record, options);
    QByteArray sealed;
    if (plain.size() <= EncryptedRepo::kInlineSealLimit) {
        sealed = crypto_core::encryptBytesWithDek(result.dek, plain);
    } else {
        auto seal = [dek = result.dek, plain = std::move(plain)]() mutable {
            QByteArray out = crypto_core::encryptBytesWithDek(dek, plain);
            wipeBytes(plain);
            return out;
        };
        sealed = co_await coro::inBackground(std::move(seal));
    }
    wipeBytes(plain);
    co_await repo->fileWrites().atomicSavePublic(path, sealed);
    repo->insertIndexRecord(record);
    co_await repo->saveIndexPublic();
}

void NoteCreationService::BatchTurn::await_suspend(std::coroutine_handle<> h) {
    job->waiter = h;
    const std::shared_ptr<BatchQueue>& queue = service->batch_;
    queue->jobs.push_back(job);
    if (static_cast<int>(queue->jobs.size()) >= kBatchGroup) {
        dispatchBatch(queue);
    } else if (!queue->scheduled) {
        // What is queued by the end of this turn of the event loop goes together.
        queue->scheduled = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [weak = std::weak_ptr<BatchQueue>(queue)] {
            if (std::shared_ptr<BatchQueue> q = weak.lock()) {
                q->scheduled = false;
                dispatchBatch(q);
            }
        });
    }
}

QCoro::Task<void> NoteCreationService::ensurePersisted(QString noteId) {
    if (inflightByNote_.contains(noteId) && inflight_.contains(inflightByNote_.value(noteId))) {
        QFuture<std::exception_ptr> running = inflight_.value(inflightByNote_.value(noteId));
        std::exception_ptr failure = co_await running;
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (!failed_.contains(noteId)) co_return;
    Unpersisted again = failed_.value(noteId);
    co_await persistToStorage(std::move(again.result), std::move(again.options));
}

QList<std::shared_ptr<NoteEntry>> NoteCreationService::unpersistedEntries() const {
    QList<std::shared_ptr<NoteEntry>> out;
    for (const Unpersisted& u : failed_) out.push_back(u.result.entry);
    return out;
}

QCoro::Task<void> NoteCreationService::awaitInflightPersists() {
    const QList<QFuture<std::exception_ptr>> running = inflight_.values();
    std::exception_ptr first;
    for (QFuture<std::exception_ptr> f : running) {
        std::exception_ptr failure = co_await f;
        if (failure && !first) first = failure;
    }
    if (first) std::rethrow_exception(first);
}
