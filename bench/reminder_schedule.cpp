// One rebuild of the notification schedule over 10,000 notes and 500
// standalone reminders (a fifth of them repeating since months ago, some with
// handled or snoozed occurrences, all-day ones and alert offsets): the
// upcoming items, the earliest 48 kept, their ids and texts. The floor is one
// pass reading the same reminder fields. "ratio" is ours over the floor, both
// measured in the same run.
#include "bench_main.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/reminder_store.h"
#include "services/notifications/system_notification_scheduler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kNotes = 10000;
constexpr int kStandalone = 500;
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kDay = 24 * 60 * kMinute;

struct Fixture {
    qint64 now = QDateTime(QDate(2030, 6, 12), QTime(9, 17), Qt::LocalTime).toMSecsSinceEpoch();
    std::vector<IndexRecord> records;
    QList<StandaloneReminder> standalone;

    Fixture() {
        records.reserve(kNotes);
        for (int i = 0; i < kNotes; ++i) {
            IndexRecord r = IndexRecord::make(QStringLiteral("note-%1").arg(i), QStringLiteral("note"),
                                              QStringLiteral("Note %1").arg(i), {}, false, false, false, 1, 1, Json::object());
            if (i % 10 == 0) r.remindAtMs = now + (i % 97) * 37 * kMinute;
            if (i % 30 == 0) r.remindFiredMs = now - kDay;
            if (i % 50 == 0) r.recurringPattern = QStringLiteral("weekly");
            if (i % 20 == 0) {
                r.kind = QStringLiteral("task");
                r.dueDateMs = now + (i % 61) * 3 * 60 * kMinute;
                r.reminderMinutesBefore = (i % 3) * 15;
            }
            if (i % 140 == 0) r.taskStatus = QStringLiteral("completed");
            records.push_back(std::move(r));
        }
        for (int i = 0; i < kStandalone; ++i) {
            StandaloneReminder r;
            r.id = QStringLiteral("rem-%1").arg(i);
            r.title = QStringLiteral("Reminder %1").arg(i);
            r.startMs = now + (i % 200 - 20) * 53 * kMinute;
            r.createdMs = r.updatedMs = now - 100 * kDay;
            if (i % 5 == 0) {
                static const char* rules[] = {"daily", "weekdays", "weekly", "monthly", "custom"};
                r.recurringPattern = QString::fromLatin1(rules[(i / 5) % 5]);
                r.recurringDays = QStringLiteral("1,3,5");
                r.startMs = now - (90 + i % 40) * kDay;
                for (int k = 1; k <= 3; ++k) {
                    r.exceptions << OccurrenceException{r.startMs + k * kDay, QString::fromLatin1(k == 2 ? "snoozed" : "skipped"),
                                                        now - kDay, std::nullopt, now + k * 60 * kMinute};
                }
            }
            if (i % 7 == 0) r.isAllDay = true;
            if (i % 4 == 0) r.alertsBefore = {0, 15, 60};
            if (i % 11 == 0) r.status = ReminderStatus::dismissed;
            standalone << r;
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ScheduleRebuild10kNotes500Standalone(benchmark::State& state) {
    Fixture& f = fixture();
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        UpcomingItems upcoming(f.now);
        for (const IndexRecord& r : f.records) upcoming.addRecord(r);
        for (const StandaloneReminder& r : f.standalone) upcoming.addStandalone(r);
        const QList<ScheduledItem> items = upcoming.take();
        qsizetype texts = 0;
        for (const ScheduledItem& item : items) {
            const NotificationContent c = NotificationService::buildNotificationContent(
                item.title, QStringLiteral("normal"), item.type, QDateTime::fromMSecsSinceEpoch(f.now));
            texts += c.title.size() + c.body.size() + SystemNotificationScheduler::itemPayload(item).size();
        }
        benchmark::DoNotOptimize(texts);
        const auto t1 = Clock::now();
        qint64 sum = 0;
        for (const IndexRecord& r : f.records) {
            sum += r.remindAtMs.value_or(0) + r.remindFiredMs.value_or(0) + r.dueDateMs.value_or(0) +
                   r.reminderMinutesBefore.value_or(0) + (r.recurringPattern ? 1 : 0) + (r.taskStatus ? 1 : 0);
        }
        for (const StandaloneReminder& r : f.standalone) {
            sum += r.startMs + int(r.status) + r.alertsBefore.size() + r.exceptions.size() + (r.isAllDay ? 1 : 0);
        }
        benchmark::DoNotOptimize(sum);
        const auto t2 = Clock::now();
        if (items.size() != UpcomingItems::kMaxItems) state.SkipWithError("the schedule should be full");
        ours += ms(t1 - t0);
        floor += ms(t2 - t1);
        state.SetIterationTime((t1 - t0).count() / 1e9);
    }
    setFloorCounters(state, ours, floor);
}

}  // namespace

BENCHMARK(BM_ScheduleRebuild10kNotes500Standalone)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
