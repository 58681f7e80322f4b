#include "core/diff_utils/diff_utils.h"

#include <QtCore/QStringList>

#include <vector>

namespace tessik::detail_diff_utils {

QStringList linesOf(const QString& text) {
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

QString textOf(const Json& value) {
    return value.is_string() ? json::toQ(value.get<std::string>()) : QString();
}

QString blockText(const Json& block) {
    if (!block.is_object()) return {};
    const auto content = block.find("content");
    if (content == block.end() || !content->is_object()) return {};
    if (const auto text = content->find("text"); text != content->end() && text->is_string()) return textOf(*text);
    // A table: its grid of cells, one line per row.
    if (const auto rows = content->find("cells"); rows != content->end() && rows->is_array()) {
        QStringList out;
        for (const Json& row : *rows) {
            if (!row.is_array()) continue;
            QStringList cells;
            for (const Json& cell : row) cells << (cell.is_object() ? textOf(cell.value("text", Json())) : textOf(cell));
            out << cells.join(QStringLiteral(" | "));
        }
        return out.join(QLatin1Char('\n'));
    }
    return {};
}

}  // namespace tessik::detail_diff_utils

namespace ddu = tessik::detail_diff_utils;

QList<DiffLineData> computeLcsDiff(const QString& oldText, const QString& newText) {
    const QStringList a = ddu::linesOf(oldText);
    const QStringList b = ddu::linesOf(newText);
    const size_t n = size_t(a.size());
    const size_t m = size_t(b.size());
    // lcs[i][j]: the common length of a[i..] and b[j..].
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            lcs[i][j] = a[qsizetype(i)] == b[qsizetype(j)] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    QList<DiffLineData> out;
    size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (a[qsizetype(i)] == b[qsizetype(j)]) {
            out.append({DiffLineType::unchanged, a[qsizetype(i)]});
            ++i;
            ++j;
        } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
            out.append({DiffLineType::removed, a[qsizetype(i++)]});
        } else {
            out.append({DiffLineType::added, b[qsizetype(j++)]});
        }
    }
    while (i < n) out.append({DiffLineType::removed, a[qsizetype(i++)]});
    while (j < m) out.append({DiffLineType::added, b[qsizetype(j++)]});
    return out;
}

DiffStats computeDiffStats(const QList<DiffLineData>& lines) {
    DiffStats s;
    for (const DiffLineData& l : lines) {
        if (l.type == DiffLineType::added) ++s.added;
        else if (l.type == DiffLineType::removed) ++s.removed;
        else ++s.unchanged;
    }
    return s;
}

QString extractTextFromDraft(const Json& doc) {
    if (!doc.is_object()) return {};
    const auto inner = doc.find("doc");
    const Json& d = inner != doc.end() && inner->is_object() ? *inner : doc;
    const auto root = d.find("root");
    const auto blocks = d.find("blocks");
    if (root == d.end() || !root->is_array() || blocks == d.end() || !blocks->is_object()) return {};
    QStringList lines;
    for (const Json& id : *root) {
        if (!id.is_string()) continue;
        const auto block = blocks->find(id.get<std::string>());
        if (block == blocks->end()) continue;
        lines << ddu::blockText(*block);
    }
    return lines.join(QLatin1Char('\n'));
}
