#include "core/backup/zip_archive.h"
#include "core/diagnostics/diagnostic_service.h"
#include "config/app_config.h"
#include "support/coro.h"
#include "support/qt_printers.h"
#include "utils/errors.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace {

using Package = QList<std::pair<QString, QByteArray>>;

Package unpack(const QByteArray& bytes) {
    zip_archive::Reader reader(bytes);
    Package out;
    for (const auto& e : reader.entries()) out.append({e.name, reader.readAll(e)});
    return out;
}

QStringList names(const Package& p) {
    QStringList out;
    for (const auto& [name, bytes] : p) out << name;
    return out;
}

Json jsonEntry(const Package& p, const QString& name) {
    for (const auto& [n, bytes] : p) {
        if (n == name) return parseJson(bytes.toStdString());
    }
    return Json();
}

QByteArray textEntry(const Package& p, const QString& name) {
    for (const auto& [n, bytes] : p) {
        if (n == name) return bytes;
    }
    return {};
}

QStringList keys(const Json& j) {
    QStringList out;
    for (auto it = j.begin(); it != j.end(); ++it) out << QString::fromStdString(it.key());
    return out;
}

class DiagnosticPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Outside the usual user and mount roots, so only the service's own
        // knowledge of the vault path can hide it.
        vaultDir_ = std::make_unique<QTemporaryDir>(QDir::currentPath() + "/diag-vault-XXXXXX");
        ASSERT_TRUE(vaultDir_->isValid());
        vault_ = vaultDir_->path();
    }

    DiagnosticSources healthy() const {
        DiagnosticSources s;
        s.buildNumber = "42";
        s.displayVersion = "0.1.0 (Stage: beta, Build 42)";
        s.noteCount = []() -> QCoro::Task<qint64> { co_return 12; };
        s.indexState = [] {
            return DerivedIndexSnapshot{true, false, parseJson(R"({"backlink_targets":1,"backlink_entries":3})")};
        };
        s.migrationStatus = []() -> QCoro::Task<MigrationSnapshot> { co_return MigrationSnapshot{4, 3, 1, 0}; };
        return s;
    }

    std::unique_ptr<QTemporaryDir> vaultDir_;
    QString vault_;
    DiagnosticLog log_;
};

TEST(DiagnosticService, DefaultFileNameUsesLocalTimeWithDashes) {
    const QDateTime t(QDate(2025, 3, 1), QTime(14, 5, 9, 123), Qt::LocalTime);
    const std::chrono::system_clock::time_point at{std::chrono::milliseconds(t.toMSecsSinceEpoch())};
    EXPECT_EQ(DiagnosticService::defaultPackageFileName(at), QStringLiteral("diagnostic_2025-03-01T14-05-09-123.zip"));
    EXPECT_EQ(DiagnosticService::defaultPackageFileName(at + std::chrono::microseconds(7)),
              QStringLiteral("diagnostic_2025-03-01T14-05-09-123007.zip"));
}

TEST(DiagnosticService, MigrationProgress) {
    struct Row {
        MigrationSnapshot m;
        double percent;
        bool complete;
        const char* text;
    } rows[] = {
        {{0, 0, 0, 0}, 100.0, true, "\"progressPercent\": 100.0"},
        {{4, 3, 1, 1}, 75.0, false, "\"progressPercent\": 75.0"},
        {{3, 1, 2, 0}, 100.0 / 3.0, false, "\"progressPercent\": 33.33"},
    };
    for (const Row& r : rows) {
        DiagnosticLog log;
        DiagnosticService service(&log);
        DiagnosticSources s;
        s.migrationStatus = [m = r.m]() -> QCoro::Task<MigrationSnapshot> { co_return m; };
        service.setSources(s);
        const Json j = runSync(service.collectMigrationInfo());
        EXPECT_EQ(keys(j), (QStringList{"total", "alreadyMigrated", "needsMigration", "requiresNp", "progressPercent", "isComplete"}));
        EXPECT_DOUBLE_EQ(j["progressPercent"].get<double>(), r.percent);
        EXPECT_EQ(j["isComplete"].get<bool>(), r.complete);
        EXPECT_TRUE(json::dumpPretty(j, 2).contains(r.text)) << json::dumpPretty(j, 2).toStdString();
    }
}

