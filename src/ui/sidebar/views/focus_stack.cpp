#include "ui/sidebar/views/focus_stack.h"

#include "core/blocks/note_header_meta.h"
#include "models/note_model.h"
#include "utils/bilingual.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace focus_stack {

Counts countsOf(const QList<std::shared_ptr<NoteEntry>>& counted, const QDateTime& nowLocal) {
    // The same rules the list applies, so a pill's count is what its tap
    // shows; one pass, no list built, as it runs on every refresh.
    const library::FocusClock clock(nowLocal);
    Counts c{0, 0, 0};
    for (const std::shared_ptr<NoteEntry>& n : counted) {
        const qint64 updated = n->updatedMs();
        c.today += int(clock.today(updated));
        c.recent += int(clock.recent7(updated));
        c.pinned += int(n->pinned());
    }
    return c;
}

int activeFilterCount(const library::LibraryFilters& f) {
    return int(f.kindFilter.has_value()) + int(!f.selectedTags.isEmpty()) + int(f.dateRange.has_value()) +
           int(f.showHidden) + int(f.pinnedOnly) + int(f.lockedFilter.value_or(false));
}

namespace {

constexpr qsizetype kFew = 8;

// The newest `kept` (at most kFew) of the notes offered in list order,
// newest first: a note no newer than the last kept costs one comparison,
// where the heap of a partial sort took in every note of a list that grows
// newer. Moved up past older ones only, so equal times keep their order.
class NewestFew {
public:
    explicit NewestFew(qsizetype kept) : kept_(kept) {}
    void offer(qint64 t, qsizetype row) {
        if (kept_ == 0 || (n_ == kept_ && t <= times_[n_ - 1])) return;
        qsizetype j = n_ < kept_ ? n_++ : n_ - 1;
        for (; j > 0 && times_[j - 1] < t; --j) {
            times_[j] = times_[j - 1];
            rows_[j] = rows_[j - 1];
        }
        times_[j] = t;
        rows_[j] = row;
    }
    QList<std::shared_ptr<NoteEntry>> take(const QList<std::shared_ptr<NoteEntry>>& from) const {
        QList<std::shared_ptr<NoteEntry>> out;
        out.reserve(n_);
        for (qsizetype j = 0; j < n_; ++j) out << from[rows_[j]];
        return out;
    }

private:
    qsizetype kept_;
    qsizetype n_ = 0;
    qint64 times_[kFew];
    qsizetype rows_[kFew];
};

}  // namespace

QList<std::shared_ptr<NoteEntry>> recentNotes(const QList<std::shared_ptr<NoteEntry>>& counted, int limit) {
    // Only the first few are kept: picked without sorting the whole vault.
    // Equal times keep the list's order, as a stable sort would.
    const qsizetype kept = std::clamp<qsizetype>(limit, 0, counted.size());
    if (kept <= kFew) {
        NewestFew newest(kept);
        for (qsizetype i = 0; i < counted.size(); ++i) newest.offer(counted[i]->updatedMs(), i);
        return newest.take(counted);
    }
    std::vector<qsizetype> at(size_t(counted.size()));
    std::iota(at.begin(), at.end(), qsizetype(0));
    std::partial_sort(at.begin(), at.begin() + kept, at.end(), [&counted](qsizetype a, qsizetype b) {
        const qint64 ta = counted[a]->updatedMs(), tb = counted[b]->updatedMs();
        return ta != tb ? ta > tb : a < b;
    });
    QList<std::shared_ptr<NoteEntry>> out;
    out.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i) out << counted[at[size_t(i)]];
    return out;
}

Summary summaryOf(const QList<std::shared_ptr<NoteEntry>>& notes, const QDateTime& nowLocal, bool withHidden,
                  int limit) {
    // Each pass over a large vault's entries reads them all from memory
    // again: the list without hidden notes, its counts and its newest were
    // three of the library's refresh.
    if (limit > kFew) {
        QList<std::shared_ptr<NoteEntry>> counted = notes;
        if (!withHidden) counted.removeIf([](const auto& n) { return n->meta().hidden; });
        return {countsOf(counted, nowLocal), recentNotes(counted, limit)};
    }
    const library::FocusClock clock(nowLocal);
    Summary s;
    NewestFew newest(std::max(limit, 0));
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const NoteEntry& n = *notes[i];
        if (!withHidden && n.meta().hidden) continue;
        const qint64 updated = n.updatedMs();
        s.counts.today += int(clock.today(updated));
        s.counts.recent += int(clock.recent7(updated));
        s.counts.pinned += int(n.pinned());
        newest.offer(updated, i);
    }
    s.recent = newest.take(notes);
    return s;
}

double chipMaxWidth(double available) {
    if (!(available > 0) || std::isinf(available)) return 220.0;
    return std::clamp(available - 8.0, 120.0, 260.0);
}

QString chipTitle(const NoteEntry& note) {
    const QString title = note.title().trimmed();
    if (!title.isEmpty()) return title;
    const QString last = QFileInfo(note.file()).fileName();
    if (!last.isEmpty()) return last;
    return bilingual(QStringLiteral("(Untitled)"), QStringLiteral("(无标题)"));
}

QString filterName(library::FocusFilter filter) {
    switch (filter) {
    case library::FocusFilter::today: return QStringLiteral("today");
    case library::FocusFilter::recent7: return QStringLiteral("recent7");
    case library::FocusFilter::pinned: return QStringLiteral("pinned");
    case library::FocusFilter::none: break;
    }
    return QStringLiteral("none");
}

}  // namespace focus_stack

FocusStackModel::FocusStackModel(QObject* parent) : QObject(parent) {}

void FocusStackModel::setContent(Content content) {
    content_ = std::move(content);
    recentRows_.clear();
    for (const auto& n : content_.recent) {
        recentRows_ << QVariantMap{{QStringLiteral("file"), n->file()},
                                   {QStringLiteral("title"), focus_stack::chipTitle(*n)},
                                   {QStringLiteral("icon"), note_header_meta::kindIconName(n->meta().kind)}};
    }
    Q_EMIT changed();
}

QString FocusStackModel::form() const {
    if (content_.counts.allZero()) return QStringLiteral("empty");
    return content_.collapsed ? QStringLiteral("collapsed") : QStringLiteral("expanded");
}

void FocusStackModel::tapFocus(const QString& filter) {
    using library::FocusFilter;
    FocusFilter chosen = FocusFilter::none;
    if (filter == QLatin1String("today")) chosen = FocusFilter::today;
    else if (filter == QLatin1String("recent7")) chosen = FocusFilter::recent7;
    else if (filter == QLatin1String("pinned")) chosen = FocusFilter::pinned;
    if (chosen == content_.focus) chosen = FocusFilter::none;
    if (handlers_.focus) handlers_.focus(chosen);
}

void FocusStackModel::toggleQuickFilters() { call(handlers_.toggleQuickFilters); }
void FocusStackModel::toggleCollapsed() { call(handlers_.toggleCollapsed); }
void FocusStackModel::clearFilters() { call(handlers_.clearFilters); }
void FocusStackModel::openFilters() { call(handlers_.openFilters); }
void FocusStackModel::quickToday() { call(handlers_.quickToday); }
void FocusStackModel::quickMonth() { call(handlers_.quickMonth); }

void FocusStackModel::open(const QString& file) {
    for (const auto& n : content_.recent) {
        if (n->isFile(file)) {
            if (handlers_.open) handlers_.open(n);
            return;
        }
    }
}
