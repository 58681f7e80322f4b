#include "app/home_page/explorer/explorer_state.h"

#include "app/home_page/home_page_state.h"
#include "models/note_model.h"

#include <QtCore/QFileInfo>

namespace tessik::detail_explorer_state {

int occurrences(const QString& haystack, const QString& needle) {
    if (needle.isEmpty()) return 0;
    return int(haystack.count(needle, Qt::CaseInsensitive));
}

qint64 updatedMs(const NoteEntry& n) { return n.meta().updatedMs.value_or(0); }

}  // namespace tessik::detail_explorer_state

namespace des = tessik::detail_explorer_state;

ExplorerState::ExplorerState(HomePageState& page) : HomePagePart(page, QStringLiteral("explorer")) {}

void ExplorerState::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    Q_EMIT searchTextChanged();
}

void ExplorerState::setPinnedOnly(bool on) {
    if (on == pinnedOnly_) return;
    pinnedOnly_ = on;
    Q_EMIT filtersChanged();
}

void ExplorerState::setShowHidden(bool on) {
    if (on == showHidden_) return;
    showHidden_ = on;
    Q_EMIT filtersChanged();
}

void ExplorerState::setTagFilter(QStringList tags) {
    if (tags == tagFilter_) return;
    tagFilter_ = std::move(tags);
    Q_EMIT filtersChanged();
}

int ExplorerState::activeFilterDimensionCount() const {
    int count = 0;
    if (!tagFilter_.isEmpty()) ++count;
    if (pinnedOnly_ || showHidden_) ++count;
    return count;
}

void ExplorerState::clearAllFilters() {
    const bool any = activeFilterDimensionCount() > 0;
    tagFilter_.clear();
    pinnedOnly_ = false;
    showHidden_ = false;
    if (any) Q_EMIT filtersChanged();
}

void ExplorerState::setSortBy(NoteSortBy sort) {
    if (sort == sortBy_) return;
    sortBy_ = sort;
    Q_EMIT sortChanged();
}

void ExplorerState::setSortByName(const QString& name) {
    if (auto sort = noteSortByFromName(name)) setSortBy(*sort);
}

ExplorerState::NoteList ExplorerState::filtered() const {
    const NoteList& all = page().listedNotes();
    const QString q = query();
    if (q.isEmpty()) return all;
    NoteList out;
    for (const auto& n : all) {
        if (n->title().contains(q, Qt::CaseInsensitive) || n->tags().join(QLatin1Char(',')).contains(q, Qt::CaseInsensitive) ||
            (!n->isMasked() && n->text().contains(q, Qt::CaseInsensitive))) {
            out.append(n);
        }
    }
    return out;
}

double ExplorerState::searchScore(const NoteEntry& note, const QString& query) const {
    const AppSettings& s = page().pageSettings();
    double score = des::occurrences(note.title(), query) * s.searchWeightTitle +
                   des::occurrences(note.tags().join(QLatin1Char(',')), query) * s.searchWeightTag;
    if (!note.isMasked()) score += des::occurrences(note.text(), query) * s.searchWeightBody;
    if (note.pinned()) score += s.searchWeightPin;
    return score;
}

bool ExplorerState::compareBySort(const NoteEntry& a, const NoteEntry& b) const {
    switch (sortBy_) {
    case NoteSortBy::updated:
        return des::updatedMs(a) > des::updatedMs(b);
    case NoteSortBy::created: {
        const qint64 ca = a.meta().createdMs.value_or(des::updatedMs(a));
        const qint64 cb = b.meta().createdMs.value_or(des::updatedMs(b));
        return ca > cb;
    }
    case NoteSortBy::title:
        return a.title().toLower() < b.title().toLower();
    case NoteSortBy::remindAt: {
        const auto ra = a.meta().remindAtMs;
        const auto rb = b.meta().remindAtMs;
        if (ra && rb && *ra != *rb) return *ra < *rb;
        if (bool(ra) != bool(rb)) return bool(ra);
        return des::updatedMs(a) > des::updatedMs(b);
    }
    case NoteSortBy::fileSize:
        return QFileInfo(a.file()).size() > QFileInfo(b.file()).size();
    }
    return false;
}

void ExplorerState::setNewNoteFlow(std::function<void()> flow) {
    const bool was = newNoteAvailable();
    newNoteFlow_ = std::move(flow);
    if (was != newNoteAvailable()) Q_EMIT newNoteAvailableChanged();
}

void ExplorerState::newNoteFlow() {
    if (newNoteFlow_) newNoteFlow_();
}
