#include "core/diff_utils/diff_utils.h"

#include "core/doc_codec/block_index.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace tessik::detail_diff_utils {

// Lines as small integers, so the table compares numbers.
struct Coded {
    std::vector<int> a, b;
};

Coded encode(const QStringList& a, const QStringList& b) {
    QHash<QString, int> ids;
    ids.reserve(a.size() + b.size());
    Coded c;
    c.a.reserve(size_t(a.size()));
    c.b.reserve(size_t(b.size()));
    // QHash::emplace replaces an existing value, so look up first.
    auto idOf = [&ids](const QString& line) {
        auto it = ids.constFind(line);
        if (it == ids.constEnd()) it = ids.insert(line, int(ids.size()));
        return *it;
    };
    for (const QString& l : a) c.a.push_back(idOf(l));
    for (const QString& l : b) c.b.push_back(idOf(l));
    return c;
}

// Row i of the table from row i - 1 (T[i][0] is 0).
void nextRow(const std::vector<int>& prev, std::vector<int>& row, int ai, const std::vector<int>& b) {
    row[0] = 0;
    for (size_t j = 1; j <= b.size(); ++j) {
        row[j] = ai == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
    }
}

// The walk back needs rows i and i - 1 as it goes from row n to row 0. Rows
// are kept only at every k-th index; a block of k rows is computed again
// from its first kept row when the walk enters it.
std::vector<int> commonIndexes(const Coded& c) {
    const size_t n = c.a.size();
    const size_t m = c.b.size();
    const size_t k = std::max<size_t>(1, size_t(std::ceil(std::sqrt(double(n)))));
    std::vector<std::vector<int>> kept;  // rows 0, k, 2k, ...
    {
        std::vector<int> prev(m + 1, 0), row(m + 1, 0);
        kept.push_back(prev);
        for (size_t i = 1; i <= n; ++i) {
            nextRow(prev, row, c.a[i - 1], c.b);
            std::swap(prev, row);
            if (i % k == 0) kept.push_back(prev);
        }
    }
    std::vector<int> common;  // old-line indexes, last first
    std::vector<std::vector<int>> block;
    size_t blockStart = 0;
    size_t blockEnd = 0;  // rows blockStart..blockEnd are in `block`
    auto load = [&](size_t i) {
        blockStart = ((i - 1) / k) * k;
        blockEnd = std::min(n, blockStart + k);
        block.assign(blockEnd - blockStart + 1, std::vector<int>(m + 1, 0));
        block[0] = kept[blockStart / k];
        for (size_t r = blockStart + 1; r <= blockEnd; ++r) nextRow(block[r - 1 - blockStart], block[r - blockStart], c.a[r - 1], c.b);
    };
    size_t i = n, j = m;
    bool loaded = false;
    while (i > 0 && j > 0) {
        if (c.a[i - 1] == c.b[j - 1]) {
            common.push_back(int(i - 1));
            --i;
            --j;
            continue;
        }
        if (!loaded || i <= blockStart || i > blockEnd) {
            load(i);
            loaded = true;
        }
        const std::vector<int>& up = block[i - 1 - blockStart];
        const std::vector<int>& here = block[i - blockStart];
        if (up[j] > here[j - 1]) --i;
        else --j;
    }
    std::reverse(common.begin(), common.end());
    return common;
}

QString str(const Json& v, const char* what) {
    if (!v.is_string()) throw std::runtime_error(std::string("\"") + what + "\" is not a string");
    return json::toQ(v.get<std::string>());
}