TEST_F(DiagnosticPackageTest, SixEntriesInOrderWithTheVaultSummary) {
    QDir(vault_).mkpath("resources/a");
    QFile(vault_ + "/resources/b.enc").open(QIODevice::WriteOnly);
    DiagnosticService service(&log_);
    service.setSources(healthy());
    runSync(log_.initFileLog(vault_, false));

    const QByteArray bytes = runSync(service.buildPackageBytes(vault_));
    const Package p = unpack(bytes);
    EXPECT_EQ(names(p), (QStringList{"system_info.json", "vault_meta.json", "index_status.json", "migration_info.json",
                                     "sync_status.json", "recent_errors.log"}));
    EXPECT_EQ(textEntry(p, "recent_errors.log"), QByteArray("(no errors recorded)"));

    const Json system = jsonEntry(p, "system_info.json");
    EXPECT_EQ(keys(system), (QStringList{"appVersion", "buildNumber", "displayVersion", "platform", "platformVersion",
                                         "qtVersion", "locale", "numberOfProcessors", "collectedAt"}));
    EXPECT_EQ(system["buildNumber"], "42");
    EXPECT_EQ(system["appVersion"], AppConfig::version().toStdString()) << "what the build says when not given";
    EXPECT_GT(system["numberOfProcessors"].get<int>(), 0);

    const Json meta = jsonEntry(p, "vault_meta.json");
    EXPECT_EQ(keys(meta), (QStringList{"isEncrypted", "vaultPathHash", "noteCount", "resourceCount"}));
    EXPECT_EQ(meta["noteCount"], 12);
    EXPECT_EQ(meta["resourceCount"], 2);
    EXPECT_EQ(meta["vaultPathHash"].get<std::string>().size(), 64u);

    const Json index = jsonEntry(p, "index_status.json");
    EXPECT_EQ(index, parseJson(R"({"isInitialized":true,"isRebuilding":false,"stats":{"backlink_targets":1,"backlink_entries":3}})"));
    EXPECT_EQ(jsonEntry(p, "sync_status.json"),
              parseJson(R"({"status":"notConfigured","pendingUploads":0,"pendingDownloads":0,"conflictCount":0,
                              "lastSyncAt":null,"errorMessage":null})"));
    // The entries are JSON indented by two spaces.
    EXPECT_TRUE(textEntry(p, "vault_meta.json").startsWith("{\n  \"isEncrypted\": true"));

    // Another tool reads it.
    QTemporaryDir out;
    QFile f(out.filePath("pkg.zip"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QProcess py;
    py.start("/usr/bin/python3", {"-m", "zipfile", "-t", f.fileName()});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardOutput().toStdString();
}

TEST_F(DiagnosticPackageTest, MissingSourcesAndFailingCollectorsGiveTheirErrorForms) {
    DiagnosticService service(&log_);
    const QByteArray bytes = runSync(service.buildPackageBytes(vault_));
    Package p = unpack(bytes);
    EXPECT_EQ(jsonEntry(p, "index_status.json"), parseJson(R"({"isInitialized":false,"isRebuilding":false})"));
    EXPECT_EQ(keys(jsonEntry(p, "vault_meta.json")), (QStringList{"isEncrypted", "vaultPathHash", "error"}));
    EXPECT_EQ(keys(jsonEntry(p, "migration_info.json")), QStringList{"error"});

    DiagnosticSources s;
    s.noteCount = [v = vault_]() -> QCoro::Task<qint64> {
        throw StateError("Cannot read " + v + "/index.json.enc", "无法读取");
        co_return 0;
    };
    s.indexState = []() -> DerivedIndexSnapshot { throw std::runtime_error("index gone"); };
    s.syncState = []() -> SyncSnapshot { throw std::runtime_error("sync gone"); };
    s.migrationStatus = []() -> QCoro::Task<MigrationSnapshot> {
        throw StateError("Vault not unlocked", "笔记库未解锁");
        co_return MigrationSnapshot{};
    };
    service.setSources(s);
    p = unpack(runSync(service.buildPackageBytes(vault_)));
    EXPECT_EQ(jsonEntry(p, "vault_meta.json")["error"], "Cannot read <path>");
    EXPECT_EQ(jsonEntry(p, "index_status.json"), parseJson(R"({"isInitialized":false,"error":"index gone"})"));
    EXPECT_EQ(jsonEntry(p, "sync_status.json"), parseJson(R"({"error":"sync gone"})"));
    EXPECT_EQ(jsonEntry(p, "migration_info.json"), parseJson(R"({"error":"Vault not unlocked"})"));
}

TEST_F(DiagnosticPackageTest, NothingInThePackageCarriesAPathAnAddressOrASecret) {
    runSync(log_.initFileLog(vault_, true));
    // What the recent errors, the storage log and the sync error may hold.
    const QStringList leaks{vault_, "/home/alice", "alice@example.com", "hunter2", "0123456789abcdef0123456789abcdef",
                            "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZn", "sk-abcdefghijklmnop1234", "tok3n-value"};
    log_.record("write failed: " + vault_ + "/notes/a.json.enc");
    log_.record("sync login alice@example.com password=hunter2");
    log_.record("key 0123456789abcdef0123456789abcdef, blob QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZn");
    log_.recordStorage("flushPJ", "error", {.detail = "open " + vault_ + "/notes/a.json.enc: /home/alice/x"});
    log_.recordStorage("readPJ", "disk", {.caller = "Authorization: Bearer tok3n-value", .noteId = "0123456789"});

    DiagnosticService service(&log_);
    DiagnosticSources s;
    s.syncState = [] {
        SyncSnapshot sync;
        sync.status = "error";
        sync.errorMessage = "401 for alice@example.com with sk-abcdefghijklmnop1234";
        sync.lastSyncAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::LocalTime);
        return sync;
    };
    service.setSources(s);
    const Package p = unpack(runSync(service.buildPackageBytes(vault_)));

    ASSERT_EQ(names(p).size(), 7);
    EXPECT_EQ(names(p).last(), QStringLiteral("storage.log"));
    for (const auto& [name, bytes] : p) {
        for (const QString& leak : leaks) {
            EXPECT_FALSE(QString::fromUtf8(bytes).contains(leak)) << name.toStdString() << " carries " << leak.toStdString();
        }
    }
    const QString storage = QString::fromUtf8(textEntry(p, "storage.log"));
    EXPECT_TRUE(storage.contains("action=flushPJ noteId=- result=error open <path> <path>")) << storage.toStdString();
    EXPECT_EQ(storage.count('\n'), 5);  // three error lines and two storage lines
    const Json sync = jsonEntry(p, "sync_status.json");
    EXPECT_EQ(sync["errorMessage"], "401 for <email> with <redacted>");
    EXPECT_EQ(sync["lastSyncAt"], "2025-03-01T09:30:00.000");

    // The file in the vault stays as it was written.
    QFile f(vault_ + "/logs/storage.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(vault_));
}

}  // namespace
