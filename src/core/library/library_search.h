#pragma once
// Keyword and semantic search over the listed notes, the weighted score, the
// filters and sort orders that every list view applies, and the list
// builder that chains them.
#include "core/derived/search_index_builder.h"
#include "core/library/library_entries.h"
#include "models/note_kind.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <functional>
#include <optional>

namespace library {

struct SearchWeights {
    double title = 5;
    double tag = 3;
    double body = 1;
    double pin = 0.5;
};

struct SemanticHit {
    QString noteId;
    double score = 0;
    bool operator==(const SemanticHit&) const = default;
};

// Body-index hits of one query, by note id (a later hit replaces an earlier one).
using SearchHits = QHash<QString, SearchResult>;
SearchHits hitsById(const QList<SearchResult>& results);

// Inclusive range of epoch milliseconds.
struct DateRange {
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool contains(qint64 ms) const { return ms >= startMs && ms <= endMs; }
    bool operator==(const DateRange&) const = default;
};

// Local-time ranges of the time-range filter.
DateRange dayRange(const QDate& day);
DateRange daysRange(const QDate& first, const QDate& last);
DateRange monthRange(const QDate& anyDayOfMonth);

enum class FocusFilter { none, today, recent7, pinned };
enum class NoteSortBy { updated, created, title, remindAt, fileSize };

struct LibraryFilters {
    bool pinnedOnly = false;
    bool showHidden = false;
    std::optional<bool> lockedFilter;  // true: only notes with their own password
    std::optional<NoteKind> kindFilter;
    std::optional<QString> taskStatusFilter;
    std::optional<QString> taskPriorityFilter;
    std::optional<DateRange> dateRange;
    QSet<QString> selectedTags;
    FocusFilter focusFilter = FocusFilter::none;

    // 0..6: tags, kind, date range, the three advanced toggles together,
    // priority, status.
    int activeDimensionCount() const;
    // Everything but the focus filter.
    void clearAll();
};

// The title, a space and the tags joined with ",", lower-cased, contain q; or
// the body index has the note; or the loaded body contains q.
bool noteMatchesKeyword(const NoteEntry& note, const QString& q, const SearchHits& hits);
double searchScore(const NoteEntry& note, const QString& q, const SearchHits& hits, const SearchWeights& w);

// The notes of `notes` the query and the pinned-only, time-range and locked
// filters let through, in list order.
EntryList filterKeyword(const EntryList& notes, const QString& q, const SearchHits& hits,
                        const LibraryFilters& filters);
// Keyword hits in list order, then semantic hits in score order, each note
// once. The time-range and locked filters apply here too (pinned-only is the
// list builder's). `keywordHitIds` receives the keyword hits' ids.
EntryList filterSemanticMerged(const EntryList& notes, const QString& q, const SearchHits& hits,
                               const QList<SemanticHit>& semantic, const LibraryFilters& filters,
                               QSet<QString>* keywordHitIds);

// Numbers semantic requests so that the answer of an older query, arriving
// after a newer one's, is dropped instead of replacing it.
class RequestSequence {
public:
    quint64 begin() { return ++last_; }
    bool isLatest(quint64 ticket) const { return ticket == last_; }
    // Clearing the search outdates every request still running.
    void cancelAll() { ++last_; }

private:
    quint64 last_ = 0;
};

// "broad" 0.4, "precise" 0.7, anything else 0.55.
double semanticThreshold(const QString& precision);
// Adds the title bonus (title holds the text) or the body bonus (loaded body
// holds it), clamps to [0, 1] and sorts highest first.
QList<SemanticHit> applySemanticBonus(QList<SemanticHit> hits, const QString& searchText, const EntryList& notes,
                                      double titleBonus, double bodyBonus);

// Keeps the stored task notes with the status ("pending" when unset) and the
// priority asked for.
EntryList applyTaskFilters(const EntryList& notes, const LibraryFilters& f);
using EffectiveKind = std::function<NoteKind(const NoteEntry&)>;
EntryList applyRoleFilter(const EntryList& notes, const LibraryFilters& f, const EffectiveKind& kindOf = {});
EntryList applyFocusFilter(const EntryList& notes, FocusFilter focus, const QDateTime& nowLocal);
// Today's bounds around a local time, worked out once for a pass over many notes.
struct FocusClock {
    explicit FocusClock(const QDateTime& nowLocal);
    qint64 todayStart = 0;
    qint64 tomorrowStart = 0;
    qint64 nowMs = 0;
    // The today and last-seven-days rules on a note's update time, inline for
    // a pass that counts a whole vault.
    bool today(qint64 updatedMs) const { return updatedMs >= todayStart && updatedMs < tomorrowStart; }
    bool recent7(qint64 updatedMs) const {
        const qint64 days = (nowMs - updatedMs) / (24LL * 3600 * 1000);
        return days >= 0 && days <= 6 && !today(updatedMs);
    }
};
// Whether the focus filter keeps the note: the rule applyFocusFilter applies.
bool inFocus(const NoteEntry& note, FocusFilter focus, const FocusClock& clock);

// "<x>.md.enc" measured as "<x>.json.enc"; 0 when it cannot be read.
qint64 notePrimaryJsonSize(const NoteEntry& note);
// Negative when a comes first, 0 when equal, positive otherwise.
int compareBySort(const NoteEntry& a, const NoteEntry& b, NoteSortBy by);
// Higher score first (when a score is given), then pinned first, then
// compareBySort; equal notes keep their order. Each note's key is read once,
// not once per comparison (a title lower-cased, a file measured).
using NoteScore = std::function<double(const NoteEntry&)>;
EntryList sortedBy(EntryList notes, NoteSortBy by, const NoteScore& score = {});

// The titles list: hidden, focus, role, task, tag and pinned-only filters
// over the searched list, then score (with a query), pinned first, sort order.
struct ListInputs {
    QString query;  // normalised
    SearchHits hits;
    SearchWeights weights;
    LibraryFilters filters;
    NoteSortBy sortBy = NoteSortBy::updated;
    QDateTime nowLocal;
    EffectiveKind kindOf;
};
EntryList narrow(const EntryList& searched, const ListInputs& in);
EntryList buildTitlesList(const EntryList& searched, const ListInputs& in);

}  // namespace library
