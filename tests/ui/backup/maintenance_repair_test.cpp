// The vault center's repair section without a window: the report of each
// kind of vault, the progress dialog that starts its action once and
// follows it, the questions before a change, the result messages with a
// failed safety backup, and results that arrive after the user moved on.
#include "support/coro.h"
#include "ui/backup/maintenance_center.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

namespace tessik::detail_maintenance_repair_test {

NoteCheckResult note(const char* id, NoteCheckStatus status, QStringList issues = {}) {
    return NoteCheckResult{QString::fromLatin1(id), QStringLiteral("Title ") + QString::fromLatin1(id), status, std::move(issues)};
}

QStringList texts(const QVariantList& rows, const char* key = "text") {
    QStringList out;
    for (const QVariant& row : rows) out << row.toMap().value(QString::fromLatin1(key)).toString();
    return out;
}

void drain() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// An action that waits until the test answers it, and counts its starts.
template <typename R>
struct Pending {
    std::shared_ptr<QPromise<void>> gate = [] {
        auto p = std::make_shared<QPromise<void>>();
        p->start();
        return p;
    }();
    std::shared_ptr<std::optional<R>> answer = std::make_shared<std::optional<R>>();
    std::shared_ptr<int> starts = std::make_shared<int>(0);
    std::shared_ptr<RepairService::Progress> progress = std::make_shared<RepairService::Progress>();

    std::function<QCoro::Task<R>(RepairService::Progress)> action() {
        return [gate = gate, answer = answer, starts = starts, progress = progress](RepairService::Progress p) {
            ++*starts;
            *progress = std::move(p);
            return run(gate->future(), answer);
        };
    }
    static QCoro::Task<R> run(QFuture<void> f, std::shared_ptr<std::optional<R>> answer) {
        co_await f;
        if (!*answer) throw StateError(QStringLiteral("vault went away"));
        co_return **answer;
    }
    void finish(std::optional<R> value) {
        *answer = std::move(value);
        gate->finish();
        drain();
    }
};

class RepairSectionTest : public ::testing::Test {
protected:
    void TearDown() override {
        scan.finish(RepairNoteReport{});
        index.finish(RepairIndexReport{});
        registry.finish(RepairIndexReport{});
        drain();
        setInterfaceChinese(false);
    }
    std::unique_ptr<MaintenanceCenterState> make() {
        MaintenanceCenterCallbacks cb;
        cb.onShowSnackBar = [this](QString text) { snacks << text; };
        cb.onScanNotes = scan.action();
        cb.onRepairIndex = index.action();
        cb.onRecoverRegistry = registry.action();
        cb.onQuarantine = [this](RepairNoteReport report) -> QCoro::Task<RepairNoteReport> {
            quarantined << report;
            if (quarantineThrows) throw IoError(QStringLiteral("Cannot create quarantine folder"));
            return give(quarantineAnswer);
        };
        return std::make_unique<MaintenanceCenterState>(QStringLiteral("repair"), MaintenanceCenterValues{}, std::move(cb));
    }
    static QCoro::Task<RepairNoteReport> give(RepairNoteReport r) { co_return r; }

    Pending<RepairNoteReport> scan;
    Pending<RepairIndexReport> index;
    Pending<RepairIndexReport> registry;
    QStringList snacks;
    QList<RepairNoteReport> quarantined;
    RepairNoteReport quarantineAnswer;
    bool quarantineThrows = false;
};

}  // namespace tessik::detail_maintenance_repair_test

using namespace tessik::detail_maintenance_repair_test;

