// The agenda's actions on a small real vault and standalone store, on a
// manual clock: undo inside and after its window, a batch whose second item
// cannot be written, and an edit session written in one pass.
#include "app/home_page/agenda/agenda_actions.h"
#include "app/home_page/page_snack.h"
#include "models/note_model.h"
#include "platform/desktop_notifications.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/reminder_store.h"
#include "support/coro.h"
#include "support/page_of_notes.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"
#include "utils/bilingual.h"
#include "widgets/agenda/agenda_model.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace agenda_actions_test {

using namespace shell_test;

class AgendaActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        timers->clock()->setMs(QDateTime(QDate(2027, 3, 10), QTime(12, 0)).toMSecsSinceEpoch());
        HomePageServices s;
        s.timers = timers;
        s.clock = timers->clock();
        page = std::make_unique<PageOfNotes>(s);
        page->pageSnack = &snack;
        NotificationService::setInstanceForTests(&notifications);
        ReminderScheduler::setInstanceForTests(&reminders);
        runSync(notifications.init());
        runSync(ReminderStore::instance().init(vault.root, false));
        actions = std::make_unique<AgendaActions>(*page, [this]() -> QCoro::Task<void> {
            ++scans;
            co_return;
        });
    }
    void TearDown() override {
        actions.reset();
        ReminderStore::instance().dispose();
        ReminderScheduler::setInstanceForTests(nullptr);
        NotificationService::setInstanceForTests(nullptr);
    }

    qint64 now() const { return timers->clock()->nowMs(); }
    StandaloneReminder make(const QString& id, qint64 startMs, std::optional<QString> rule = std::nullopt) {
        StandaloneReminder r;
        r.id = id;
        r.title = id;
        r.startMs = startMs;
        r.recurringPattern = std::move(rule);
        r.createdMs = r.updatedMs = now();
        return runSync(ReminderStore::instance().create(r));
    }
    static CalReminderItem itemOf(const StandaloneReminder& r) {
        CalReminderItem i;
        i.reminderId = r.id;
        i.title = r.title;
        i.timeMs = r.startMs;
        i.standalone = true;
        i.recurring = r.isRecurring();
        return i;
    }
    // The reminder's file can no longer be replaced: its name is taken by a
    // folder that is not empty.
    void blockFileOf(const QString& id) {
        const QString file = QDir(ReminderStore::instance().folder()).filePath(id + QStringLiteral(".json"));
        QFile::remove(file);
        ASSERT_TRUE(QDir().mkpath(file));
        QFile inside(QDir(file).filePath(QStringLiteral("x")));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    }
    void pressUndo() {
        ASSERT_FALSE(snack.actionLabel().isEmpty()) << "an Undo is offered";
        snack.pressAction();
    }
    bool waitForReason(const char* reason) {
        return QTest::qWaitFor([&] { return !system.reasons.isEmpty() && system.reasons.last() == QLatin1String(reason); }, 10000);
    }
    ReminderStatus statusOf(const QString& id) const { return ReminderStore::instance().get(id)->status; }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    PageSnack snack{timers};
    NotificationService notifications{timers, timers->clock()};
    ReminderScheduler reminders{timers, timers->clock()};
    RecordingScheduler system;
    ShellVault vault;
    std::unique_ptr<PageOfNotes> page;
    std::unique_ptr<AgendaActions> actions;
    int scans = 0;
};

