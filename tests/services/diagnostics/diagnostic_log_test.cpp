#include "services/diagnostics/diagnostic_log.h"
#include "support/coro.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace {

QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith('\n')) text.chop(1);
    return text.isEmpty() ? QStringList() : text.split('\n');
}

std::chrono::system_clock::time_point localTime(int h, int m, int s, int ms, int us) {
    const QDateTime t(QDate(2025, 3, 1), QTime(h, m, s, ms), Qt::LocalTime);
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()) + std::chrono::microseconds(us));
}

TEST(DiagnosticTime, LocalIsoWithMicrosecondsOnlyWhenSet) {
    EXPECT_EQ(diagnostic_time::isoLocal(localTime(14, 5, 9, 123, 0)), QStringLiteral("2025-03-01T14:05:09.123"));
    EXPECT_EQ(diagnostic_time::isoLocal(localTime(14, 5, 9, 123, 456)), QStringLiteral("2025-03-01T14:05:09.123456"));
}

TEST(DiagnosticLogRedact, MasksPathsRunsAddressesAndSecrets) {
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"open /Users/alice/Notes/plan.md failed", "open <path> failed"},
        {"/home/bob/vault/notes/a.json.enc: denied", "<path> denied"},
        {"stat \"/home/bob/My Vault/x\" failed", "stat \"<path> Vault/x\" failed"},
        {"/root/.local/share/tessik/app_settings.json", "<path>"},
        {"mounted at /media/usb/Vault and /mnt/data/v", "mounted at <path> and <path>"},
        {"/run/media/alice/Disk/Vault is read-only", "<path> is read-only"},
        {"/tmp/tessik-1234/x /var/folders/q /opt/app/bin /Volumes/Stick/V", "<path> <path> <path> <path>"},
        {"C:\\Users\\Alice\\Notes\\a.md and d:/work/v", "<path> and <path>"},
        {"key 0123456789abcdef0123456789ABCDEF end", "key <redacted> end"},
        {"short 0123456789abcdef0123456789abcde", "short 0123456789abcdef0123456789abcde"},
        {"ct QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZn+/x end", "ct <redacted> end"},
        {"mail alice.smith+x@example.co.uk now", "mail <email> now"},
        {"Authorization: Bearer abc.def-123", "Authorization: <redacted> <redacted>"},
        {"retry with bearer eyJhbGciOi", "retry with bearer <redacted>"},
        {"GET /v1/x?api_key=short123&x=1", "GET /v1/x?api_key=<redacted>&x=1"},
        {"{\"password\": \"hunter2\", \"user\": \"me\"}", "{\"password\": \"<redacted>\", \"user\": \"me\"}"},
        {"token=abc secret: xyz", "token=<redacted> secret: <redacted>"},
        {"using sk-abcdefghijklmnop1234 now", "using <redacted> now"},
        {"Note password required; token expired", "Note password required; token expired"},
        {"保存失败：磁盘已满", "保存失败：磁盘已满"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DiagnosticLog::redact(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
    }
}

TEST(DiagnosticLog, KeepsTheLast50RedactedLinesOldestFirst) {
    DiagnosticLog log;
    for (int i = 1; i <= 51; ++i) log.record(QStringLiteral("error %1 at /home/u/x").arg(i));
    const QStringList entries = log.entries();
    ASSERT_EQ(entries.size(), 50);
    const QRegularExpression line(QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] error 2 at <path>$)"));
    EXPECT_TRUE(line.match(entries.first()).hasMatch()) << entries.first().toStdString();
    EXPECT_TRUE(entries.last().endsWith("] error 51 at <path>"));
    EXPECT_FALSE(log.logFilePath().has_value());
}

class StorageLogTest : public ::testing::Test {
protected:
    QString logPath() const { return vault_.filePath("logs/storage.log"); }
    QTemporaryDir vault_;
    DiagnosticLog log_;
};

