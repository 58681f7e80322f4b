// The note's properties changed from the pane: metadata, the vault index,
// the reminder timers and the owner's callbacks.
#include "editor_pane_fixture.h"
#include "widgets/editor_pane/editor_pane_properties.h"

#include "services/notifications/notification_service.h"
#include "services/notifications/system_notification_scheduler.h"
#include "services/notifications/reminder_scheduler.h"
#include "support/event_wait.h"
#include "utils/bilingual.h"

namespace editor_pane_properties_test {

using namespace editor_pane_test;

class CountingScheduler : public SystemNotificationScheduler {
public:
    QStringList reasons;
    QCoro::Task<void> rebuildSchedule(QString reason) override {
        reasons << reason;
        co_return;
    }
};

class EditorPanePropertiesTest : public EditorPaneTest {
protected:
    void SetUp() override {
        EditorPaneTest::SetUp();
        reminders = std::make_unique<ReminderScheduler>(timers, clock);
        ReminderScheduler::setInstanceForTests(reminders.get());
        SystemNotificationScheduler::setInstanceForTests(&system);
    }
    void TearDown() override {
        SystemNotificationScheduler::setInstanceForTests(nullptr);
        reminders.reset();
        EditorPaneTest::TearDown();
    }

    IndexRecord record(const QString& id) { return *repo->recordCopy(id); }

    static QDateTime local(int y, int mo, int d, int h, int mi, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    }

