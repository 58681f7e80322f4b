#include "core/library/library_search.h"

#include "core/library/library_text.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <limits>
#include <vector>

namespace tessik::detail_library_search {

using library::DateRange;
using library::LibraryFilters;
using library::EntryList;

bool passesPlainFilters(const NoteEntry& n, const LibraryFilters& f, bool withPinnedOnly) {
    if (withPinnedOnly && f.pinnedOnly && !n.pinned()) return false;
    if (f.dateRange) {
        const qint64 at = n.meta().createdMs.value_or(n.meta().updatedMs.value_or(0));
        if (!f.dateRange->contains(at)) return false;
    }
    if (f.lockedFilter.value_or(false) && !n.meta().hasNp) return false;
    return true;
}

QString titleAndTags(const NoteEntry& n) { return n.title() + QLatin1Char(' ') + n.tags().join(QLatin1Char(',')); }

// The notes `keep` accepts, in order. A list that loses none is shared, not
// copied: most lists pass most filters whole.
template <typename Keep>
EntryList keepIf(const EntryList& notes, Keep keep) {
    qsizetype first = 0;
    while (first < notes.size() && keep(*notes[first])) ++first;
    if (first == notes.size()) return notes;
    EntryList out;
    out.reserve(notes.size());
    for (qsizetype i = 0; i < first; ++i) out.push_back(notes[i]);
    for (qsizetype i = first + 1; i < notes.size(); ++i) {
        if (keep(*notes[i])) out.push_back(notes[i]);
    }
    return out;
}

}  // namespace tessik::detail_library_search

