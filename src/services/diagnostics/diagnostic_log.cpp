#include "services/diagnostics/diagnostic_log.h"

#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "utils/coro.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

using std::chrono::duration_cast;
using std::chrono::microseconds;

namespace diagnostic_time {

QString isoLocal(std::chrono::system_clock::time_point time) {
    const qint64 us = duration_cast<microseconds>(time.time_since_epoch()).count();
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    const int extra = static_cast<int>(us - ms * 1000);
    QString s = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (extra != 0) s += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return s;
}

}  // namespace diagnostic_time

struct DiagnosticLog::FileState {
    QString path;
    qint64 lineCount = 0;  // touched only by the writer thread after opening
};

namespace {

qint64 countLines(const QByteArray& bytes) {
    if (bytes.isEmpty()) return 0;
    return bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1);
}

// Keeps the last lines once the file has grown past the limit.
void rotate(const QString& path, qint64& lineCount) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    f.close();
    if (bytes.endsWith('\n')) bytes.chop(1);
    QList<QByteArray> lines = bytes.isEmpty() ? QList<QByteArray>() : bytes.split('\n');
    if (lines.size() <= DiagnosticLog::kKeepLines) {
        lineCount = lines.size();
        return;
    }
    lines = lines.mid(lines.size() - DiagnosticLog::kKeepLines);
    AtomicWriter writer;
    writer.writeBlocking(path, lines.join('\n') + '\n');
    lineCount = DiagnosticLog::kKeepLines;
}

struct Mask {
    QRegularExpression re;
    QString replacement;
};