const Json* member(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    const auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

QString prefixOf(const QString& type, const Json* attrs) {
    if (type == QLatin1String("heading")) {
        qint64 level = 1;
        if (const Json* l = attrs && attrs->is_object() ? member(*attrs, "level") : nullptr) {
            if (!l->is_number_integer() && !l->is_number_unsigned()) throw std::runtime_error("\"level\" is not an integer");
            level = l->get<qint64>();
        }
        return level > 0 ? QString(qsizetype(std::min<qint64>(level, 64)), QLatin1Char('#')) + QLatin1Char(' ') : QString();
    }
    if (type == QLatin1String("list_item")) return QStringLiteral("• ");
    if (type == QLatin1String("todo_item")) {
        bool checked = false;
        if (const Json* ch = attrs && attrs->is_object() ? member(*attrs, "checked") : nullptr) {
            if (!ch->is_boolean()) throw std::runtime_error("\"checked\" is not a boolean");
            checked = ch->get<bool>();
        }
        return checked ? QStringLiteral("☑ ") : QStringLiteral("☐ ");
    }
    if (type == QLatin1String("blockquote")) return QStringLiteral("> ");
    return {};
}

QString extract(const Json& draft) {
    const Json* doc = member(draft, "doc");
    if (!doc || !doc->is_object()) return QStringLiteral("[Invalid Draft JSON: missing doc]");
    const Json* blocks = member(*doc, "blocks");
    if (!blocks || !blocks->is_object()) return QStringLiteral("[Invalid Draft JSON: missing blocks]");
    QStringList order;
    const Json* root = member(*doc, "root");
    if (root && root->is_array()) {
        for (const Json& id : *root) order << str(id, "root");
    } else {
        for (auto it = blocks->begin(); it != blocks->end(); ++it) order << json::toQ(it.key());
    }
    const doc_codec::BlockIndex byId(*blocks);
    QString out;
    for (const QString& id : order) {
        const Json* found = byId.find(id.toStdString());
        if (!found || !found->is_object()) continue;
        const Json& block = *found;
        const Json* typeValue = member(block, "type");
        const QString type = typeValue ? str(*typeValue, "type") : QString();
        if (type == QLatin1String("raw")) continue;
        const Json* content = member(block, "content");
        if (!content || !content->is_object()) continue;
        const Json* attrs = member(block, "attrs");
        if (const Json* t = member(*content, "text")) {
            const QString text = str(*t, "text");
            if (!text.isEmpty()) out += prefixOf(type, attrs) + text + QLatin1Char('\n');
        }
        if (type == QLatin1String("code_block")) {
            if (const Json* code = member(*content, "code")) {
                const QString body = str(*code, "code");
                if (!body.isEmpty()) {
                    const Json* lang = member(*content, "language");
                    const QString fence = QStringLiteral("```");
                    out += fence + (lang ? str(*lang, "language") : QString()) + QLatin1Char('\n') + body + QLatin1Char('\n') +
                           fence + QLatin1Char('\n');
                }
            }
        }
        if (type == QLatin1String("math_block")) {
            if (const Json* latex = member(*content, "latex")) {
                const QString tex = str(*latex, "latex");
                if (!tex.isEmpty()) out += QStringLiteral("$$\n") + tex + QStringLiteral("\n$$\n");
            }
        }
        if (type == QLatin1String("table")) out += QStringLiteral("[Table]\n");
    }
    return out.isEmpty() ? QStringLiteral("[Empty document]") : out;
}

}  // namespace tessik::detail_diff_utils

namespace ddu = tessik::detail_diff_utils;

QString diffTypeName(DiffType type) {
    switch (type) {
    case DiffType::added: return QStringLiteral("DiffType.added");
    case DiffType::removed: return QStringLiteral("DiffType.removed");
    case DiffType::unchanged: break;
    }
    return QStringLiteral("DiffType.unchanged");
}

QStringList lcsLines(const QStringList& oldLines, const QStringList& newLines) {
    const ddu::Coded coded = ddu::encode(oldLines, newLines);
    QStringList out;
    for (int i : ddu::commonIndexes(coded)) out << oldLines[i];
    return out;
}

QList<DiffLineData> computeLcsDiff(const QString& oldText, const QString& newText) {
    const QStringList a = oldText.split(QLatin1Char('\n'));
    const QStringList b = newText.split(QLatin1Char('\n'));
    const QStringList common = lcsLines(a, b);
    QList<DiffLineData> out;
    out.reserve(std::max(a.size(), b.size()));
    qsizetype k = 0, j = 0, c = 0;
    while (k < a.size() || j < b.size()) {
        const bool haveCommon = c < common.size();
        if (haveCommon && k < a.size() && j < b.size() && a[k] == common[c] && b[j] == common[c]) {
            out.append({DiffType::unchanged, a[k]});
            ++k;
            ++j;
            ++c;
        } else if (j < b.size() && (!haveCommon || b[j] != common[c])) {
            out.append({DiffType::added, b[j++]});
        } else {
            out.append({DiffType::removed, a[k++]});
        }
    }
    return out;
}

DiffStats computeDiffStats(const QList<DiffLineData>& lines) {
    DiffStats s;
    for (const DiffLineData& l : lines) {
        if (l.type == DiffType::added) ++s.added;
        else if (l.type == DiffType::removed) ++s.removed;
        else ++s.unchanged;
    }
    return s;
}

QString extractTextFromDraft(const Json& draft) {
    try {
        return ddu::extract(draft);
    } catch (const std::exception& e) {
        return QStringLiteral("[Error: ") + QString::fromUtf8(e.what()) + QLatin1Char(']');
    }
}