namespace library {

namespace dls = tessik::detail_library_search;

SearchHits hitsById(const QList<SearchResult>& results) {
    SearchHits out;
    for (const SearchResult& r : results) out.insert(r.noteId, r);
    return out;
}

DateRange dayRange(const QDate& day) { return daysRange(day, day); }

DateRange daysRange(const QDate& first, const QDate& last) {
    const qint64 start = first.startOfDay().toMSecsSinceEpoch();
    const qint64 end = last.startOfDay().toMSecsSinceEpoch() + 24LL * 3600 * 1000 - 1;
    return {start, end};
}

DateRange monthRange(const QDate& any) {
    const QDate first(any.year(), any.month(), 1);
    const QDate next = first.addMonths(1);
    return {first.startOfDay().toMSecsSinceEpoch(), next.startOfDay().toMSecsSinceEpoch() - 1};
}

int LibraryFilters::activeDimensionCount() const {
    int n = 0;
    if (!selectedTags.isEmpty()) ++n;
    if (kindFilter) ++n;
    if (dateRange) ++n;
    if (pinnedOnly || showHidden || lockedFilter.value_or(false)) ++n;
    if (taskPriorityFilter) ++n;
    if (taskStatusFilter) ++n;
    return n;
}

void LibraryFilters::clearAll() {
    const FocusFilter keep = focusFilter;
    *this = LibraryFilters();
    focusFilter = keep;
}

bool noteMatchesKeyword(const NoteEntry& note, const QString& q, const SearchHits& hits) {
    if (dls::titleAndTags(note).toLower().contains(q)) return true;
    if (hits.contains(noteIdOf(note))) return true;
    return !note.isMasked() && note.text().toLower().contains(q);
}

double searchScore(const NoteEntry& note, const QString& q, const SearchHits& hits, const SearchWeights& w) {
    double score = w.title * countOccurrences(note.title(), q) +
                   w.tag * countOccurrences(note.tags().join(QLatin1Char(',')), q);
    if (auto hit = hits.constFind(noteIdOf(note)); hit != hits.constEnd()) {
        if (hit->contentMatch) score += w.body;
    } else if (!note.isMasked()) {
        score += w.body * countOccurrences(note.text(), q);
    }
    if (note.pinned()) score += w.pin;
    return score;
}

EntryList filterKeyword(const EntryList& notes, const QString& q, const SearchHits& hits,
                        const LibraryFilters& f) {
    return dls::keepIf(notes, [&](const NoteEntry& n) {
        return dls::passesPlainFilters(n, f, true) && (q.isEmpty() || noteMatchesKeyword(n, q, hits));
    });
}

EntryList filterSemanticMerged(const EntryList& notes, const QString& q, const SearchHits& hits,
                               const QList<SemanticHit>& semantic, const LibraryFilters& f,
                               QSet<QString>* keywordHitIds) {
    QHash<QString, EntryPtr> byId;
    for (const EntryPtr& n : notes) byId.insert(noteIdOf(*n), n);
    QSet<QString> keyword;
    QSet<QString> listed;
    EntryList out;
    if (!q.isEmpty()) {
        for (const EntryPtr& n : notes) {
            if (!noteMatchesKeyword(*n, q, hits)) continue;
            const QString id = noteIdOf(*n);
            if (listed.contains(id)) continue;
            listed.insert(id);
            if (!dls::passesPlainFilters(*n, f, false)) continue;
            keyword.insert(id);
            out.push_back(n);
        }
    }
    for (const SemanticHit& hit : semantic) {
        if (listed.contains(hit.noteId)) continue;
        listed.insert(hit.noteId);
        const EntryPtr n = byId.value(hit.noteId);
        if (n && dls::passesPlainFilters(*n, f, false)) out.push_back(n);
    }
    if (keywordHitIds) *keywordHitIds = std::move(keyword);
    return out;
}

double semanticThreshold(const QString& precision) {
    if (precision == QLatin1String("broad")) return 0.4;
    if (precision == QLatin1String("precise")) return 0.7;
    return 0.55;
}

QList<SemanticHit> applySemanticBonus(QList<SemanticHit> hits, const QString& searchText, const EntryList& notes,
                                      double titleBonus, double bodyBonus) {
    const QString tl = searchText.trimmed().toLower();
    QHash<QString, EntryPtr> byId;
    for (const EntryPtr& n : notes) byId.insert(noteIdOf(*n), n);
    for (SemanticHit& h : hits) {
        const EntryPtr n = byId.value(h.noteId);
        if (!n) continue;
        double bonus = 0;
        if (n->title().toLower().contains(tl)) {
            bonus = titleBonus;
        } else if (!n->isMasked() && n->text().toLower().contains(tl)) {
            bonus = bodyBonus;
        }
        h.score = std::clamp(h.score + bonus, 0.0, 1.0);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const SemanticHit& a, const SemanticHit& b) { return a.score > b.score; });
    return hits;
}

EntryList applyTaskFilters(const EntryList& notes, const LibraryFilters& f) {
    if (!f.taskStatusFilter && !f.taskPriorityFilter) return notes;
    EntryList out;
    for (const EntryPtr& n : notes) {
        const NoteMeta& m = n->meta();
        if (f.taskStatusFilter &&
            (m.kind != NoteKind::task || m.taskStatus.value_or(QStringLiteral("pending")) != *f.taskStatusFilter)) {
            continue;
        }
        if (f.taskPriorityFilter && (m.kind != NoteKind::task || m.taskPriority != f.taskPriorityFilter)) continue;
        out.push_back(n);
    }
    return out;
}

EntryList applyRoleFilter(const EntryList& notes, const LibraryFilters& f, const EffectiveKind& kindOf) {
    if (!f.kindFilter) return notes;
    EntryList out;
    for (const EntryPtr& n : notes) {
        const NoteKind k = kindOf ? kindOf(*n) : n->meta().kind;
        if (k == *f.kindFilter) out.push_back(n);
    }
    return out;
}

FocusClock::FocusClock(const QDateTime& nowLocal) {
    // A local time per note would cost a time zone lookup each.
    const QDate today = nowLocal.date();
    todayStart = today.startOfDay().toMSecsSinceEpoch();
    tomorrowStart = today.addDays(1).startOfDay().toMSecsSinceEpoch();
    nowMs = nowLocal.toMSecsSinceEpoch();
}

