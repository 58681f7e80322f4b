#pragma once
// A note's entry in the vault index ("index.json.enc"): what lists, sorts,
// filters and schedules need without opening the note, and the wraps of the
// note's data key.
#include "utils/boxed_optional.h"
#include "utils/compact_optional.h"
#include "utils/json.h"
#include "utils/shared_json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <vector>

struct IndexRecord {
    QString id;
    QString kind = QStringLiteral("note");
    QString title;
    QStringList aliases;
    QStringList tags;
    bool pinned = false;
    bool hidden = false;
    bool hasNp = false;
    bool trashed = false;
    bool isDeck = false;
    // The index holds a record for every note; texts few notes set are boxed.
    BoxedOptional<QString> npHint;
    qint64 created = 0;
    qint64 updated = 0;
    CompactOptional<qint64> dueDateMs;
    CompactOptional<qint64> reminderMinutesBefore;
    CompactOptional<qint64> remindAtMs;
    CompactOptional<qint64> remindFiredMs;
    BoxedOptional<QString> recurringPattern;
    CompactOptional<qint64> recurringEndMs;
    BoxedOptional<QString> recurringDays;
    BoxedOptional<QString> taskStatus;
    BoxedOptional<QString> taskPriority;
    CompactOptional<qint64> titleUpdatedMs;
    // Wrap name ("mk", "np", or any other kept as is) -> JSON object; shared
    // by the record's copies until one changes it.
    SharedJson wraps;

    // The required fields; the rest take their defaults.
    static IndexRecord make(QString id, QString kind, QString title, QStringList tags, bool pinned, bool hidden,
                            bool hasNp, qint64 created, qint64 updated, Json wraps);

    bool hasWrap(const char* name) const { return wraps.is_object() && wraps.contains(name); }
    // Whether the note has a note password: its "np" wrap, or the flag a
    // record may carry without the wrap (one that came from elsewhere).
    bool isProtected() const { return hasWrap("np") || hasNp; }

    // Keys in the fixed order; optional keys only when set.
    Json toJson() const;
    // TypeError on a missing id, title, created or updated, or a member of
    // the wrong type.
    static IndexRecord fromJson(const Json& j);

    bool operator==(const IndexRecord&) const = default;
};

// Records as parsed from an index file (the general reader's form).
using IndexRecordList = std::vector<std::shared_ptr<IndexRecord>>;

// A record with its compact JSON as a save writes it (empty: to be encoded).
struct StoredRecord {
    IndexRecord record;
    QByteArray encoded;     // empty: to be encoded at the next save
    quint64 changedAt = 0;  // the index store's change counter at its last change
};
