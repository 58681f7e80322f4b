#include "core/library/overdue_counts.h"

#include "models/note_model.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

namespace tessik::detail_overdue_counts_test {

constexpr qint64 kHour = 3600LL * 1000;
constexpr qint64 kDay = 24 * kHour;

library::EntryPtr noteWith(std::function<void(NoteMeta&)> set) {
    NoteMeta meta(QStringLiteral("n"));
    set(meta);
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n.md.enc"), meta, QString());
}

}  // namespace tessik::detail_overdue_counts_test

TEST(OverdueCounts, WholeDaysKindsAndStandaloneReminders) {
    using namespace tessik::detail_overdue_counts_test;
    ManualClock clock;
    const qint64 now = clock.nowMs();
    struct Case {
        const char* name;
        std::function<void(NoteMeta&)> set;
        int reminders;
        int tasks;
    };
    const QList<Case> cases{
        {"fired reminder 7 d 23 h ago still counts",
         [&](NoteMeta& m) {
             m.remindAtMs = now - 7 * kDay - 23 * kHour;
             m.remindFiredMs = now;
         },
         1, 0},
        {"fired reminder 8 days ago does not", [&](NoteMeta& m) {
             m.remindAtMs = now - 8 * kDay;
             m.remindFiredMs = now;
         },
         0, 0},
        {"a reminder not fired yet is not overdue", [&](NoteMeta& m) { m.remindAtMs = now - kHour; }, 0, 0},
        {"a fired reminder ahead of now counts", [&](NoteMeta& m) {
             m.remindAtMs = now + kDay;
             m.remindFiredMs = now;
         },
         1, 0},
        {"task due 3 days ago", [&](NoteMeta& m) {
             m.kind = NoteKind::task;
             m.dueDateMs = now - 3 * kDay;
         },
         0, 1},
        {"completed task due 3 days ago", [&](NoteMeta& m) {
             m.kind = NoteKind::task;
             m.taskStatus = QStringLiteral("completed");
             m.dueDateMs = now - 3 * kDay;
         },
         0, 0},
        {"meeting due 3 days ago counts as well", [&](NoteMeta& m) {
             m.kind = NoteKind::meeting;
             m.dueDateMs = now - 3 * kDay;
         },
         0, 1},
        {"due later today is not overdue", [&](NoteMeta& m) { m.dueDateMs = now + kHour; }, 0, 0},
        {"due 7 d 23 h ago counts, 8 d does not", [&](NoteMeta& m) { m.dueDateMs = now - 7 * kDay - 23 * kHour; }, 0, 1},
    };
    for (const Case& c : cases) {
        const library::OverdueCounts got = library::overdueCounts({noteWith(c.set)}, {}, now);
        EXPECT_EQ(got.noteReminders, c.reminders) << c.name;
        EXPECT_EQ(got.tasks, c.tasks) << c.name;
    }
    // Standalone reminders count once their start has passed, however long ago.
    const library::OverdueCounts standalone =
        library::overdueCounts({}, {now - 30 * kDay, now - 1, now, now + kHour}, now);
    EXPECT_EQ(standalone.standaloneReminders, 2);
    const library::OverdueCounts mixed = library::overdueCounts(
        {noteWith(cases[0].set), noteWith(cases[4].set), noteWith(cases[6].set)}, {now - kDay}, now);
    EXPECT_EQ(mixed.total(), 4);
}