TEST_F(AgendaActionsTest, DismissAndSkipOfferUndoForThreeSecondsOnly) {
    const StandaloneReminder once = make(QStringLiteral("once"), now() + 3'600'000);
    runSync(actions->dismiss(itemOf(once)));
    EXPECT_EQ(statusOf(QStringLiteral("once")), ReminderStatus::dismissed);
    EXPECT_EQ(snack.text(), QStringLiteral("Reminder dismissed"));
    EXPECT_EQ(snack.actionLabel(), QStringLiteral("Undo"));
    timers->advance(std::chrono::milliseconds(2999));
    pressUndo();
    // The rebuild follows the written file.
    ASSERT_TRUE(waitForReason("standalone_undo_dismiss"));
    EXPECT_EQ(statusOf(QStringLiteral("once")), ReminderStatus::active);

    runSync(actions->dismiss(itemOf(once)));
    const std::shared_ptr<SnackMessage> late = page->lastSnack;
    timers->advance(AgendaActions::kUndoWindow);
    EXPECT_FALSE(snack.shown()) << "the window ends the message";
    EXPECT_FALSE(actions->undoOpen());
    late->onAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusOf(QStringLiteral("once")), ReminderStatus::dismissed) << "too late to undo";

    const StandaloneReminder weekly = make(QStringLiteral("weekly"), now() + 3'600'000, QStringLiteral("weekly"));
    runSync(actions->skipOnce(itemOf(weekly)));
    ASSERT_EQ(ReminderStore::instance().get(QStringLiteral("weekly"))->exceptions.size(), 1);
    EXPECT_EQ(ReminderStore::instance().get(QStringLiteral("weekly"))->exceptions[0].action, QStringLiteral("skipped"));
    EXPECT_EQ(snack.text(), QStringLiteral("Occurrence skipped"));
    pressUndo();
    ASSERT_TRUE(waitForReason("standalone_undo_skip"));
    EXPECT_TRUE(ReminderStore::instance().get(QStringLiteral("weekly"))->exceptions.isEmpty());

    runSync(actions->skipOnce(itemOf(once)));
    EXPECT_TRUE(ReminderStore::instance().get(QStringLiteral("once"))->exceptions.isEmpty()) << "only a repeating one is skipped";
}

