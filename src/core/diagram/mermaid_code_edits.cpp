#include "core/diagram/mermaid_code_edits.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace tessik::detail_mermaid_code_edits {

struct Range {
    int start;
    int end;
    int lineStart;
};

std::optional<Range> range(const QString& text, int a, int b) {
    if (a < 0 || b < 0) return std::nullopt;
    const int n = int(text.size());
    const int s = std::min({a, b, n});
    const int e = std::min(std::max(a, b), n);
    const int lineStart = s == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), s - 1)) + 1;
    return Range{s, e, lineStart};
}

bool withinOneLine(const QString& text, const Range& r) {
    return r.start == r.end || !text.mid(r.start, r.end - r.start).contains(QLatin1Char('\n'));
}

// What ECMAScript's "\s" matches.
bool isEcmaSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == '\t' || u == '\n' || u == 0x0B || u == '\f' || u == '\r' || u == ' ' || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
           u == 0x3000 || u == 0xFEFF;
}

}  // namespace tessik::detail_mermaid_code_edits

namespace mermaid_code_edits {

namespace detail = tessik::detail_mermaid_code_edits;

std::optional<Edit> indent(const QString& text, int a, int b) {
    const auto r = detail::range(text, a, b);
    if (!r) return std::nullopt;
    if (detail::withinOneLine(text, *r)) {
        const QString out = text.left(r->start) + QStringLiteral("  ") + text.mid(r->end);
        return Edit{out, r->start + 2, r->start + 2};
    }
    QStringList pieces = text.mid(r->lineStart, r->end - r->lineStart).split(QLatin1Char('\n'));
    for (QString& p : pieces) p.prepend(QStringLiteral("  "));
    const QString out = text.left(r->lineStart) + pieces.join(QLatin1Char('\n')) + text.mid(r->end);
    return Edit{out, r->start + 2, r->end + 2 * int(pieces.size())};
}

std::optional<Edit> outdent(const QString& text, int a, int b) {
    const auto r = detail::range(text, a, b);
    if (!r) return std::nullopt;
    if (detail::withinOneLine(text, *r)) {
        if (!text.mid(r->lineStart, r->start - r->lineStart).startsWith(QLatin1String("  "))) {
            return Edit{text, r->start, r->end};
        }
        const QString out = text.left(r->lineStart) + text.mid(r->lineStart + 2);
        const int caret = std::max(r->start - 2, r->lineStart);
        return Edit{out, caret, caret};
    }
    QStringList pieces = text.mid(r->lineStart, r->end - r->lineStart).split(QLatin1Char('\n'));
    int removedFirst = 0;
    int removedAll = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        QString& p = pieces[i];
        const int cut = p.startsWith(QLatin1String("  ")) ? 2 : p.startsWith(QLatin1Char(' ')) ? 1 : 0;
        p.remove(0, cut);
        if (i == 0) removedFirst = cut;
        removedAll += cut;
    }
    const QString out = text.left(r->lineStart) + pieces.join(QLatin1Char('\n')) + text.mid(r->end);
    const int n = int(out.size());
    const int start = std::min(std::max(r->start - removedFirst, r->lineStart), n);
    const int end = std::min(std::max(r->end - removedAll, start), n);
    return Edit{out, start, end};
}

std::optional<Edit> newline(const QString& text, int a, int b) {
    const auto r = detail::range(text, a, b);
    if (!r) return std::nullopt;
    int k = r->lineStart;
    while (k < r->start && detail::isEcmaSpace(text.at(k))) ++k;
    const QString insert = QLatin1Char('\n') + text.mid(r->lineStart, k - r->lineStart);
    const QString out = text.left(r->start) + insert + text.mid(r->end);
    const int caret = r->start + int(insert.size());
    return Edit{out, caret, caret};
}

}  // namespace mermaid_code_edits
