#pragma once
// The library explorer's state as the layout reads it: the search text, the
// filters, the sort and the ordering helpers. The layout only places these;
// the explorer's own views grow around this part.
#include "app/home_page/explorer/explorer_types.h"
#include "app/home_page/home_page_part.h"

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
    Q_PROPERTY(int activeFilterDimensionCount READ activeFilterDimensionCount NOTIFY filtersChanged)
    Q_PROPERTY(QString sortBy READ sortByName WRITE setSortByName NOTIFY sortChanged)
    Q_PROPERTY(bool newNoteAvailable READ newNoteAvailable NOTIFY newNoteAvailableChanged)

public:
    using NoteList = QList<std::shared_ptr<NoteEntry>>;

    explicit ExplorerState(HomePageState& page);

    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    // Trimmed and lower-cased.
    QString query() const { return searchText_.trimmed().toLower(); }
    bool hasQuery() const { return !query().isEmpty(); }

    bool pinnedOnly() const { return pinnedOnly_; }
    void setPinnedOnly(bool on);
    bool showHidden() const { return showHidden_; }
    void setShowHidden(bool on);
    const QStringList& tagFilter() const { return tagFilter_; }
    void setTagFilter(QStringList tags);
    // Selected tags and the options group (pinned only, show hidden) count
    // once each.
    int activeFilterDimensionCount() const;
    Q_INVOKABLE void clearAllFilters();

    NoteSortBy sortBy() const { return sortBy_; }
    void setSortBy(NoteSortBy sort);
    QString sortByName() const { return noteSortByName(sortBy_); }
    void setSortByName(const QString& name);

    // The notes listed for the current search text: every listed note whose
    // title, tags or (readable) body contains the query.
    NoteList filtered() const;
    // Weighted count of the query in title, tags and body, plus the pin weight.
    double searchScore(const NoteEntry& note, const QString& query) const;
    // True when a comes before b in the user's sort order.
    bool compareBySort(const NoteEntry& a, const NoteEntry& b) const;

    // Creating a note belongs to the tabs and editor; they set this.
    void setNewNoteFlow(std::function<void()> flow);
    bool newNoteAvailable() const { return bool(newNoteFlow_); }
    void newNoteFlow();

Q_SIGNALS:
    void searchTextChanged();
    void filtersChanged();
    void sortChanged();
    void newNoteAvailableChanged();

private:
    QString searchText_;
    bool pinnedOnly_ = false;
    bool showHidden_ = false;
    QStringList tagFilter_;
    NoteSortBy sortBy_ = NoteSortBy::updated;
    std::function<void()> newNoteFlow_;
};