bool inFocus(const NoteEntry& n, FocusFilter focus, const FocusClock& clock) {
    switch (focus) {
        case FocusFilter::today: return clock.today(n.updatedMs());
        case FocusFilter::recent7: return clock.recent7(n.updatedMs());
        case FocusFilter::pinned: return n.pinned();
        case FocusFilter::none: return true;
    }
    return false;
}

EntryList applyFocusFilter(const EntryList& notes, FocusFilter focus, const QDateTime& now) {
    if (focus == FocusFilter::none) return notes;
    const FocusClock clock(now);
    return dls::keepIf(notes, [&](const NoteEntry& n) { return inFocus(n, focus, clock); });
}

qint64 notePrimaryJsonSize(const NoteEntry& note) {
    QString path = note.file();
    if (path.endsWith(QLatin1String(".md.enc"))) path = path.left(path.size() - 7) + QStringLiteral(".json.enc");
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

int compareBySort(const NoteEntry& a, const NoteEntry& b, NoteSortBy by) {
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const qint64 ua = a.meta().updatedMs.value_or(0);
    const qint64 ub = b.meta().updatedMs.value_or(0);
    switch (by) {
        case NoteSortBy::updated: return cmp(ub, ua);
        case NoteSortBy::created:
            return cmp(b.meta().createdMs.value_or(ub), a.meta().createdMs.value_or(ua));
        case NoteSortBy::title: {
            const QString ta = a.title().toLower();
            const QString tb = b.title().toLower();
            return ta < tb ? -1 : (tb < ta ? 1 : 0);
        }
        case NoteSortBy::remindAt: {
            const auto ra = a.meta().remindAtMs;
            const auto rb = b.meta().remindAtMs;
            if (ra && rb) return cmp(*ra, *rb);
            if (ra) return -1;
            if (rb) return 1;
            return cmp(ub, ua);
        }
        case NoteSortBy::fileSize: return cmp(notePrimaryJsonSize(b), notePrimaryJsonSize(a));
    }
    return 0;
}

namespace {

// Without a score or titles the order is two whole numbers a note, sorted
// with the list position as the last key: the same order as a stable sort,
// in half its time on a large vault.
EntryList sortedByNumbers(EntryList notes, NoteSortBy by) {
    struct Key {
        quint64 order;  // ascending: the newest (or the first reminder) first
        quint32 group;  // pinned first, then (for reminders) notes with one
        quint32 at;
    };
    // Signed times to unsigned ones in the same order; flipped where later
    // comes first.
    const auto ascending = [](qint64 t) { return quint64(t) ^ (quint64(1) << 63); };
    const auto descending = [&](qint64 t) { return ~ascending(t); };
    // The library is kept pinned first, then newest first, so the usual list
    // is in order already: told from the entries, with no keys made.
    if (by == NoteSortBy::updated &&
        std::adjacent_find(notes.cbegin(), notes.cend(), [](const EntryPtr& a, const EntryPtr& b) {
            if (a->pinned() != b->pinned()) return b->pinned();
            return a->meta().updatedMs.value_or(0) < b->meta().updatedMs.value_or(0);
        }) == notes.cend()) {
        return notes;
    }
    std::vector<Key> keys;
    keys.reserve(size_t(notes.size()));
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const NoteEntry& n = *notes.at(i);
        const NoteMeta& m = n.meta();
        const qint64 updated = m.updatedMs.value_or(0);
        Key k{descending(updated), n.pinned() ? 0u : 2u, quint32(i)};
        switch (by) {
            case NoteSortBy::updated: break;
            case NoteSortBy::created: k.order = descending(m.createdMs.value_or(updated)); break;
            case NoteSortBy::fileSize: k.order = descending(notePrimaryJsonSize(n)); break;
            case NoteSortBy::remindAt:
                if (m.remindAtMs) k.order = ascending(*m.remindAtMs);
                else k.group += 1;
                break;
            case NoteSortBy::title: break;
        }
        keys.push_back(k);
    }
    const auto before = [](const Key& a, const Key& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.order != b.order) return a.order < b.order;
        return a.at < b.at;
    };
    // The library is kept newest first, so the usual list is in order
    // already: handed back as it is, without a copy of every entry.
    if (std::is_sorted(keys.begin(), keys.end(), before)) return notes;
    std::sort(keys.begin(), keys.end(), before);
    EntryList out;
    out.reserve(notes.size());
    for (const Key& k : keys) out.push_back(notes.at(k.at));
    return out;
}

}  // namespace

