#pragma once
// The graph page's search over note titles: the matches in the order of the
// notes handed to the graph, and the active match the page steps through.
#include "ui/graph/graph_data.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class GraphSearch {
public:
    bool isOpen() const { return open_; }
    // Lower-cased and trimmed.
    const QString& query() const { return query_; }
    const QStringList& matches() const { return matches_; }
    QSet<QString> matchIds() const { return QSet<QString>(matches_.begin(), matches_.end()); }
    // -1 after a search that found nothing.
    int currentIndex() const { return index_; }
    std::optional<QString> activeMatch() const;

    void open() { open_ = true; }
    // Hides the bar and forgets the search.
    void close();
    // Every keystroke: the first match becomes active again. Dimmed notes and
    // notes hidden as orphans match too.
    void perform(const QString& text, const QList<GraphNoteInput>& notes);
    // The match to centre on, none without matches.
    std::optional<QString> next();
    std::optional<QString> previous();

private:
    bool open_ = false;
    QString query_;
    QStringList matches_;
    int index_ = 0;
};
