#pragma once
// Plain find and replace over the Markdown source: exact, case-sensitive,
// non-overlapping matches in UTF-16 offsets.
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace mdsource {

QList<int> findMatches(const QString& text, const QString& query);

// The find state of one source field.
struct MdFindState {
    QString query;
    QString replacement;
    QList<int> matches;
    int index = 0;

    void rebuild(const QString& text, bool keepIndex = false);
    // The current match clamped into the list, or none; a match that edits
    // moved past the end of the text is none (the caller recomputes).
    std::optional<std::pair<int, int>> currentRange(const QString& text) const;
    void next();
    void prev();
};

struct ReplaceOutcome {
    bool changed = false;
    QString text;
    int selStart = 0;
    int selEnd = 0;
};

// Replaces the current match when the text there still is the query;
// otherwise only recomputes the matches (keeping nothing stale).
ReplaceOutcome replaceCurrent(MdFindState& state, const QString& text);
// Every occurrence; the matches are recomputed over the new text.
ReplaceOutcome replaceEvery(MdFindState& state, const QString& text);

}  // namespace mdsource