const QList<Mask>& masks() {
    // Per thread: the log is fed from worker threads too.
    static thread_local const QList<Mask> list = [] {
        const QString run = QStringLiteral("[^\\s\"]+");
        QList<Mask> m;
        m.append({QRegularExpression(QStringLiteral("[A-Za-z]:[/\\\\]") + run), QStringLiteral("<path>")});
        // User and mount roots of macOS and Linux, and the shared system folders.
        m.append({QRegularExpression(QStringLiteral("/(?:Users|home|root|tmp|var|mnt|media|run|opt|Volumes)/") + run),
                  QStringLiteral("<path>")});
        m.append({QRegularExpression(QStringLiteral("\\b[0-9a-fA-F]{32,}\\b")), QStringLiteral("<redacted>")});
        m.append({QRegularExpression(QStringLiteral("\\b[A-Za-z0-9+/=]{40,}\\b")), QStringLiteral("<redacted>")});
        m.append({QRegularExpression(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}")), QStringLiteral("<email>")});
        // Secrets shorter than the runs above: bearer values, key=value
        // credentials and provider keys. (URLs are already masked whole by the
        // drive-letter rule, which takes "https:/" for one.)
        m.append({QRegularExpression(QStringLiteral("\\b(Bearer|Basic)\\s+[^\\s\"',;]+"), QRegularExpression::CaseInsensitiveOption),
                  QStringLiteral("\\1 <redacted>")});
        m.append({QRegularExpression(QStringLiteral("\\b(api[_-]?key|apikey|access[_-]?token|refresh[_-]?token|token|secret|"
                                                    "client[_-]?secret|password|passwd|pwd|authorization|x-api-key)"
                                                    "(\\s*[\"']?\\s*[:=]\\s*[\"']?)(?!<redacted>)[^\\s\"'&,;]+"),
                                     QRegularExpression::CaseInsensitiveOption),
                  QStringLiteral("\\1\\2<redacted>")});
        m.append({QRegularExpression(QStringLiteral("\\b(?:sk|pk|rk)-[A-Za-z0-9_-]{16,}")), QStringLiteral("<redacted>")});
        return m;
    }();
    return list;
}

}  // namespace

DiagnosticLog& DiagnosticLog::instance() {
    static DiagnosticLog log;
    return log;
}

DiagnosticLog::DiagnosticLog() {
    writer_.setMaxThreadCount(1);
    writer_.setExpiryTimeout(-1);
}

DiagnosticLog::~DiagnosticLog() { writer_.waitForDone(); }

QString DiagnosticLog::redact(const QString& text) {
    QString out = text;
    for (const Mask& m : masks()) out.replace(m.re, m.replacement);
    return out;
}

QString DiagnosticLog::shortId(const QString& noteId) { return noteId.size() > 8 ? noteId.left(8) : noteId; }

QCoro::Task<void> DiagnosticLog::initFileLog(QString vaultPath, bool enabled) {
    disposeFileLog();
    quint64 generation;
    {
        QMutexLocker lock(&mutex_);
        generation = ++generation_;
    }
    if (!enabled) co_return;

    auto state = std::make_shared<FileState>();
    state->path = QDir(vaultPath).filePath(QStringLiteral("logs/storage.log"));
    auto open = [state] {
        if (!private_files::makeFolders(QFileInfo(state->path).absolutePath())) return false;
        QFile f(state->path);
        if (!f.exists()) return true;
        if (!f.open(QIODevice::ReadOnly)) return false;
        state->lineCount = countLines(f.readAll());
        return f.error() == QFileDevice::NoError;
    };
    auto opening = coro::inBackground(&writer_, std::move(open));
    const bool ok = co_await std::move(opening);

    QMutexLocker lock(&mutex_);
    if (!ok || generation != generation_) co_return;  // failed, or another vault opened meanwhile
    file_ = state;
    storageLogEnabled_ = true;
}

void DiagnosticLog::disposeFileLog() {
    QMutexLocker lock(&mutex_);
    ++generation_;
    file_.reset();
    storageLogEnabled_ = false;
}

void DiagnosticLog::setFileLogEnabled(bool enabled) {
    QMutexLocker lock(&mutex_);
    storageLogEnabled_ = enabled && file_;
}

bool DiagnosticLog::fileLogEnabled() const {
    QMutexLocker lock(&mutex_);
    return storageLogEnabled_ && file_;
}

void DiagnosticLog::record(const QString& message) {
    const QString line = QLatin1Char('[') + diagnostic_time::isoLocal(std::chrono::system_clock::now()) +
                         QStringLiteral("] ") + redact(message);
    {
        QMutexLocker lock(&mutex_);
        recent_.append(line);
        while (recent_.size() > kMaxEntries) recent_.removeFirst();
    }
    append(line);
}

void DiagnosticLog::recordStorage(const QString& action, const QString& result, const StorageLogFields& fields) {
    if (!fileLogEnabled()) return;
    QString line = QLatin1Char('[') + diagnostic_time::isoLocal(std::chrono::system_clock::now()) +
                   QStringLiteral("] [STORAGE] action=") + action + QStringLiteral(" noteId=") +
                   (fields.noteId ? shortId(*fields.noteId) : QStringLiteral("-")) + QStringLiteral(" result=") + result;
    if (fields.caller) line += QStringLiteral(" caller=") + *fields.caller;
    if (fields.detail) line += QLatin1Char(' ') + *fields.detail;
    append(line);
}

void DiagnosticLog::append(const QString& line) {
    std::shared_ptr<FileState> state;
    {
        QMutexLocker lock(&mutex_);
        if (!storageLogEnabled_ || !file_) return;
        state = file_;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    const qint64 lines = countLines(bytes);
    // A failed write loses this line only; the count is not advanced for it.
    writer_.start(thread_hand_over::job([state, bytes, lines] {
        QFile f(state->path);
        if (!private_files::openForWriting(f, QIODevice::WriteOnly | QIODevice::Append)) return;
        if (f.write(bytes) != bytes.size() || !f.flush()) return;
        f.close();
        state->lineCount += lines;
        if (state->lineCount > kRotateAbove) {
            try {
                rotate(state->path, state->lineCount);
            } catch (...) {
                // A failed rotation is tried again with the next line.
            }
        }
    }));
}

QStringList DiagnosticLog::entries() const {
    QMutexLocker lock(&mutex_);
    return recent_;
}

std::optional<QString> DiagnosticLog::logFilePath() const {
    QMutexLocker lock(&mutex_);
    if (!file_) return std::nullopt;
    return file_->path;
}

bool DiagnosticLog::flushBlocking(int timeoutMs) { return writer_.waitForDone(timeoutMs); }

QCoro::Task<void> DiagnosticLog::flush() {
    auto barrier = coro::inBackground(&writer_, [] {});
    co_await std::move(barrier);
}