    std::unique_ptr<ReminderScheduler> reminders;
    CountingScheduler system;
};

NoteReminderResult reminderAt(const QDateTime& t) {
    NoteReminderResult r;
    r.time = t;
    return r;
}

TEST_F(EditorPanePropertiesTest, TheReminderRowsTimeIsAlsoTheDueDateAndClearedRemovesBothWithTheRule) {
    auto note = newNote(QStringLiteral("Due"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    clock->setMs(local(2030, 1, 2, 8, 0).toMSecsSinceEpoch());
    const QDateTime ten = local(2030, 1, 2, 10, 0);
    const qint64 tenMs = ten.toMSecsSinceEpoch();
    runSync(repo->batchUpdateMeta({qMakePair(note->id(), EncryptedRepo::Updater([](IndexRecord& r) {
                                       r.remindFiredMs = 1;
                                       r.reminderMinutesBefore = 30;
                                   }))}));

    // A weekly reminder at 10:00: reminded and due then, the fired mark gone.
    NoteReminderResult weekly = reminderAt(ten);
    weekly.recurringPattern = QStringLiteral("weekly");
    weekly.recurringEndMs = local(2030, 3, 1, 0, 0).toMSecsSinceEpoch();
    runSync(pane.part<EditorPaneProperties>()->handleReminderChangedFromProperties(weekly));
    EXPECT_EQ(note->meta().remindAtMs, tenMs);
    EXPECT_EQ(note->meta().dueDateMs, tenMs);
    IndexRecord r = record(note->id());
    EXPECT_EQ(r.remindAtMs, tenMs);
    EXPECT_EQ(r.dueDateMs, tenMs);
    EXPECT_FALSE(r.remindFiredMs);
    EXPECT_EQ(r.recurringPattern, std::optional<QString>(QStringLiteral("weekly")));
    EXPECT_EQ(r.recurringEndMs, weekly.recurringEndMs);
    EXPECT_EQ(reminders->armedAtMs(note->id()), tenMs);
    EXPECT_EQ(system.reasons, QStringList{QStringLiteral("properties_reminder")});
    EXPECT_EQ(contentChanges, 1);

    // Cleared: every reminder field of the record and the note's timer go.
    NoteReminderResult cleared;
    cleared.cleared = true;
    runSync(pane.part<EditorPaneProperties>()->handleReminderChangedFromProperties(cleared));
    r = record(note->id());
    EXPECT_FALSE(r.remindAtMs);
    EXPECT_FALSE(r.dueDateMs);
    EXPECT_FALSE(r.reminderMinutesBefore);
    EXPECT_FALSE(r.recurringPattern);
    EXPECT_FALSE(r.recurringEndMs);
    EXPECT_FALSE(note->meta().remindAtMs);
    EXPECT_FALSE(note->meta().dueDateMs);
    EXPECT_FALSE(reminders->isArmed(note->id()));
    EXPECT_EQ(system.reasons.size(), 2);
    EXPECT_EQ(contentChanges, 2);

    // No time and not cleared answers nothing.
    runSync(pane.part<EditorPaneProperties>()->handleReminderChangedFromProperties(NoteReminderResult{}));
    EXPECT_EQ(contentChanges, 2);
}

TEST_F(EditorPanePropertiesTest, AReminderThatFiresReachesTheInAppHandler) {
    auto note = newNote(QStringLiteral("Ring"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    QList<InAppReminderArrival> arrivals;
    NotificationService::instance().setHandlers({}, [&](const InAppReminderArrival& a) { arrivals << a; });
    const QDateTime due = clock->nowLocal().addSecs(3600);
    runSync(pane.part<EditorPaneProperties>()->handleReminderChangedFromProperties(reminderAt(due.addSecs(-600))));
    advance(std::chrono::minutes(49));
    EXPECT_TRUE(arrivals.isEmpty());
    advance(std::chrono::minutes(2));
    // The firing marks the index first, then shows it.
    QElapsedTimer waited;
    waited.start();
    while (reminders->firingsUnderWay() > 0 && waited.elapsed() < 10000) processEventsOrSleep(5);
    NotificationService::instance().clearHandlers();
    ASSERT_EQ(arrivals.size(), 1);
    EXPECT_EQ(arrivals[0].noteId, note->id());
    EXPECT_EQ(arrivals[0].title, QStringLiteral("Ring"));
    EXPECT_EQ(arrivals[0].reminderType, QStringLiteral("note"));
    EXPECT_FALSE(reminders->isArmed(note->id()));
}

TEST_F(EditorPanePropertiesTest, ALegacyNoteChangesOnlyItsMetadata) {
    auto note = std::make_shared<NoteEntry>(path(QStringLiteral("notes/old.md")), NoteMeta(QStringLiteral("Old")),
                                            QStringLiteral("text"));
    EditorPaneState& pane = mount(note);
    runSync(pane.part<EditorPaneProperties>()->handleReminderChangedFromProperties(reminderAt(clock->nowLocal().addDays(1))));
    runSync(pane.part<EditorPaneProperties>()->handleTaskStatusChanged(QStringLiteral("done")));
    EXPECT_TRUE(note->meta().remindAtMs);
    EXPECT_EQ(note->meta().taskStatus, QStringLiteral("done"));
    EXPECT_TRUE(reminders->armedIds().isEmpty());
    EXPECT_TRUE(system.reasons.isEmpty());
    EXPECT_EQ(contentChanges, 2);
}

TEST_F(EditorPanePropertiesTest, TaskStatusAndPriorityReachTheIndexOnceEach) {
    auto note = newNote(QStringLiteral("Task"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    runSync(pane.part<EditorPaneProperties>()->handleTaskStatusChanged(QStringLiteral("doing")));
    runSync(pane.part<EditorPaneProperties>()->handleTaskStatusChanged(QStringLiteral("doing")));
    runSync(pane.part<EditorPaneProperties>()->handleTaskPriorityChanged(QStringLiteral("high")));
    EXPECT_EQ(record(note->id()).taskStatus, QStringLiteral("doing"));
    EXPECT_EQ(record(note->id()).taskPriority, QStringLiteral("high"));
    EXPECT_EQ(note->meta().taskPriority, QStringLiteral("high"));
    EXPECT_EQ(contentChanges, 2);
}

TEST_F(EditorPanePropertiesTest, AFailedIndexUpdateKeepsTheValueAndDoesNotTellTheOwner) {
    auto note = newNote(QStringLiteral("Fail"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    repo->lock();
    EXPECT_ANY_THROW(runSync(pane.part<EditorPaneProperties>()->handleTaskStatusChanged(QStringLiteral("done"))));
    EXPECT_EQ(note->meta().taskStatus, QStringLiteral("done"));
    EXPECT_EQ(contentChanges, 0);
}

TEST_F(EditorPanePropertiesTest, HiddenPinAndKindTellTheirOwnCallbackOrTheGeneralOne) {
    auto note = newNote(QStringLiteral("Flags"), {QStringLiteral("x")});
    QStringList told;
    QStringList snacks;
    EditorPaneArgs a = argsFor(note);
    a.showSnack = [&](const QString& s) { snacks << s; };
    a.onPinnedChanged = [&] { told << QStringLiteral("pin"); };
    panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
    EditorPaneState& pane = *panes.back();
    runSync(pane.load());
    note->clearDirty();

    const int revision = pane.headerRevision();
    pane.part<EditorPaneProperties>()->handleToggleHidden();
    EXPECT_TRUE(note->meta().hidden);
    EXPECT_TRUE(note->isDirty());
    EXPECT_EQ(contentChanges, 1) << "no hidden callback given: the general one";
    pane.part<EditorPaneProperties>()->handleToggleHidden();
    EXPECT_EQ(snacks, (QStringList{bilingual(QStringLiteral("Note hidden"), QStringLiteral("已隐藏此笔记")),
                                   bilingual(QStringLiteral("Note unhidden"), QStringLiteral("已取消隐藏"))}));

    pane.part<EditorPaneProperties>()->handleTogglePin();
    EXPECT_TRUE(note->pinned());
    EXPECT_EQ(told, QStringList{QStringLiteral("pin")});
    EXPECT_EQ(contentChanges, 2);
    EXPECT_EQ(pane.headerRevision(), revision + 3);

    // The kind the note has does nothing; another one is the owner's when it takes kinds.
    pane.part<EditorPaneProperties>()->handleKindChanged(NoteKind::note);
    EXPECT_EQ(contentChanges, 2);
    pane.part<EditorPaneProperties>()->handleKindChanged(NoteKind::journal);
    EXPECT_EQ(note->meta().kind, NoteKind::journal);
    EXPECT_EQ(contentChanges, 3);

    QList<NoteKind> kinds;
    EditorPaneArgs b = argsFor(note);
    b.onKindChanged = [&](NoteKind k) { kinds << k; };
    pane.updateArgs(std::move(b));
    pane.part<EditorPaneProperties>()->handleKindChanged(NoteKind::journal, true);
    pane.part<EditorPaneProperties>()->handleKindChanged(NoteKind::task, true);
    EXPECT_EQ(kinds, QList<NoteKind>{NoteKind::task});
    EXPECT_EQ(note->meta().kind, NoteKind::journal) << "the owner changes the header's kind";
    // The toolbox's kind menu is the pane's own change.
    pane.part<EditorPaneProperties>()->handleKindChanged(NoteKind::project);
    EXPECT_EQ(kinds, QList<NoteKind>{NoteKind::task});
    EXPECT_EQ(note->meta().kind, NoteKind::project);
}

TEST_F(EditorPanePropertiesTest, APickedCreationDateKeepsTheHourAndMinute) {
    auto note = newNote(QStringLiteral("Date"), {QStringLiteral("x")});
    note->meta().createdMs = local(2021, 7, 9, 14, 37, 52).toMSecsSinceEpoch();
    std::optional<QDate> offered;
    std::optional<QDate> answer = QDate(2024, 3, 5);
    EditorPaneArgs a = argsFor(note);
    a.pickCreationDate = [&](QDate initial) -> QCoro::Task<std::optional<QDate>> {
        offered = initial;
        co_return answer;
    };
    panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
    EditorPaneState& pane = *panes.back();

    runSync(pane.part<EditorPaneProperties>()->handlePickDate());
    EXPECT_EQ(offered, QDate(2021, 7, 9));
    EXPECT_EQ(note->meta().createdMs, local(2024, 3, 5, 14, 37).toMSecsSinceEpoch());
    EXPECT_EQ(contentChanges, 1);

    answer.reset();  // dismissed
    runSync(pane.part<EditorPaneProperties>()->handlePickDate());
    EXPECT_EQ(note->meta().createdMs, local(2024, 3, 5, 14, 37).toMSecsSinceEpoch());
    EXPECT_EQ(contentChanges, 1);
}

}  // namespace editor_pane_properties_test