TEST_F(RepairSectionTest, TheReportOfEachKindOfVault) {
    using S = NoteCheckStatus;
    struct Case {
        const char* name;
        QList<NoteCheckResult> results;
        QStringList lines;
        QStringList problems;
    };
    const QList<Case> cases{
        {"all valid", {note("a", S::valid), note("b", S::valid)}, {"All notes are valid", "2 note(s) are valid"}, {}},
        {"only protected notes",
         {note("a", S::skippedNp), note("b", S::skippedNp)},
         {"All notes are valid", "Skipped 2 password-locked note(s)"},
         {}},
        {"one invalid, one unreadable, a legacy one",
         {note("a", S::valid), note("b", S::invalid, {"blocks[0] has no type", "root is empty"}), note("c", S::legacyOnly),
          note("d", S::unreadable, {"Decryption failed"})},
         {"1 note(s) are valid", "1 legacy note(s) (Markdown only, no action needed)", "Found 2 problematic note(s)"},
         {"Title b", "Title d"}},
        {"empty index", {}, {"All notes are valid"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto center = make();
        center->scanNotes();
        RepairNoteReport report;
        report.results = c.results;
        scan.finish(report);
        ASSERT_TRUE(center->reportOpen());
        EXPECT_EQ(texts(center->reportLines()), c.lines);
        EXPECT_EQ(texts(center->reportProblems(), "title"), c.problems);
        EXPECT_EQ(center->reportHasProblems(), !c.problems.isEmpty()) << "the quarantine button";
        if (!c.problems.isEmpty()) {
            const QVariantList rows = center->reportProblems();
            EXPECT_EQ(texts(rows, "icon"), (QStringList{"error", "broken_image"}));
            EXPECT_EQ(texts(rows, "issues"), (QStringList{"blocks[0] has no type; root is empty", "Decryption failed"}));
        }
        scan = {};
    }
    // The same report in Chinese.
    auto center = make();
    setInterfaceChinese(true);
    center->scanNotes();
    RepairNoteReport report;
    report.results = {note("a", S::valid), note("b", S::unreadable)};
    scan.finish(report);
    EXPECT_EQ(texts(center->reportLines()), (QStringList{"1 个笔记格式正常", "发现 1 个问题笔记"}));
}

TEST_F(RepairSectionTest, TheProgressDialogStartsItsActionOnceAndShowsEachNote) {
    auto center = make();
    center->scanNotes();
    EXPECT_TRUE(center->progressOpen());
    EXPECT_EQ(center->progressText(), QStringLiteral("Reading the note list..."));
    EXPECT_EQ(*scan.starts, 1);
    center->scanNotes();  // a second tap while it runs
    EXPECT_EQ(*scan.starts, 1);
    center->outsideTapped();
    center->shadeTapped();
    center->escapePressed();
    EXPECT_TRUE(center->isOpen()) << "a running repair cannot be closed";
    EXPECT_TRUE(center->progressOpen());

    QStringList seen;
    QObject::connect(center.get(), &MaintenanceCenterState::progressChanged, [&] { seen << center->progressText(); });
    for (int done = 1; done <= 3; ++done) (*scan.progress)(done, 3);
    EXPECT_EQ(seen, (QStringList{"Checking 1/3...", "Checking 2/3...", "Checking 3/3..."}));
    scan.finish(RepairNoteReport{});
    EXPECT_FALSE(center->progressOpen());
    EXPECT_TRUE(center->reportOpen());
    // Late reports after the dialog closed change nothing.
    (*scan.progress)(9, 9);
    EXPECT_EQ(center->progressText(), QStringLiteral("Checking 3/3..."));
    center->shadeTapped();
    EXPECT_FALSE(center->reportOpen()) << "a tap beside the report closes it";
}

TEST_F(RepairSectionTest, AFailedActionSaysWhatFailedAndALateResultShowsNothing) {
    // Each callback throws "vault went away": the dialog closes and the
    // failure is told, with what to do, in the interface's language.
    struct Case {
        const char* name;
        bool chinese;
        int which;  // 0 check, 1 rebuild, 2 recovery
        QString message;
    };
    const QList<Case> cases{
        {"check", false, 0,
         "Note check failed: vault went away. Nothing was changed; try again, or reopen the vault if it keeps failing."},
        {"rebuild", false, 1,
         "Index rebuild failed: vault went away. Your notes are unchanged; try again, or reopen the vault if it keeps "
         "failing."},
        {"recovery", false, 2,
         "Note registry recovery failed: vault went away. The note list was not changed; try again, or restore a backup."},
        {"check in Chinese", true, 0, "笔记检查失败：vault went away。未做任何更改；请重试，若仍失败请重新打开笔记库。"},
        {"rebuild in Chinese", true, 1, "重建索引失败：vault went away。笔记内容未受影响；请重试，若仍失败请重新打开笔记库。"},
        {"recovery in Chinese", true, 2, "恢复笔记注册表失败：vault went away。笔记列表未更改；请重试，或恢复备份。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setInterfaceChinese(c.chinese);
        snacks.clear();
        scan = {};
        index = {};
        registry = {};
        auto center = make();
        if (c.which == 0) {
            center->scanNotes();
            scan.finish(std::nullopt);
        } else {
            if (c.which == 1) center->repairIndex();
            if (c.which == 2) center->recoverRegistry();
            center->answer(true);
            drain();
            (c.which == 1 ? index : registry).finish(std::nullopt);
        }
        EXPECT_FALSE(center->progressOpen());
        EXPECT_FALSE(center->reportOpen());
        EXPECT_EQ(snacks, QStringList{c.message});
    }
    setInterfaceChinese(false);

    // A failure after the user left the section is not told there.
    snacks.clear();
    scan = {};
    auto center = make();
    center->scanNotes();
    center->tapNav(QStringLiteral("trash"));
    scan.finish(std::nullopt);
    EXPECT_TRUE(snacks.isEmpty());

    scan = {};
    center = make();
    center->scanNotes();
    center->tapNav(QStringLiteral("trash"));
    scan.finish(RepairNoteReport{});
    EXPECT_FALSE(center->reportOpen()) << "the section was left before the result came";

    center = make();
    center->repairIndex();
    center->answer(true);
    drain();
    center->close();
    index.finish(RepairIndexReport{4, std::nullopt, std::nullopt});
    EXPECT_TRUE(snacks.isEmpty()) << "the center closed before the rebuild ended";
}

TEST_F(RepairSectionTest, RebuildAndRecoveryAskFirstAndTellTheirResult) {
    struct Case {
        const char* name;
        bool recovery;
        RepairIndexReport report;
        QString message;
    };
    const QList<Case> cases{
        {"rebuilt to nothing", false, {0, std::nullopt, std::nullopt}, "Index rebuilt (0 entries)"},
        {"rebuild failed", false, {0, QStringLiteral("disk full"), std::nullopt}, "Operation failed: disk full"},
        {"rebuilt without its backup", false, {12, std::nullopt, QStringLiteral("No space left")},
         "Index rebuilt (12 entries) (the safety backup failed: No space left)"},
        {"recovered", true, {7, std::nullopt, std::nullopt}, "Note registry recovered (7 notes)"},
        {"no snapshot", true, {0, RepairIndexReport::kNoValidSnapshot, std::nullopt}, "No valid backup snapshot found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snacks.clear();
        index = {};
        registry = {};
        auto center = make();
        Pending<RepairIndexReport>& action = c.recovery ? registry : index;
        if (c.recovery) {
            center->recoverRegistry();
        } else {
            center->repairIndex();
        }
        EXPECT_EQ(center->confirmTitle(), c.recovery ? QStringLiteral("Recover Note Registry") : QStringLiteral("Rebuild Index"));
        EXPECT_EQ(center->confirmYesLabel(), QStringLiteral("Continue"));
        center->shadeTapped();
        EXPECT_FALSE(center->confirmKind().isEmpty()) << "a tap beside the question does not answer it";
        EXPECT_EQ(*action.starts, 0) << "nothing runs before Continue";
        center->answer(true);
        drain();
        EXPECT_EQ(center->progressText(), QStringLiteral("Rebuilding index..."));
        EXPECT_EQ(*action.starts, 1);
        action.finish(c.report);
        EXPECT_EQ(snacks, QStringList{c.message});
    }
    // Cancel runs nothing.
    index = {};
    auto center = make();
    center->repairIndex();
    center->answer(false);
    drain();
    EXPECT_EQ(*index.starts, 0);
    EXPECT_FALSE(center->progressOpen());
}

TEST_F(RepairSectionTest, QuarantineAsksWithTheCountAndTellsWhatMoved) {
    auto center = make();
    center->scanNotes();
    RepairNoteReport report;
    report.results = {note("a", NoteCheckStatus::valid), note("b", NoteCheckStatus::invalid),
                      note("c", NoteCheckStatus::unreadable)};
    scan.finish(report);
    center->quarantineFromReport();
    EXPECT_FALSE(center->reportOpen()) << "the report closes, the question opens";
    EXPECT_EQ(center->confirmKind(), QStringLiteral("quarantine"));
    EXPECT_EQ(center->confirmMessage(),
              QStringLiteral("Move 2 problematic file(s) to quarantine.\nA backup will be created automatically before repair."));
    EXPECT_EQ(center->confirmYesLabel(), QStringLiteral("Quarantine Problematic Files"));
    center->shadeTapped();  // a tap beside it counts as no
    EXPECT_TRUE(quarantined.isEmpty());

    quarantineAnswer = report;
    quarantineAnswer.quarantinedCount = 2;
    quarantineAnswer.backupFailure = QStringLiteral("Permission denied");
    center->runQuarantine(report);
    center->answer(true);
    drain();
    ASSERT_EQ(quarantined.size(), 1);
    EXPECT_EQ(quarantined[0].results, report.results) << "the report as scanned";
    EXPECT_EQ(snacks.last(), QStringLiteral("2 file(s) quarantined (the safety backup failed: Permission denied)"));

    setInterfaceChinese(true);
    quarantineThrows = true;
    center->runQuarantine(report);
    EXPECT_EQ(center->confirmMessage(), QStringLiteral("将 2 个问题文件移至隔离区。\n修复前会自动创建备份。"));
    center->answer(true);
    drain();
    EXPECT_EQ(snacks.last(), QStringLiteral("操作失败: Cannot create quarantine folder"));
}
