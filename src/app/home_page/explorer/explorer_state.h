#pragma once
// The library explorer's search and filter state: the search text with its
// body-index hits and semantic results, the filters of the filter view, the
// sort order, and the searched list every view starts from. The rules are
// the library's (core/library); this part holds the state and tells the
// views when it changed.
#include "app/home_page/explorer/explorer_peers.h"
#include "app/home_page/explorer/explorer_types.h"
#include "app/home_page/home_page_part.h"
#include "core/library/library_search.h"

#include <QCoro/QCoroTask>
#include <QtQuick/QQuickItem>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QVariantList>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class NoteEntry;


class ExplorerState : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool pinnedOnly READ pinnedOnly WRITE setPinnedOnly NOTIFY filtersChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY filtersChanged)
    Q_PROPERTY(bool lockedOnly READ lockedOnly WRITE setLockedOnly NOTIFY filtersChanged)
    Q_PROPERTY(QString kindFilter READ kindFilterName WRITE setKindFilterName NOTIFY filtersChanged)
    Q_PROPERTY(QString taskStatusFilter READ taskStatusFilter WRITE setTaskStatusFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString taskPriorityFilter READ taskPriorityFilter WRITE setTaskPriorityFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool hasDateRange READ hasDateRange NOTIFY filtersChanged)
    Q_PROPERTY(QString dateRangeText READ dateRangeText NOTIFY filtersChanged)
    Q_PROPERTY(bool statusCardShown READ statusCardShown NOTIFY filtersChanged)
    Q_PROPERTY(int activeFilterDimensionCount READ activeFilterDimensionCount NOTIFY filtersChanged)
    Q_PROPERTY(QString sortBy READ sortByName WRITE setSortByName NOTIFY sortChanged)
    Q_PROPERTY(bool newNoteAvailable READ newNoteAvailable NOTIFY newNoteAvailableChanged)
    Q_PROPERTY(bool semanticAvailable READ semanticAvailable NOTIFY semanticAvailableChanged)
    Q_PROPERTY(bool semanticSearching READ semanticSearching NOTIFY semanticChanged)

