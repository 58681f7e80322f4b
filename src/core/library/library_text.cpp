#include "core/library/library_text.h"

#include "core/doc_codec/ecma_regex.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tessik::detail_library_text {

// The stored rules were written as script patterns: \s takes Unicode spaces
// (U+3000 among them), \d stays ASCII.
QRegularExpression rx(const char* pattern, bool multiline = false) {
    QRegularExpression re = doc_codec::ecmaRegex(QString::fromUtf8(pattern));
    if (multiline) re.setPatternOptions(re.patternOptions() | QRegularExpression::MultilineOption);
    return re;
}

qsizetype safeStart(const QString& s, qsizetype i) {
    if (i > 0 && i < s.size() && s.at(i).isLowSurrogate() && s.at(i - 1).isHighSurrogate()) return i - 1;
    return i;
}

qsizetype safeEnd(const QString& s, qsizetype i) {
    if (i > 0 && i < s.size() && s.at(i).isLowSurrogate() && s.at(i - 1).isHighSurrogate()) return i + 1;
    return i;
}

}  // namespace tessik::detail_library_text

namespace library {

namespace dlt = tessik::detail_library_text;

LoweredText::LoweredText(const QString& original) : lowered_(original.toLower()), originalSize_(original.size()) {
    if (lowered_.size() == original.size()) return;
    // Lengths differ: lower each code point on its own to know its origin.
    lowered_.clear();
    origin_.reserve(original.size() + 1);
    qsizetype i = 0;
    while (i < original.size()) {
        const qsizetype len =
            original.at(i).isHighSurrogate() && i + 1 < original.size() && original.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString part = original.mid(i, len).toLower();
        for (qsizetype k = 0; k < part.size(); ++k) origin_.push_back(i);
        lowered_ += part;
        i += len;
    }
    origin_.push_back(original.size());
}

qsizetype LoweredText::originalIndex(qsizetype i) const {
    if (origin_.isEmpty()) return std::clamp<qsizetype>(i, 0, originalSize_);
    return origin_.at(std::clamp<qsizetype>(i, 0, origin_.size() - 1));
}

std::pair<qsizetype, qsizetype> LoweredText::originalSpan(qsizetype start, qsizetype length) const {
    const qsizetype a = originalIndex(start);
    qsizetype b = originalIndex(start + length);
    // A match ending inside one original character's expansion takes all of it.
    if (!origin_.isEmpty() && start + length > 0 && start + length < origin_.size() &&
        origin_.at(start + length) == origin_.at(start + length - 1)) {
        qsizetype j = start + length;
        while (j < origin_.size() - 1 && origin_.at(j) == origin_.at(start + length - 1)) ++j;
        b = origin_.at(j);
    }
    return {a, b - a};
}

QString normalizedQuery(const QString& text) { return doc_codec::codecTrimmed(text).toLower(); }

int countOccurrences(const QString& text, const QString& q) {
    if (q.isEmpty()) return 0;
    const QString lowered = text.toLower();
    int n = 0;
    qsizetype at = 0;
    while ((at = lowered.indexOf(q, at)) >= 0) {
        ++n;
        at += q.size();
    }
    return n;
}

std::optional<QString> firstSnippet(const QString& body, const QString& q) {
    if (q.isEmpty()) return std::nullopt;
    const LoweredText lowered(body);
    const qsizetype idx = lowered.text().indexOf(q);
    if (idx < 0) return std::nullopt;
    const auto [start, length] = lowered.originalSpan(idx, q.size());
    const qsizetype from = dlt::safeStart(body, std::max<qsizetype>(0, start - 60));
    const qsizetype to = dlt::safeEnd(body, std::min<qsizetype>(body.size(), start + length + 60));
    QString out = body.mid(from, to - from);
    if (from > 0) out.prepend(QChar(0x2026));
    if (to < body.size()) out.append(QChar(0x2026));
    return out;
}

QList<std::pair<qsizetype, qsizetype>> highlightRanges(const QString& text, const QString& highlight) {
    QList<std::pair<qsizetype, qsizetype>> out;
    if (doc_codec::codecTrimmed(highlight).isEmpty()) return out;
    const QString h = highlight.toLower();
    const LoweredText lowered(text);
    qsizetype at = 0;
    while ((at = lowered.text().indexOf(h, at)) >= 0) {
        out.push_back(lowered.originalSpan(at, h.size()));
        at += h.size();
    }
    return out;
}

QString leftUnits(const QString& text, qsizetype n) {
    if (text.size() <= n) return text;
    qsizetype cut = n;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
    return text.left(cut);
}

std::optional<QString> foldedExcerpt(const QString& text) {
    static const QRegularExpression space = dlt::rx(R"(\s+)");
    QString s = text;
    s.replace(space, QStringLiteral(" "));
    s = doc_codec::codecTrimmed(s);
    if (s.isEmpty()) return std::nullopt;
    return leftUnits(s, 80);
}

std::optional<QString> plainExcerpt(const QString& body) {
    static const QRegularExpression heading = dlt::rx(R"(^#{1,6}\s+)", true);
    static const QRegularExpression emphasis = dlt::rx(R"(\*{1,3}|_{1,3})");
    static const QRegularExpression strike = dlt::rx(R"(~~)");
    static const QRegularExpression ticks = dlt::rx(R"(`{1,3})");
    static const QRegularExpression task = dlt::rx(R"(^\s*-\s*\[[ x]\]\s*)", true);
    static const QRegularExpression bullet = dlt::rx(R"(^\s*[-*+]\s+)", true);
    static const QRegularExpression numbered = dlt::rx(R"(^\s*\d+\.\s+)", true);
    static const QRegularExpression quote = dlt::rx(R"(^\s*>\s?)", true);
    static const QRegularExpression image = dlt::rx(R"(!\[([^\]]*)\]\([^)]*\))");
    static const QRegularExpression link = dlt::rx(R"(\[([^\]]*)\]\([^)]*\))");
    static const QRegularExpression lineBreak = dlt::rx(R"(\r?\n)");
    QString s = doc_codec::codecTrimmed(body);
    if (s.isEmpty()) return std::nullopt;
    s.remove(heading);
    s.remove(emphasis);
    s.remove(strike);
    s.remove(ticks);
    s.remove(task);
    s.remove(bullet);
    s.remove(numbered);
    s.remove(quote);
    s.replace(image, QStringLiteral("\\1"));
    s.replace(link, QStringLiteral("\\1"));
    s.replace(lineBreak, QStringLiteral(" "));
    return foldedExcerpt(s);
}

}  // namespace library
