#pragma once
// The colouring of Mermaid source in both diagram code editors: six patterns
// of the ECMAScript kind, run over the whole text; the earliest match wins,
// at an equal start the longest, and whatever overlaps it keeps its colour.
// Qt's engine is PCRE2, so each pattern is written here in the form that
// matches what the ECMAScript one matches ("." and "\s" as ECMAScript reads
// them, without Unicode mode).
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

namespace mermaid_highlight {

enum class Pattern { comment, keyword, arrow, string, bracketLabel, pipeLabel };
inline constexpr Pattern kPatterns[] = {Pattern::comment,      Pattern::keyword,     Pattern::arrow,
                                        Pattern::string,       Pattern::bracketLabel, Pattern::pipeLabel};

struct Span {
    int start = 0;
    int end = 0;  // exclusive, in UTF-16 units
    QColor color;
    bool operator==(const Span&) const = default;
};

// Every match of one pattern over the whole text, as [start, end) pairs.
QList<std::pair<int, int>> matches(Pattern p, const QString& text);
QColor colour(Pattern p, bool dark);
// The coloured spans in text order, without overlaps.
QList<Span> spans(const QString& text, bool dark);
// The pattern as ECMAScript writes it, with its flags ("g" or "gm").
QString ecmaSource(Pattern p);
QString ecmaFlags(Pattern p);

}  // namespace mermaid_highlight