public:
    using NoteList = QList<std::shared_ptr<NoteEntry>>;
    // The embedding service's answer for a text; tests give doubles.
    using SemanticSearch = std::function<QCoro::Task<QList<library::SemanticHit>>(QString text, int maxResults,
                                                                                   double threshold)>;

    ExplorerState(HomePageContext& context, std::unique_ptr<ExplorerPeers> peers);
    ~ExplorerState() override;
    // New search weights re-rank a search that is showing.
    void settingsChanged(const AppSettings& previous) override;

    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    // Trimmed and lower-cased.
    QString query() const;
    bool hasQuery() const { return !query().isEmpty(); }

    // ---- Filters ---------------------------------------------------------------
    const library::LibraryFilters& filters() const { return filters_; }
    void setFilters(library::LibraryFilters filters);
    bool pinnedOnly() const { return filters_.pinnedOnly; }
    void setPinnedOnly(bool on);
    bool showHidden() const { return filters_.showHidden; }
    void setShowHidden(bool on);
    bool lockedOnly() const { return filters_.lockedFilter.value_or(false); }
    void setLockedOnly(bool on);
    QString kindFilterName() const;
    // A kind name, or "" for all kinds.
    void setKindFilterName(const QString& kind);
    QString taskStatusFilter() const { return filters_.taskStatusFilter.value_or(QString()); }
    void setTaskStatusFilter(const QString& status);
    QString taskPriorityFilter() const { return filters_.taskPriorityFilter.value_or(QString()); }
    void setTaskPriorityFilter(const QString& priority);
    bool hasDateRange() const { return filters_.dateRange.has_value(); }
    // "YYYY-MM-DD — YYYY-MM-DD" in local time; "" without a range.
    QString dateRangeText() const;
    Q_INVOKABLE void setThisMonth();
    Q_INVOKABLE void setDayRange(const QDate& day);
    Q_INVOKABLE void clearDateRange();
    // The pickers' days, in local time: from the first day's start to the
    // end of the last (in either order).
    Q_INVOKABLE void setPickedRange(const QDateTime& first, const QDateTime& last);
    // Where the range picker opens: the current range, else the last six days.
    Q_INVOKABLE QVariantList rangePickerStart() const;
    Q_INVOKABLE QDateTime nowLocal() const;
    // The status card shows while the task kind or a status or priority is chosen.
    bool statusCardShown() const;
    QStringList tagFilter() const;
    void setTagFilter(const QStringList& tags);
    void setFocusFilter(library::FocusFilter focus);
    int activeFilterDimensionCount() const { return filters_.activeDimensionCount(); }
    // Everything but the focus filter, the search and the sort; confirmed
    // on the snack line.
    Q_INVOKABLE void clearAllFilters();

    NoteSortBy sortBy() const { return sortBy_; }
    void setSortBy(NoteSortBy sort);
    QString sortByName() const { return noteSortByName(sortBy_); }
    void setSortByName(const QString& name);

    // ---- Search ----------------------------------------------------------------
    // The searched list: the query with pinned-only, time-range and locked
    // filters, or the merged keyword and semantic list while embeddings are
    // available. Refreshes the body-index hits when the query changed.
    NoteList filtered() const;
    // The searched list narrowed by every other filter of the filter view.
    NoteList narrowed(bool withPinnedOnly = true) const;
    // The same from a list filtered() gave, for a caller that needs both.
    NoteList narrowedFrom(NoteList searched, bool withPinnedOnly) const;
    // The kind a listed note is filtered by.
    library::EffectiveKind kindOf() const;
    // The list range selection and inversion work on: narrowed, then the
    // best scores first (no scores while embeddings are available), then
    // the newest.
    NoteList displayedNotes() const;
    const library::SearchHits& searchHits() const { return hits_; }
    // The body index changed: the next list asks it again, and a list
    // searching now is redrawn.
    void forgetSearchHits();
    const QList<library::SemanticHit>& semanticResults() const { return semanticResults_; }
    const QSet<QString>& keywordHitIds() const { return keywordHitIds_; }
    // Weighted count of the query in title, tags and body, plus the pin weight.
    double searchScore(const NoteEntry& note, const QString& query) const;
    // True when a comes before b in the user's sort order.
    bool compareBySort(const NoteEntry& a, const NoteEntry& b) const;

    bool semanticAvailable() const;
    bool semanticSearching() const { return semanticSearching_; }
    void setSemanticSearch(SemanticSearch search, bool available);
    // Asks for semantic hits of the current text; a later request's answer
    // wins, an older one arriving last is dropped.
    QCoro::Task<void> executeSemanticSearch();
    // The clear chip and Escape: the text and the semantic results go.
    void clearSearch();
    // The search field's settings button: precision, result count, rebuild.
    Q_INVOKABLE void openSemanticSettings(QQuickItem* context);
    // The search settings menu's "General search": the highlight colour and
    // the search weights, saved through the application.
    Q_INVOKABLE void openSearchWeightedDialog(QQuickItem* context);
    // What the dialog's Save and Rebuild Index do.
    QCoro::Task<void> saveSemanticSettings(QString precision, int maxResults);
    QCoro::Task<int> rebuildSemanticIndex();

    // Creating a note belongs to the library part; it sets this.
    void setNewNoteFlow(std::function<void()> flow);
    bool newNoteAvailable() const { return bool(newNoteFlow_); }
    void newNoteFlow();

Q_SIGNALS:
    void searchTextChanged();
    void filtersChanged();
    void sortChanged();
    void newNoteAvailableChanged();
    void semanticChanged();
    void semanticAvailableChanged();
    void searchHitsChanged();

private:
    void refreshHits(const QString& q) const;
    library::SearchWeights weights() const;

    QString searchText_;
    library::LibraryFilters filters_;
    NoteSortBy sortBy_ = NoteSortBy::updated;
    mutable library::SearchHits hits_;
    mutable QString hitsQuery_;
    mutable QSet<QString> keywordHitIds_;
    QList<library::SemanticHit> semanticResults_;
    bool semanticSearching_ = false;
    library::RequestSequence semanticSeq_;
    SemanticSearch semanticSearch_;
    bool semanticAvailableOverride_ = false;
    bool hasSemanticOverride_ = false;
    std::function<void()> newNoteFlow_;
    std::unique_ptr<ExplorerPeers> peers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