EntryList sortedBy(EntryList notes, NoteSortBy by, const NoteScore& score) {
    if (!score && by != NoteSortBy::title && notes.size() < qsizetype(std::numeric_limits<quint32>::max()))
        return sortedByNumbers(std::move(notes), by);
    // Small keys sort faster than the notes they stand for; titles apart.
    struct Key {
        double score;
        qint64 time;  // the order's time or size; the update for the remind order
        qint64 remind;
        qsizetype at;
        bool pinned;
        bool hasRemind;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(notes.size()));
    std::vector<QString> titles(by == NoteSortBy::title ? size_t(notes.size()) : 0);
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const NoteEntry& n = *notes.at(i);
        const NoteMeta& m = n.meta();
        const qint64 updated = m.updatedMs.value_or(0);
        Key k{score ? score(n) : 0.0, updated, 0, i, n.pinned(), false};
        switch (by) {
            case NoteSortBy::updated: break;
            case NoteSortBy::created: k.time = m.createdMs.value_or(updated); break;
            case NoteSortBy::title: titles[size_t(i)] = n.title().toLower(); break;
            case NoteSortBy::remindAt:
                k.hasRemind = m.remindAtMs.has_value();
                k.remind = m.remindAtMs.value_or(0);
                break;
            case NoteSortBy::fileSize: k.time = notePrimaryJsonSize(n); break;
        }
        keys.push_back(k);
    }
    // The same order as compareBySort, over the keys.
    std::stable_sort(keys.begin(), keys.end(), [by, &titles](const Key& a, const Key& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.pinned != b.pinned) return a.pinned;
        switch (by) {
            case NoteSortBy::title: return titles[size_t(a.at)] < titles[size_t(b.at)];
            case NoteSortBy::remindAt:
                if (a.hasRemind && b.hasRemind) return a.remind < b.remind;
                if (a.hasRemind != b.hasRemind) return a.hasRemind;
                return a.time > b.time;
            case NoteSortBy::updated:
            case NoteSortBy::created:
            case NoteSortBy::fileSize: return a.time > b.time;
        }
        return false;
    });
    EntryList out;
    out.reserve(notes.size());
    for (const Key& k : keys) out.push_back(notes.at(k.at));
    return out;
}

EntryList narrow(const EntryList& searched, const ListInputs& in) {
    EntryList list = in.filters.showHidden
                         ? searched
                         : dls::keepIf(searched, [](const NoteEntry& n) { return !n.meta().hidden; });
    list = applyFocusFilter(list, in.filters.focusFilter, in.nowLocal);
    list = applyRoleFilter(list, in.filters, in.kindOf);
    list = applyTaskFilters(list, in.filters);
    QSet<QString> wanted;
    for (const QString& t : in.filters.selectedTags) wanted.insert(t.toLower());
    if (!in.filters.pinnedOnly && wanted.isEmpty()) return list;
    return dls::keepIf(list, [&](const NoteEntry& n) {
        if (in.filters.pinnedOnly && !n.pinned()) return false;
        if (wanted.isEmpty()) return true;
        const QStringList tags = n.tags();
        return std::any_of(tags.begin(), tags.end(), [&](const QString& t) { return wanted.contains(t.toLower()); });
    });
}

EntryList buildTitlesList(const EntryList& searched, const ListInputs& in) {
    NoteScore score;
    if (!in.query.isEmpty()) score = [&in](const NoteEntry& n) { return searchScore(n, in.query, in.hits, in.weights); };
    return sortedBy(narrow(searched, in), in.sortBy, score);
}

}  // namespace library
