#include "core/library/library_entries.h"

#include "core/library/pin_order.h"
#include "foundation/io/process_pools.h"
#include "services/enc_store/index_record.h"
#include "utils/platform_utils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>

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

QString noteIdOf(const NoteEntry& note) {
    // The name is <id>.md.enc and the id holds no separator.
    return note.fileNamedById() ? note.id() : noteIdFromPath(note.file());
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

namespace {

NoteEntry::RecordFields fieldsFromRecord(const IndexRecord& record, const QString& vaultRoot) {
    NoteEntry::RecordFields fields = NoteEntry::fieldsFromIndexRecord(record, vaultRoot);
    fields.meta.taskStatus = record.taskStatus;
    fields.meta.taskPriority = record.taskPriority;
    return fields;
}

}  // namespace

EntryList entriesFromListed(const std::vector<const IndexRecord*>& records, const QString& vaultRoot) {
    // Both threads take slices in turn. The helper makes a slice's fields
    // (the file's text, copies of the record's), which the calling thread
    // turns into entries as they are ready, in between slices it makes
    // whole; an entry's object is made where it belongs, with no move
    // between threads. A helper that does not start leaves all to the caller.
    constexpr std::size_t kSlice = 128;
    constexpr std::size_t kAlone = 2 * kSlice;
    const std::size_t count = records.size();
    EntryList out(static_cast<qsizetype>(count));
    EntryPtr* entries = out.data();
    if (count < kAlone) {
        for (std::size_t i = 0; i < count; ++i) entries[i] = entryFromRecord(*records[i], vaultRoot);
        return out;
    }
    const std::size_t slices = (count + kSlice - 1) / kSlice;
    enum : int { kOpen = 0, kFilling = 1, kFilled = 2, kMade = 3 };
    std::vector<std::atomic<int>> state(slices);
    // Left unmade until the helper fills a slot: its pages are first
    // touched there, not here.
    using Fields = NoteEntry::RecordFields;
    const std::unique_ptr<void, void (*)(void*)> storage(::operator new(count * sizeof(Fields), std::align_val_t(alignof(Fields))),
                                                         [](void* p) { ::operator delete(p, std::align_val_t(alignof(Fields))); });
    Fields* const fields = static_cast<Fields*>(storage.get());
    std::atomic<std::size_t> next{0};
    const auto sliceEnd = [count](std::size_t slice) { return std::min(count, (slice + 1) * kSlice); };

    const auto fill = [&] {
        for (std::size_t slice; (slice = next.fetch_add(1, std::memory_order_relaxed)) < slices;) {
            state[slice].store(kFilling, std::memory_order_relaxed);
            for (std::size_t i = slice * kSlice, end = sliceEnd(slice); i < end; ++i) {
                new (fields + i) Fields(fieldsFromRecord(*records[i], vaultRoot));
            }
            state[slice].store(kFilled, std::memory_order_release);
        }
    };
    // Both threads allocate at every entry: on one arena they took two to
    // three times as long as the calling thread alone.
    const std::optional<bool> callerOnMain = onMainArena();
    const auto helper = [&] { runOffCallersArena(callerOnMain, fill); };
    std::size_t made = 0;  // slices before it are all made
    const auto adoptFilled = [&](bool wait) {
        for (; made < slices; ++made) {
            int s = state[made].load(std::memory_order_acquire);
            if (s == kOpen && !wait) return;
            while (wait && (s == kFilling || s == kOpen)) {
                std::this_thread::yield();
                s = state[made].load(std::memory_order_acquire);
            }
            if (s == kFilling) return;
            if (s == kMade) continue;
            for (std::size_t i = made * kSlice, end = sliceEnd(made); i < end; ++i) {
                entries[i] = NoteEntry::fromFields(std::move(fields[i]));
                fields[i].~Fields();
            }
            state[made].store(kMade, std::memory_order_relaxed);
        }
    };
    const auto caller = [&] {
        for (std::size_t slice; (slice = next.fetch_add(1, std::memory_order_relaxed)) < slices;) {
            for (std::size_t i = slice * kSlice, end = sliceEnd(slice); i < end; ++i) {
                entries[i] = entryFromRecord(*records[i], vaultRoot);
            }
            state[slice].store(kMade, std::memory_order_relaxed);
            adoptFilled(false);
        }
        // Every slice is taken: what the helper still fills is waited for.
        adoptFilled(true);
    };
    runAlongside(caller, helper);
    return out;
}

EntryList entriesFromRecords(const QList<IndexRecord>& records, const QString& vaultRoot) {
    EntryList out;
    out.reserve(records.size());
    for (const IndexRecord& r : records) out.push_back(entryFromRecord(r, vaultRoot));
    return out;
}

void sortLibrary(EntryList& notes, const PinOrder& pins) {
    const auto positionOf = [&pins](const NoteEntry& e) { return pins.positionOf(e.file()).value_or(kNoPinPosition); };
    // The index keeps new notes first, so a launch's list is often in order
    // already: told from the entries themselves, with no keys made and no
    // entry moved out and back (a tenth of a millisecond of 10,000).
    const auto inOrder = [&positionOf](const EntryPtr& a, const EntryPtr& b) {
        const bool pinned = a->pinned();
        if (pinned != b->pinned()) return pinned;
        if (pinned) return positionOf(*a) <= positionOf(*b);
        return a->meta().updatedMs.value_or(0) >= b->meta().updatedMs.value_or(0);
    };
    if (std::adjacent_find(notes.cbegin(), notes.cend(), [&](const EntryPtr& a, const EntryPtr& b) {
            return !inOrder(a, b);
        }) == notes.cend()) {
        return;
    }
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
        const int position = pinned ? positionOf(*e) : 0;
        const qint64 updated = e->meta().updatedMs.value_or(0);
        keyed.push_back({std::move(e), pinned, position, updated});
    }
    const auto before = [](const Keyed& a, const Keyed& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.pinned) return a.position < b.position;
        return a.updated > b.updated;
    };
    std::stable_sort(keyed.begin(), keyed.end(), before);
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
        if (!e) continue;
        // A note made for another vault never joins this one's list.
        const QString file = e->file();
        if (!listed.contains(file) && QDir::cleanPath(QFileInfo(file).absolutePath()) == notesDir) head.push_back(e);
    }
    std::stable_sort(head.begin(), head.end(), [](const EntryPtr& a, const EntryPtr& b) {
        return a->meta().createdMs.value_or(0) > b->meta().createdMs.value_or(0);
    });
    notes = head + notes;
}

}  // namespace library
