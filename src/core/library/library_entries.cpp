#include "core/library/library_entries.h"

#include "core/library/pin_order.h"
#include "services/enc_store/index_record.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <algorithm>

namespace library {

QString noteIdFromPath(const QString& path) {
    // Called for every listed note: one walk back to the last separator of
    // either kind, and one copy.
    qsizetype start = path.size();
    while (start > 0 && path[start - 1] != u'/' && path[start - 1] != u'\\') --start;
    const QStringView name = QStringView(path).mid(start);
    if (name.endsWith(u".md.enc")) return name.chopped(7).toString();
    if (name.endsWith(u".md")) return name.chopped(3).toString();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot >= 0 ? name.left(dot) : name).toString();
}

QString entryPathFor(const QString& vaultRoot, const QString& noteId) {
    return QDir(vaultRoot).filePath(QStringLiteral("notes/") + noteId + QStringLiteral(".md.enc"));
}

const QStringList& dateFilterLabels() {
    static const QStringList labels{
        QStringLiteral("全部日期"),   QStringLiteral("某日"),       QStringLiteral("选择区间"),
        QStringLiteral("今天"),       QStringLiteral("本月"),       QStringLiteral("All Dates"),
        QStringLiteral("Select Day"), QStringLiteral("Select Range"), QStringLiteral("Today"),
        QStringLiteral("This Month")};
    return labels;
}

bool isNonTagLabel(const QString& tag) {
    const QString t = tag.trimmed();
    return t.isEmpty() || dateFilterLabels().contains(t);
}

QStringList displayTags(const QStringList& tags) {
    QStringList out;
    for (const QString& t : tags) {
        if (!isNonTagLabel(t)) out.push_back(t);
    }
    return out;
}

EntryPtr entryFromRecord(const IndexRecord& record, const QString& vaultRoot) {
    EntryPtr e = NoteEntry::fromIndexRecord(record, vaultRoot);
    e->meta().taskStatus = record.taskStatus;
    e->meta().taskPriority = record.taskPriority;
    return e;
}

EntryList entriesFromRecords(const QList<IndexRecord>& records, const QString& vaultRoot) {
    EntryList out;
    out.reserve(records.size());
    for (const IndexRecord& r : records) out.push_back(entryFromRecord(r, vaultRoot));
    return out;
}

void sortLibrary(EntryList& notes, const PinOrder& pins) {
    struct Keyed {
        EntryPtr entry;
        bool pinned;
        int position;
        qint64 updated;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(notes.size()));
    // Moved, not copied, both ways: each copy of a shared pointer is an atomic count.
    for (EntryPtr& e : notes) {
        const bool pinned = e->pinned();
        const int position = pinned ? pins.positionOf(e->file()).value_or(kNoPinPosition) : 0;
        const qint64 updated = e->meta().updatedMs.value_or(0);
        keyed.push_back({std::move(e), pinned, position, updated});
    }
    const auto before = [](const Keyed& a, const Keyed& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.pinned) return a.position < b.position;
        return a.updated > b.updated;
    };
    // The index keeps new notes first, so a launch's list is often in
    // order already.
    if (!std::is_sorted(keyed.begin(), keyed.end(), before)) std::stable_sort(keyed.begin(), keyed.end(), before);
    for (qsizetype i = 0; i < notes.size(); ++i) notes[i] = std::move(keyed[static_cast<size_t>(i)].entry);
}

void keepUnpersisted(EntryList& notes, const EntryList& unpersisted, const QString& vaultRoot) {
    // The usual case: a set of every listed file would cost a large vault's launch.
    if (unpersisted.isEmpty()) return;
    const QString notesDir = QDir::cleanPath(QDir(vaultRoot).filePath(QStringLiteral("notes")));
    QSet<QString> listed;
    for (const EntryPtr& e : notes) listed.insert(e->file());
    EntryList head;
    for (const EntryPtr& e : unpersisted) {
        // A note made for another vault never joins this one's list.
        if (e && !listed.contains(e->file()) && QDir::cleanPath(QFileInfo(e->file()).absolutePath()) == notesDir) {
            head.push_back(e);
        }
    }
    std::stable_sort(head.begin(), head.end(), [](const EntryPtr& a, const EntryPtr& b) {
        return a->meta().createdMs.value_or(0) > b->meta().createdMs.value_or(0);
    });
    notes = head + notes;
}

}  // namespace library