// A card's snooze says "Reminder snoozed" for 2 s; one that cannot be
// written says so and stays, instead of claiming it was snoozed.
TEST_F(AgendaActionsTest, ACardsSnoozeSaysItWasSnoozedOrThatItFailed) {
    const StandaloneReminder once = make(QStringLiteral("once"), now() - 60'000);
    const QDateTime target = QDateTime::fromMSecsSinceEpoch(now() + 3'600'000);
    EXPECT_TRUE(runSync(actions->snoozeFromCard(itemOf(once), target)));
    EXPECT_EQ(ReminderStore::instance().get(QStringLiteral("once"))->startMs, target.toMSecsSinceEpoch());
    EXPECT_EQ(snack.text(), QStringLiteral("Reminder snoozed"));
    timers->advance(AgendaActions::kSnoozedShown);
    EXPECT_FALSE(snack.shown()) << "for 2 s";

    blockFileOf(QStringLiteral("once"));
    EXPECT_FALSE(runSync(actions->snoozeFromCard(itemOf(once), target.addSecs(3600))));
    EXPECT_EQ(ReminderStore::instance().get(QStringLiteral("once"))->startMs, target.toMSecsSinceEpoch());
    EXPECT_TRUE(snack.text().startsWith(QStringLiteral("Failed to snooze reminder: "))) << snack.text().toStdString();
    setInterfaceChinese(true);
    EXPECT_FALSE(runSync(actions->snoozeFromCard(itemOf(once), target.addSecs(3600))));
    EXPECT_TRUE(snack.text().startsWith(QStringLiteral("延后提醒失败："))) << snack.text().toStdString();
    setInterfaceChinese(false);
}

TEST_F(AgendaActionsTest, ABatchWhoseSecondItemFailsCountsBothAndUndoesTheDoneOnes) {
    const StandaloneReminder a = make(QStringLiteral("a"), now() - 60'000);
    const StandaloneReminder b = make(QStringLiteral("b"), now() + 60'000);
    const StandaloneReminder c = make(QStringLiteral("c"), now() + 120'000);
    blockFileOf(QStringLiteral("b"));

    const AgendaActions::Counts counts = runSync(actions->batchDismiss({itemOf(a), itemOf(b), itemOf(c)}));
    EXPECT_EQ(counts.done, 2);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(statusOf(QStringLiteral("a")), ReminderStatus::dismissed);
    EXPECT_EQ(statusOf(QStringLiteral("b")), ReminderStatus::active) << "a failed write leaves it as it was";
    EXPECT_EQ(statusOf(QStringLiteral("c")), ReminderStatus::dismissed) << "the rest go on";
    EXPECT_EQ(snack.text(), QStringLiteral("2 reminders dismissed, 1 failed"));
    EXPECT_EQ(snack.actionLabel(), QStringLiteral("Undo all"));
    EXPECT_EQ(system.reasons.last(), QStringLiteral("batch_dismissed"));

    timers->advance(std::chrono::milliseconds(4999));
    pressUndo();
    ASSERT_TRUE(waitForReason("batch_undo_dismiss"));
    EXPECT_EQ(statusOf(QStringLiteral("a")), ReminderStatus::active);
    EXPECT_EQ(statusOf(QStringLiteral("c")), ReminderStatus::active);

    setInterfaceChinese(true);
    EXPECT_EQ(AgendaActions::batchDismissedMessage({2, 1}), QStringLiteral("已完成 2 个提醒，1 个失败"));
    EXPECT_EQ(AgendaActions::batchDismissedMessage({3, 0}), QStringLiteral("已完成 3 个提醒"));
    setInterfaceChinese(false);

    runSync(actions->batchDismiss({itemOf(a), itemOf(c)}));
    EXPECT_EQ(snack.text(), QStringLiteral("2 reminders dismissed"));
    timers->advance(AgendaActions::kBatchUndoWindow);
    EXPECT_FALSE(snack.shown());
    EXPECT_FALSE(actions->undoOpen());
}

TEST_F(AgendaActionsTest, ANoteReminderDismissedInABatchComesBackWithoutItsArchive) {
    const std::shared_ptr<NoteEntry> standup = vault.newNote(QStringLiteral("Standup"));
    const qint64 fired = now() - 3'600'000;
    QList<QPair<QString, EncryptedRepo::Updater>> set;
    set.append(qMakePair(standup->id(), EncryptedRepo::Updater([fired](IndexRecord& r) {
                             r.remindAtMs = fired;
                             r.remindFiredMs = fired;
                         })));
    runSync(vault.repo->batchUpdateMeta(std::move(set)));
    CalReminderItem item;
    item.noteId = standup->id();
    item.title = QStringLiteral("Standup");
    item.timeMs = fired;
    item.past = true;

    runSync(actions->batchDismiss({item}));
    EXPECT_FALSE(vault.repo->recordCopy(standup->id())->remindAtMs);
    ASSERT_EQ(ReminderStore::instance().count(), 1) << "the dismissal is archived";
    EXPECT_EQ(ReminderStore::instance().listAll().first().status, ReminderStatus::dismissed);
    EXPECT_GE(scans, 1);

    pressUndo();
    ASSERT_TRUE(waitForReason("batch_undo_dismiss"));
    EXPECT_EQ(vault.repo->recordCopy(standup->id())->remindAtMs, fired);
    EXPECT_TRUE(vault.repo->recordCopy(standup->id())->remindFiredMs.has_value()) << "still fired: no timer armed";
    EXPECT_FALSE(reminders.isArmed(standup->id()));
    EXPECT_EQ(ReminderStore::instance().count(), 0) << "the archive of an undone dismissal goes";
}

TEST_F(AgendaActionsTest, AnEditSessionIsWrittenInOnePassAndCountsItsFailures) {
    const std::shared_ptr<NoteEntry> call = vault.newNote(QStringLiteral("Call"));
    const qint64 callAt = now() + 86'400'000;
    QList<QPair<QString, EncryptedRepo::Updater>> set;
    set.append(qMakePair(call->id(), EncryptedRepo::Updater([callAt](IndexRecord& r) { r.remindAtMs = callAt; })));
    runSync(vault.repo->batchUpdateMeta(std::move(set)));
    page->notes = {call};
    StandaloneReminder retitled = make(QStringLiteral("retitled"), now() + 3'600'000);
    StandaloneReminder repeating = make(QStringLiteral("repeating"), now() + 7'200'000, QStringLiteral("daily"));
    {
        StandaloneReminder r = repeating;
        r.exceptions.append(OccurrenceException{r.startMs, QStringLiteral("skipped"), now(), std::nullopt, std::nullopt});
        runSync(ReminderStore::instance().update(r));
        repeating = r;
    }
    const StandaloneReminder completed = make(QStringLiteral("completed"), now() + 10'800'000);

    CalReminderItem callItem;
    callItem.noteId = call->id();
    callItem.title = QStringLiteral("Call");
    callItem.timeMs = callAt;
    AgendaEditSession session({EditableReminderRow::fromAgendaItem(itemOf(retitled), {}),
                               EditableReminderRow::fromAgendaItem(itemOf(repeating), {QStringLiteral("daily"), {}, {}}),
                               EditableReminderRow::fromAgendaItem(itemOf(completed), {}),
                               EditableReminderRow::fromAgendaItem(callItem, {})});
    const qint64 moved = now() + 5 * 86'400'000LL;
    EditableReminderRow* r0 = session.row(QStringLiteral("retitled"));
    r0->title = QStringLiteral("  Pay rent ");
    r0->timeMs = moved;
    r0->isModified = true;
    EditableReminderRow* r1 = session.row(QStringLiteral("repeating"));
    r1->recurringPattern = QStringLiteral("weekly");
    r1->isModified = true;
    session.toggleComplete(QStringLiteral("completed"));
    session.deleteRow(agenda::itemKey(callItem));
    EditableReminderRow& typed = session.addNewRow(timers->clock()->nowLocal());
    typed.title = QStringLiteral("  Buy milk  ");
    const QString typedKey = typed.key;
    EXPECT_EQ(session.dirtyCount(), 5);

    // First with the new row's file blocked: one failure, the rest written.
    blockFileOf(typedKey);
    const AgendaActions::Counts counts = runSync(actions->saveEdits(session));
    EXPECT_EQ(counts.done, 4);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(snack.text(), QStringLiteral("Saved 4, 1 failed"));
    EXPECT_EQ(ReminderStore::instance().get(QStringLiteral("retitled"))->title, QStringLiteral("  Pay rent ")) << "as typed";
    EXPECT_EQ(ReminderStore::instance().get(QStringLiteral("retitled"))->startMs, moved);
    EXPECT_EQ(ReminderStore::instance().get(QStringLiteral("repeating"))->recurringPattern, QStringLiteral("weekly"));
    EXPECT_TRUE(ReminderStore::instance().get(QStringLiteral("repeating"))->exceptions.isEmpty()) << "a new rule drops them";
    EXPECT_EQ(statusOf(QStringLiteral("completed")), ReminderStatus::completed);
    EXPECT_FALSE(vault.repo->recordCopy(call->id())->remindAtMs) << "the deleted note reminder is cleared";
    EXPECT_FALSE(ReminderStore::instance().get(typedKey));
    EXPECT_EQ(system.reasons.last(), QStringLiteral("agenda_quick_editor_save"));
    EXPECT_GE(scans, 1) << "a note's record was written";

    // Then the new row alone, with its file free: trimmed and stored.
    QDir(QDir(ReminderStore::instance().folder()).filePath(typedKey + QStringLiteral(".json"))).removeRecursively();
    AgendaEditSession again;
    EditableReminderRow& row = again.addNewRow(timers->clock()->nowLocal());
    row.title = QStringLiteral("  Buy milk  ");
    again.addNewRow(timers->clock()->nowLocal());  // left blank: counted, never written
    EXPECT_EQ(again.dirtyCount(), 2);
    const AgendaActions::Counts second = runSync(actions->saveEdits(again));
    EXPECT_EQ(second.done, 1);
    EXPECT_EQ(snack.text(), QStringLiteral("Saved 1 changes"));
    const StandaloneReminder stored = *ReminderStore::instance().get(again.rows()[0].key);
    EXPECT_EQ(stored.title, QStringLiteral("Buy milk"));
    EXPECT_EQ(stored.status, ReminderStatus::active);
    EXPECT_EQ(stored.alertsBefore, QList<int>{0});
    setInterfaceChinese(true);
    EXPECT_EQ(AgendaActions::savedMessage({4, 1}), QStringLiteral("已保存 4 项，1 项失败"));
    EXPECT_EQ(AgendaActions::savedMessage({2, 0}), QStringLiteral("已保存 2 项变更"));
    setInterfaceChinese(false);
}

}  // namespace agenda_actions_test