TEST_F(StorageLogTest, WritesStorageAndErrorLinesWhileOn) {
    runSync(log_.initFileLog(vault_.path(), true));
    ASSERT_EQ(log_.logFilePath(), logPath());
    log_.recordStorage("flushPJ", "written", {.noteId = QStringLiteral("0123456789abcdef")});
    log_.recordStorage("clearAllCache", "ok", {.caller = QStringLiteral("_scan"), .detail = QStringLiteral("cleared=3 protected=1")});
    log_.recordStorage("flushPJ", "error", {.detail = QStringLiteral("disk full at /home/u/v")});
    log_.record("boom at /home/u/v");
    runSync(log_.flush());

    const QStringList lines = fileLines(logPath());
    ASSERT_EQ(lines.size(), 4);
    const QString stamp = QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] )");
    auto matches = [&](int i, const QString& rest) {
        return QRegularExpression(stamp + QRegularExpression::escape(rest) + '$').match(lines[i]).hasMatch();
    };
    EXPECT_TRUE(matches(0, "[STORAGE] action=flushPJ noteId=01234567 result=written")) << lines[0].toStdString();
    EXPECT_TRUE(matches(1, "[STORAGE] action=clearAllCache noteId=- result=ok caller=_scan cleared=3 protected=1"));
    EXPECT_TRUE(matches(2, "[STORAGE] action=flushPJ noteId=- result=error disk full at /home/u/v"));  // as written
    EXPECT_TRUE(matches(3, "boom at <path>"));
    EXPECT_EQ(log_.entries().size(), 1);  // storage lines are not kept in memory
}

TEST_F(StorageLogTest, RotatesToTheLast400LinesAfterPassing500) {
    QDir().mkpath(vault_.filePath("logs"));
    QFile f(logPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 450; ++i) f.write(QStringLiteral("old %1\n").arg(i).toUtf8());
    f.close();

    runSync(log_.initFileLog(vault_.path(), true));
    for (int i = 1; i <= 50; ++i) log_.recordStorage("readPJ", "disk", {.detail = QStringLiteral("n=%1").arg(i)});
    runSync(log_.flush());
    EXPECT_EQ(fileLines(logPath()).size(), 500);
    log_.recordStorage("readPJ", "disk", {.detail = QStringLiteral("n=51")});
    runSync(log_.flush());
    const QStringList lines = fileLines(logPath());
    ASSERT_EQ(lines.size(), 400);
    EXPECT_EQ(lines.first(), QStringLiteral("old 102"));
    EXPECT_TRUE(lines.last().endsWith("n=51"));
    EXPECT_EQ(QDir(vault_.filePath("logs")).entryList(QDir::Files | QDir::Hidden), QStringList{"storage.log"});
}

TEST_F(StorageLogTest, ARotationNeedsNoFixedTemporaryName) {
    // Another window's process, in the middle of its own rotation, holds
    // what a fixed temporary name would be.
    QDir().mkpath(vault_.filePath("logs/storage.log.rotate.tmp"));
    QDir().mkpath(vault_.filePath("logs/storage.log.tmp"));
    runSync(log_.initFileLog(vault_.path(), true));
    for (int i = 1; i <= 501; ++i) log_.recordStorage("readPJ", "disk", {.detail = QStringLiteral("n=%1").arg(i)});
    runSync(log_.flush());
    const QStringList lines = fileLines(logPath());
    ASSERT_EQ(lines.size(), 400);
    EXPECT_TRUE(lines.last().endsWith("n=501"));
    EXPECT_EQ(QDir(vault_.filePath("logs")).entryList(QDir::Files | QDir::Hidden), QStringList{"storage.log"});
}

TEST_F(StorageLogTest, SwitchOnlyWorksOnAFileOpenedAtVaultOpening) {
    runSync(log_.initFileLog(vault_.path(), false));
    log_.setFileLogEnabled(true);
    EXPECT_FALSE(log_.fileLogEnabled());
    log_.recordStorage("flushPJ", "written");
    runSync(log_.flush());
    EXPECT_FALSE(QFile::exists(logPath()));

    runSync(log_.initFileLog(vault_.path(), true));
    log_.setFileLogEnabled(false);
    log_.recordStorage("flushPJ", "hash-skip");
    log_.setFileLogEnabled(true);
    log_.recordStorage("flushPJ", "written");
    log_.disposeFileLog();
    log_.recordStorage("flushPJ", "no-pending");
    runSync(log_.flush());
    const QStringList lines = fileLines(logPath());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("result=written"));
    EXPECT_FALSE(log_.logFilePath().has_value());
}

TEST_F(StorageLogTest, AFolderThatCannotBeMadeLeavesTheLogOff) {
    QFile blocker(vault_.filePath("logs"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    runSync(log_.initFileLog(vault_.path(), true));
    EXPECT_FALSE(log_.fileLogEnabled());
    EXPECT_FALSE(log_.logFilePath().has_value());
    log_.record("still kept in memory");
    EXPECT_EQ(log_.entries().size(), 1);
}

}  // namespace
