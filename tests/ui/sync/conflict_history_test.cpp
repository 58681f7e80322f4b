// A sync conflict resolved in the compare dialog first keeps the local version
// in the note's history, whichever version the user keeps; a history that
// declines never stops the resolution.
#include "core/history/history_fixture.h"
#include "core/sync/conflict_records.h"
#include "core/diff_utils/diff_utils.h"
#include "ui/sync/conflict_dialogs.h"
#include "services/enc_store/vault_note_keys.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace conflict_history_test {

class ConflictHistoryTest : public history_test::HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        NoteHistoryService::install(service.get());
        addNote(QStringLiteral("n1"));
        QDir(root).mkpath(QStringLiteral("conflicts"));
        makeConflict();
    }
    // The cloud version at the note's path, the local one as the conflict copy.
    void makeConflict(const QString& local = QStringLiteral("local words")) {
        ++conflicts;
        record.originalPath = QStringLiteral("notes/n1.json.enc");
        record.conflictPath = QDir(root).filePath(QStringLiteral("conflicts/n1.%1.conflict").arg(conflicts));
        record.timestamp = 1'700'000'000'000LL + conflicts;
        seal(QDir(root).filePath(record.originalPath), docWith(QStringLiteral("cloud words")));
        seal(record.conflictPath, docWith(local));
        runSync(ConflictStore(root).recordConflict(record.originalPath, record.conflictPath, record.timestamp));
    }
    void TearDown() override {
        NoteHistoryService::install(nullptr);
        HistoryTest::TearDown();
    }
    void seal(const QString& path, const Json& doc) {
        const std::optional<QByteArray> bytes = runSync(repo->noteKeys().encryptPrimaryJsonContent(QStringLiteral("n1"), doc));
        ASSERT_TRUE(bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*bytes);
    }
    static void spinUntil(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Opens the dialog, waits for both versions, and resolves.
    std::optional<bool> resolve(bool keepLocal) {
        ConflictCompareDeps deps;
        deps.repo = [this] { return repo; };
        deps.confirmUseCloud = []() -> QCoro::Task<bool> { co_return true; };
        deps.notePassword = [](QString, bool) -> QCoro::Task<std::optional<QString>> {
            ADD_FAILURE() << "a note without a password of its own was asked for one";
            co_return std::nullopt;
        };
        ConflictCompareDialogState dialog(record, conflict_view::ConflictOps::forVault(root), deps);
        spinUntil([&] { return !dialog.loading(); });
        EXPECT_FALSE(dialog.raw()) << "both versions open with the vault's key";
        if (keepLocal) dialog.keepLocalVersion();
        else dialog.useCloudVersion();
        spinUntil([&] { return dialog.result().has_value(); });
        return dialog.result();
    }
    QString historyText(const SnapshotMeta& s) {
        return extractTextFromDraft(runSync(service->loadSnapshot(s.filename, QStringLiteral("n1"), root))).trimmed();
    }
    QString noteOnDisk() {
        const std::optional<Json> doc =
            runSync(repo->noteKeys().decryptPrimaryJsonFile(QStringLiteral("n1"), QDir(root).filePath(record.originalPath)));
        return doc ? extractTextFromDraft(*doc).trimmed() : QString();
    }

    ConflictRecord record;
    int conflicts = 0;
};

TEST_F(ConflictHistoryTest, EitherResolutionKeepsTheLocalVersionInTheHistoryFirst) {
    struct Case {
        bool keepLocal;
        const char* local;
        const char* after;
    };
    for (const Case c : {Case{true, "local words", "local words"}, Case{false, "other local words", "cloud words"}}) {
        SCOPED_TRACE(c.keepLocal ? "keep local" : "use cloud");
        if (!c.keepLocal) {
            // A fresh conflict, past the throttle of automatic versions.
            advanceSeconds(3600);
            makeConflict(QString::fromLatin1(c.local));
        }
        EXPECT_EQ(resolve(c.keepLocal), std::optional<bool>(true));
        const HistoryMeta m = meta(QStringLiteral("n1"));
        ASSERT_FALSE(m.snapshots.isEmpty());
        EXPECT_EQ(m.snapshots.first().trigger, QStringLiteral("conflict_resolve"));
        EXPECT_EQ(historyText(m.snapshots.first()), QString::fromLatin1(c.local));
        EXPECT_EQ(noteOnDisk(), QString::fromLatin1(c.after));
    }
    EXPECT_EQ(meta(QStringLiteral("n1")).snapshots.size(), 2);
}

TEST_F(ConflictHistoryTest, AHistoryThatDeclinesOrIsOffNeverStopsTheResolution) {
    // The same content was kept a moment ago: the store declines.
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("local words"), QStringLiteral("manual"), true));
    EXPECT_EQ(resolve(true), std::optional<bool>(true));
    EXPECT_EQ(meta(QStringLiteral("n1")).snapshots.size(), 1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("local words"));
    for (const ConflictRecord& r : runSync(ConflictStore(root).loadConflicts())) EXPECT_TRUE(r.resolved);

    settings.historyEnabled = false;
    advanceSeconds(3600);
    makeConflict();
    EXPECT_EQ(resolve(false), std::optional<bool>(true));
    EXPECT_EQ(meta(QStringLiteral("n1")).snapshots.size(), 1) << "history off: nothing kept";
    EXPECT_EQ(noteOnDisk(), QStringLiteral("cloud words"));
}

}  // namespace conflict_history_test
