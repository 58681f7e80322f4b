#pragma once
// Line differences between two versions of a note and the plain text of a
// note document, for comparing a stored version with the current one.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>

enum class DiffType { unchanged, added, removed };
using DiffLineType = DiffType;

// "DiffType.unchanged", "DiffType.added", "DiffType.removed".
QString diffTypeName(DiffType type);

struct DiffLineData {
    DiffType type = DiffType::unchanged;
    QString text;
    bool operator==(const DiffLineData&) const = default;
};

struct DiffStats {
    int added = 0;
    int removed = 0;
    int unchanged = 0;
};

// Both texts split at every line feed (an empty text is one empty line),
// aligned through a longest common subsequence of their lines; within one
// changed stretch the added lines come before the removed ones. Lines both
// texts begin or end with aside, time grows with the product of the line
// counts over 64, and so does memory up to 32 MB; past that, with their sum
// times the square root of the old count over 64.
QList<DiffLineData> computeLcsDiff(const QString& oldText, const QString& newText);
DiffStats computeDiffStats(const QList<DiffLineData>& lines);

// The common lines of the two line lists, in order, chosen as the full
// dynamic-programming table's walk back from its end chooses them. The
// table's rows are all kept while they take at most `keptWords` 64-bit
// words, else every square-root-th one.
inline constexpr std::size_t kLcsKeptWords = std::size_t(1) << 22;
QStringList lcsLines(const QStringList& oldLines, const QStringList& newLines, std::size_t keptWords = kLcsKeptWords);

// Markdown-like lines of a note document ("doc" → "root" and "blocks"):
// headings with "#", list items "• ", todos "☑ "/"☐ ", quotes "> ", fenced
// code, "$$" formulas and "[Table]". Never fails: a malformed document comes
// back as a bracketed text.
QString extractTextFromDraft(const Json& draft);
