#pragma once
// The vault's standalone reminders (those not held in a note's index record):
// one file each in the vault's "reminders" folder, sealed with the vault key
// when the vault is encrypted. Ready once bound to a vault and loaded.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

enum class ReminderSource { standalone, linkedNote };
enum class ReminderStatus { active, completed, dismissed };

struct OccurrenceException {
    qint64 occurrenceStartMs = 0;
    QString action;
    qint64 actionAtMs = 0;
    std::optional<qint64> rescheduledToMs;
    std::optional<qint64> snoozedUntilMs;
};

struct StandaloneReminder {
    QString id;
    QString title;
    std::optional<QString> description;
    qint64 startMs = 0;
    std::optional<qint64> endMs;
    bool isAllDay = false;
    QList<int> alertsBefore{0};
    std::optional<QString> recurringPattern;
    std::optional<QString> recurringDays;
    std::optional<qint64> recurringEndMs;
    std::optional<QString> linkedNoteId;
    std::optional<QString> linkedNoteTitleSnapshot;
    ReminderSource source = ReminderSource::standalone;
    ReminderStatus status = ReminderStatus::active;
    std::optional<qint64> completedMs;
    std::optional<qint64> dismissedMs;
    QList<OccurrenceException> exceptions;
    std::optional<QString> color;
    qint64 createdMs = 0;
    qint64 updatedMs = 0;

    Json toJson() const;
    // Throws TypeError when a required key is missing or a value has the wrong type.
    static StandaloneReminder fromJson(const Json& json);

    bool isRecurring() const { return recurringPattern && !recurringPattern->isEmpty(); }
    // A "completed", "dismissed" or "skipped" exception for exactly that start.
    bool isOccurrenceHandled(qint64 occurrenceStartMs) const;
    // The snooze of that start acted on last (the earlier in the list on a tie).
    std::optional<qint64> getOccurrenceSnoozedUntil(qint64 occurrenceStartMs) const;
    // When an occurrence is due: 09:00 local of its day when all-day.
    qint64 dueOf(qint64 occurrenceStartMs) const;

    // The next occurrence still to be delivered after `nowMs`: the first of
    // the series not handled nor snoozed whose due time lies ahead, or a
    // snooze of any unhandled occurrence that does, whichever comes first.
    struct Upcoming {
        qint64 occurrenceStartMs = 0;
        qint64 dueMs = 0;
        bool snoozed = false;
    };
    std::optional<Upcoming> nextUpcoming(qint64 nowMs) const;
};

// Ids name the reminder's file and arrive by sync and the Agent API:
// letters, digits, "_" and "-", 1 to 128 of them.
bool isValidReminderId(const QString& id);

class ReminderStore {
public:
    static ReminderStore& instance();
    // Registers the "reminders" folder so a password change re-seals its files.
    static void registerSealedFolder();

    // Binds "<vaultFolder>/reminders" (made when missing) and loads it.
    QCoro::Task<void> init(QString vaultFolder, bool sealed);
    QCoro::Task<void> loadAll();
    void dispose();

    bool loadedForVault() const { return loaded_ && !folder_.isEmpty(); }
    int count() const { return int(order_.size()); }
    int activeCount() const;
    std::optional<StandaloneReminder> get(const QString& id) const;
    QList<StandaloneReminder> listAll() const;
    // The reminders whose status is active.
    QList<StandaloneReminder> listPending() const;
    QList<StandaloneReminder> listByLinkedNote(const QString& noteId) const;

    // Each writes the reminder's file before it completes; when the write
    // fails the copy in memory is put back as it was and the error goes on.
    // ArgumentError for an id that cannot name a file.
    QCoro::Task<StandaloneReminder> create(StandaloneReminder reminder);
    // StateError "Reminder not found: <id>" when the id is not loaded.
    QCoro::Task<void> update(StandaloneReminder reminder);
    QCoro::Task<void> remove(QString id);

    QString folder() const { return folder_; }

private:
    QString fileFor(const QString& id) const;
    // Puts `id` back as it was before a failed write.
    void restore(const QString& id, const std::optional<StandaloneReminder>& before);
    QCoro::Task<void> saveOne(QString id);
    void isolateCorrupted(const QString& file);

    QString folder_;
    bool sealed_ = false;
    bool loaded_ = false;
    // Each bind and load takes the next; a load overtaken stops.
    quint64 generation_ = 0;
    QStringList order_;
    QHash<QString, StandaloneReminder> byId_;
};
