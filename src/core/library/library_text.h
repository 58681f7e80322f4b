#pragma once
// Text rules of the library: lower-casing that remembers where each lowered
// character came from (full case mapping can change lengths, e.g. U+0130),
// occurrence counts, search excerpts, match ranges for highlighting, and the
// plain excerpt of a Markdown body.
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace library {

// A lower-cased text with, for every lowered UTF-16 unit, the index of the
// original unit it came from (plus one entry for the end).
class LoweredText {
public:
    explicit LoweredText(const QString& original);
    const QString& text() const { return lowered_; }
    // Original index of lowered index `i` (0..size inclusive).
    qsizetype originalIndex(qsizetype i) const;
    // The original span covering lowered [start, start + length).
    std::pair<qsizetype, qsizetype> originalSpan(qsizetype start, qsizetype length) const;

private:
    QString lowered_;
    QList<qsizetype> origin_;  // empty when the lengths agree unit for unit
    qsizetype originalSize_ = 0;
};

// The search query: trimmed, lower-cased.
QString normalizedQuery(const QString& text);

// Non-overlapping occurrences of the (already lowered) query in the
// lower-cased text; 0 for an empty query.
int countOccurrences(const QString& text, const QString& loweredQuery);

// The body around the first occurrence of the query: 60 units either side,
// "…" where it was cut. Positions are found in the lowered body and cut in
// the original. Null without a match or for an empty query.
std::optional<QString> firstSnippet(const QString& body, const QString& loweredQuery);

// Ranges (start, length) of the original text to mark for the highlight text
// as typed (not trimmed; nothing when it is blank), case-insensitive,
// non-overlapping.
QList<std::pair<qsizetype, qsizetype>> highlightRanges(const QString& text, const QString& highlight);

// A body with Markdown removed and white space folded, cut to 80 units;
// null when nothing is left.
std::optional<QString> plainExcerpt(const QString& body);
// An index text with white space folded, cut to 80 units; null when empty.
std::optional<QString> foldedExcerpt(const QString& text);

// The first `n` UTF-16 units, one fewer when the cut would split a pair.
QString leftUnits(const QString& text, qsizetype n);

}  // namespace library
