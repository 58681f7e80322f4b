#include "core/diagram/mermaid_highlight.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tessik::detail_mermaid_highlight {

// What ECMAScript's "." and "\s" match outside Unicode mode; PCRE2's own
// "." stops at "\n" only and its "\s" knows ASCII alone.
const QString kDot = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
const QString kSpace = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

const char* const kKeywords =
    "\\b(?:graph|flowchart|subgraph|end|sequenceDiagram|classDiagram|stateDiagram-v2|stateDiagram|erDiagram|gantt|"
    "pie|mindmap|journey|gitGraph|C4Context|quadrantChart|xychart-beta|block-beta|participant|actor|loop|alt|else|"
    "opt|par|break|critical|rect|note\\s+(?:left|right|over)|note|section|title|dateFormat|axisFormat|todayMarker|"
    "excludes|includes|class|state|direction\\s+(?:TB|TD|BT|RL|LR))\\b";
const char* const kArrows = "(?:-->>|--x|--o|<-->|<-\\.->|===|===>|==>|-\\.->|-\\.-|\\.\\.\\.>|-->|<--|---|-\\.-|--)";
const char* const kBrackets =
    "(?:\\[\\[.*?\\]\\]|\\[\\(.*?\\)\\]|\\[/.*?/\\]|\\[\\\\.*?\\\\?\\]|\\(\\(.*?\\)\\)|\\{.*?\\}|\\[.*?\\]|\\(.*?\\))";

// The PCRE2 form of an ECMAScript pattern that uses "." and "\s" only
// outside character classes (true of all six).
QString toPcre(const QString& ecma) {
    QString out;
    for (int i = 0; i < ecma.size(); ++i) {
        const QChar c = ecma.at(i);
        if (c == QLatin1Char('\\') && i + 1 < ecma.size()) {
            const QChar next = ecma.at(i + 1);
            if (next == QLatin1Char('s')) out += kSpace;
            else out += c, out += next;
            ++i;
        } else if (c == QLatin1Char('.')) {
            out += kDot;
        } else {
            out += c;
        }
    }
    return out;
}

const QRegularExpression& regex(mermaid_highlight::Pattern p) {
    using P = mermaid_highlight::Pattern;
    static const QRegularExpression res[] = {
        // "%%.*$" in multi-line mode: the run stops where "$" would match.
        QRegularExpression(QStringLiteral("%%") + kDot + QStringLiteral("*")),
        QRegularExpression(toPcre(QString::fromLatin1(kKeywords))),
        QRegularExpression(toPcre(QString::fromLatin1(kArrows))),
        QRegularExpression(QStringLiteral("\"[^\"]*\"")),
        QRegularExpression(toPcre(QString::fromLatin1(kBrackets))),
        QRegularExpression(QStringLiteral("\\|[^|]+\\|")),
    };
    switch (p) {
    case P::comment: return res[0];
    case P::keyword: return res[1];
    case P::arrow: return res[2];
    case P::string: return res[3];
    case P::bracketLabel: return res[4];
    case P::pipeLabel: break;
    }
    return res[5];
}

}  // namespace tessik::detail_mermaid_highlight

namespace mermaid_highlight {

namespace detail = tessik::detail_mermaid_highlight;

QList<std::pair<int, int>> matches(Pattern p, const QString& text) {
    QList<std::pair<int, int>> out;
    auto it = detail::regex(p).globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedLength() > 0) out << std::pair<int, int>(int(m.capturedStart()), int(m.capturedEnd()));
    }
    return out;
}

QColor colour(Pattern p, bool dark) {
    switch (p) {
    case Pattern::comment: return QColor(0x6A9955);
    case Pattern::keyword: return dark ? QColor(0x569CD6) : QColor(0x0550AE);
    case Pattern::arrow:
    case Pattern::pipeLabel: return dark ? QColor(0xCE9178) : QColor(0xCF6800);
    case Pattern::string: return dark ? QColor(0xCE9178) : QColor(0x0A7E3F);
    case Pattern::bracketLabel: break;
    }
    return dark ? QColor(0x4EC9B0) : QColor(0x0A7E3F);
}

QList<Span> spans(const QString& text, bool dark) {
    QList<Span> all;
    if (text.isEmpty()) return all;
    for (Pattern p : kPatterns) {
        for (const auto& [s, e] : matches(p, text)) all << Span{s, e, colour(p, dark)};
    }
    std::stable_sort(all.begin(), all.end(), [](const Span& a, const Span& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    QList<Span> kept;
    int cursor = 0;
    for (const Span& s : all) {
        if (s.start < cursor) continue;
        kept << s;
        cursor = s.end;
    }
    return kept;
}

QString ecmaSource(Pattern p) {
    switch (p) {
    case Pattern::comment: return QStringLiteral("%%.*$");
    case Pattern::keyword: return QString::fromLatin1(detail::kKeywords);
    case Pattern::arrow: return QString::fromLatin1(detail::kArrows);
    case Pattern::string: return QStringLiteral("\"[^\"]*\"");
    case Pattern::bracketLabel: return QString::fromLatin1(detail::kBrackets);
    case Pattern::pipeLabel: break;
    }
    return QStringLiteral("\\|[^|]+\\|");
}

QString ecmaFlags(Pattern p) { return p == Pattern::comment ? QStringLiteral("gm") : QStringLiteral("g"); }

}  // namespace mermaid_highlight
