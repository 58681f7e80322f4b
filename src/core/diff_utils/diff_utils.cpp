#include "core/diff_utils/diff_utils.h"

#include "core/doc_codec/block_index.h"

#include <QtCore/QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tessik::detail_diff_utils {

// Lines as small integers, so the table compares numbers.
struct Coded {
    std::vector<int> a, b;
    int distinct = 0;
};

Coded encode(QStringList::const_iterator a0, QStringList::const_iterator a1, QStringList::const_iterator b0,
             QStringList::const_iterator b1) {
    QHash<QStringView, int> ids;
    ids.reserve((a1 - a0) + (b1 - b0));
    Coded c;
    c.a.reserve(size_t(a1 - a0));
    c.b.reserve(size_t(b1 - b0));
    auto idOf = [&ids](const QString& line) {
        auto it = ids.constFind(QStringView(line));
        if (it == ids.constEnd()) it = ids.insert(QStringView(line), int(ids.size()));
        return *it;
    };
    for (auto it = a0; it != a1; ++it) c.a.push_back(idOf(*it));
    for (auto it = b0; it != b1; ++it) c.b.push_back(idOf(*it));
    c.distinct = int(ids.size());
    return c;
}

// The table's rows as bits: bit j of row i is set where T[i][j + 1] is one
// more than T[i][j] (the row never falls and rises by at most one), so a
// row is m / 64 words and each is computed from the one before with a few
// word operations (the bit-parallel recurrence of Allison and Dix, in
// Hyyrö's form). Kept as the complement V, all ones at row 0.
class BitRows {
public:
    explicit BitRows(const Coded& c) : c_(c), words_((c.b.size() + 63) / 64) {
        // Where each line occurs in the new text, as lists by line id.
        starts_.assign(size_t(c.distinct) + 1, 0);
        for (int id : c.b) ++starts_[size_t(id) + 1];
        for (size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
        positions_.resize(c.b.size());
        std::vector<int> fill(starts_.begin(), starts_.end() - 1);
        for (size_t j = 0; j < c.b.size(); ++j) positions_[size_t(fill[size_t(c.b[j])]++)] = int(j);
        match_.assign(words_, 0);
    }

    size_t words() const { return words_; }

    // Row i (i ≥ 1) from row i - 1, both V rows of words() words.
    void next(const quint64* prev, quint64* row, size_t i) {
        const int id = c_.a[i - 1];
        const int* p0 = positions_.data() + starts_[size_t(id)];
        const int* p1 = positions_.data() + starts_[size_t(id) + 1];
        for (const int* p = p0; p != p1; ++p) match_[size_t(*p) >> 6] |= quint64(1) << (*p & 63);
        quint64 carry = 0;
        for (size_t w = 0; w < words_; ++w) {
            const quint64 v = prev[w];
            const quint64 u = v & match_[w];
            const quint64 sum = v + u;
            const quint64 withCarry = sum + carry;
            carry = (sum < v) | (withCarry < sum);
            row[w] = withCarry | (v - u);
        }
        for (const int* p = p0; p != p1; ++p) match_[size_t(*p) >> 6] = 0;
    }

private:
    const Coded& c_;
    size_t words_;
    std::vector<int> starts_, positions_;
    std::vector<quint64> match_;
};

// T[i][j] of a V row: the rises among its first j columns. The walk counts
// a row for every line it passes; the library's popcount without the
// processor's instruction was half of it. Not under a sanitizer: the
// clones' resolver runs while the program is still being relocated, before
// the sanitizer's runtime is up, and instrumented it crashed every program
// of the thread sanitizer's tree at its start.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
[[gnu::target_clones("popcnt", "default")]]
#endif
int riseCount(const quint64* row, size_t j) {
    int count = 0;
    const size_t full = j >> 6;
    for (size_t w = 0; w < full; ++w) count += std::popcount(~row[w]);
    if (const size_t rest = j & 63) count += std::popcount(~row[full] & ((quint64(1) << rest) - 1));
    return count;
}

bool rises(const quint64* row, size_t j) { return ((row[j >> 6] >> (j & 63)) & 1) == 0; }

// The walk back as the full table takes it (from row n, column m: along a
// match, else up when T[i-1][j] > T[i][j-1], else left), its values read
// from the bit rows. Rows are all kept while they take at most `keptWords`;
// past that only every k-th is, and a block of k rows is computed again
// from its first when the walk enters it.
std::vector<int> commonIndexes(const Coded& c, size_t keptWords) {
    const size_t n = c.a.size();
    const size_t m = c.b.size();
    std::vector<int> common;  // old-line indexes, last first
    if (n == 0 || m == 0) return common;
    BitRows bits(c);
    const size_t w = bits.words();
    const size_t k = (n + 1) * w <= keptWords ? n + 1 : std::max<size_t>(1, size_t(std::ceil(std::sqrt(double(n)))));
    const std::vector<quint64> ones(w, ~quint64(0));
    std::vector<quint64> kept;  // rows 0, k, 2k, ... (all rows when k > n)
    {
        const bool all = k > n;
        kept.reserve((all ? n + 1 : n / k + 1) * w);
        kept.insert(kept.end(), ones.begin(), ones.end());
        std::vector<quint64> prev = ones, row(w);
        for (size_t i = 1; i <= n; ++i) {
            if (all) {
                kept.resize((i + 1) * w);
                bits.next(kept.data() + (i - 1) * w, kept.data() + i * w, i);
                continue;
            }
            bits.next(prev.data(), row.data(), i);
            std::swap(prev, row);
            if (i % k == 0) kept.insert(kept.end(), prev.begin(), prev.end());
        }
    }
    std::vector<quint64> block;
    size_t blockStart = 0, blockEnd = 0;  // rows blockStart..blockEnd are in `block`
    const quint64* rowsBase = nullptr;     // row r at rowsBase + (r - rowsFrom) * w
    size_t rowsFrom = 0;
    auto rowAt = [&](size_t r) -> const quint64* {
        if (k > n) return kept.data() + r * w;
        if (block.empty() || r < blockStart || r > blockEnd) {
            blockStart = r == 0 ? 0 : ((r - 1) / k) * k;
            blockEnd = std::min(n, blockStart + k);
            block.resize((blockEnd - blockStart + 1) * w);
            std::copy_n(kept.data() + (blockStart / k) * w, w, block.data());
            for (size_t q = blockStart + 1; q <= blockEnd; ++q) {
                bits.next(block.data() + (q - 1 - blockStart) * w, block.data() + (q - blockStart) * w, q);
            }
            rowsBase = block.data();
            rowsFrom = blockStart;
        }
        return rowsBase + (r - rowsFrom) * w;
    };
    // T[i-1][j] is counted only where the walk leaves the diagonal: along
    // a run of matches nothing is counted.
    size_t i = n, j = m;
    int here = riseCount(rowAt(i), j);  // T[i][j]
    std::optional<int> up;              // T[i-1][j] when known
    while (i > 0 && j > 0) {
        if (c.a[i - 1] == c.b[j - 1]) {
            common.push_back(int(i - 1));
            --i;
            --j;
            here -= 1;
            up.reset();
            continue;
        }
        if (!up) up = riseCount(rowAt(i - 1), j);
        const int left = here - (rises(rowAt(i), j - 1) ? 1 : 0);  // T[i][j-1]
        if (*up > left) {
            --i;
            here = *up;
            up.reset();
        } else {
            --j;
            *up -= rises(rowAt(i - 1), j) ? 1 : 0;
            here = left;
        }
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

QStringList lcsLines(const QStringList& oldLines, const QStringList& newLines, std::size_t keptWords) {
    // Lines both texts begin or end with are common lines whatever the walk
    // does between them: the walk takes a shared last line along its match,
    // and the table past a shared first line is that line's table plus one,
    // so the walk there chooses what it chooses without it.
    const qsizetype n = oldLines.size(), m = newLines.size();
    qsizetype head = 0;
    while (head < n && head < m && oldLines[head] == newLines[head]) ++head;
    qsizetype tail = 0;
    while (tail < n - head && tail < m - head && oldLines[n - 1 - tail] == newLines[m - 1 - tail]) ++tail;
    const ddu::Coded coded =
        ddu::encode(oldLines.begin() + head, oldLines.end() - tail, newLines.begin() + head, newLines.end() - tail);
    const std::vector<int> middle = ddu::commonIndexes(coded, keptWords);
    QStringList out;
    out.reserve(head + qsizetype(middle.size()) + tail);
    for (qsizetype i = 0; i < head; ++i) out << oldLines[i];
    for (int i : middle) out << oldLines[head + i];
    for (qsizetype i = n - tail; i < n; ++i) out << oldLines[i];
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
