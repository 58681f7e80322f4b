#pragma once
// One note's blocks as a search entry (title, plain text, headings), and the
// keyword search over the search map: case-insensitive containment with a
// small fixed score, so Chinese, Japanese and Korean text is found exactly
// like Latin text.
#include "core/derived/derived_index.h"

#include <QtCore/QList>

#include <optional>

struct NoteSearchData {
    QString noteId;
    qint64 updatedAt = 0;
    QString title = QStringLiteral("Untitled");
    // The note's blocks; elements that are not objects are ignored.
    QList<Json> blocks;
};

struct SearchResult {
    QString noteId;
    QString title;
    // Absent when only the title matched.
    std::optional<QString> snippet;
    int score = 0;
    bool titleMatch = false;
    bool contentMatch = false;

    bool operator==(const SearchResult&) const = default;
    Json toJson() const;
};

class SearchIndexBuilder {
public:
    using SearchMap = DerivedIndex::SearchMap;

    SearchIndexEntry buildForNote(const NoteSearchData& data) const;
    void updateNoteInIndex(SearchMap& map, const NoteSearchData& data) const;
    // A later note with the same id replaces the earlier one.
    SearchMap buildFull(const QList<NoteSearchData>& notes) const;

    // Hits ordered by score, highest first (equal scores in map order), at
    // most `limit` of them. The query is used as given (not trimmed).
    QList<SearchResult> search(const SearchMap& map, const QString& query, int limit) const;

    static QString extractPlainText(const QList<Json>& blocks);
    static QStringList extractHeadings(const QList<Json>& blocks);
};
