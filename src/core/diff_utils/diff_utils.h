#pragma once
// Line differences between two texts and the plain text of a note document,
// for showing two versions of a note next to each other.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

enum class DiffLineType { unchanged, added, removed };

struct DiffLineData {
    DiffLineType type = DiffLineType::unchanged;
    QString text;
    bool operator==(const DiffLineData&) const = default;
};

struct DiffStats {
    int added = 0;
    int removed = 0;
    int unchanged = 0;
};

// The longest common subsequence of the two texts' lines: lines only in
// `oldText` are removed, lines only in `newText` added, in reading order.
// Every line is compared with every line (quadratic), so callers cap what
// they pass or run it on a worker.
QList<DiffLineData> computeLcsDiff(const QString& oldText, const QString& newText);
DiffStats computeDiffStats(const QList<DiffLineData>& lines);

// One line per top-level block of a note document ("doc" → "root" and
// "blocks"), from each block's "content" → "text"; table cells are joined
// by " | ". Empty for anything else.
QString extractTextFromDraft(const Json& doc);
