#pragma once
// The application's small, privacy-minded log: the last 50 error lines (paths,
// long hex or base64 runs, e-mail addresses and secrets masked) for the
// diagnostic package, and, when the user switched it on, one line per storage
// action in the open vault's "logs/storage.log", trimmed to its last 400 lines.
#include <QCoro/QCoroTask>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThreadPool>

#include <chrono>
#include <memory>
#include <optional>

namespace diagnostic_time {
// Local time without a zone: 2025-03-01T14:05:09.123, with three more digits
// when the microseconds are not zero.
QString isoLocal(std::chrono::system_clock::time_point time);
}  // namespace diagnostic_time

struct StorageLogFields {
    std::optional<QString> caller = std::nullopt;
    std::optional<QString> detail = std::nullopt;
    std::optional<QString> noteId = std::nullopt;
};

class DiagnosticLog {
public:
    static DiagnosticLog& instance();

    DiagnosticLog();
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    static constexpr int kMaxEntries = 50;
    static constexpr int kRotateAbove = 500;
    static constexpr int kKeepLines = 400;

    // Opens "<vault>/logs/storage.log" when `enabled` (closing any earlier
    // file first). A folder or file that cannot be prepared leaves file
    // logging off; nothing is reported.
    QCoro::Task<void> initFileLog(QString vaultPath, bool enabled);
    // Closes the file and switches file logging off.
    void disposeFileLog();
    // On only when `enabled` and a file was opened by initFileLog.
    void setFileLogEnabled(bool enabled);
    bool fileLogEnabled() const;

    // Keeps "[<time>] <redacted message>" among the recent entries and, while
    // file logging is on, appends it to the file. Safe from any thread.
    void record(const QString& message);
    // "[<time>] [STORAGE] action=… noteId=… result=…[ caller=…][ detail]",
    // written to the file only, and only while file logging is on.
    void recordStorage(const QString& action, const QString& result, const StorageLogFields& fields = {});

    QStringList entries() const;
    std::optional<QString> logFilePath() const;
    // Completes once every line queued so far is on disk.
    QCoro::Task<void> flush();
    // The same, blocking the caller for at most `timeoutMs`: for a process
    // that is about to die and has no event loop left to wait in.
    bool flushBlocking(int timeoutMs);

    // The text with paths, long hex and base64 runs, e-mail addresses and
    // secret values replaced by "<path>", "<redacted>" and "<email>".
    static QString redact(const QString& text);
    // The first 8 characters of a longer id.
    static QString shortId(const QString& noteId);

private:
    struct FileState;
    void append(const QString& line);

    mutable QMutex mutex_;
    QStringList recent_;
    std::shared_ptr<FileState> file_;
    bool storageLogEnabled_ = false;
    quint64 generation_ = 0;
    // One writer thread: lines reach the file in the order they were given.
    QThreadPool writer_;
};
