#include "core/doc_codec/inline_styling.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/hand_patterns.h"
#include "core/links/link_syntax.h"

#include <QtCore/QRegularExpression>

#include <optional>

namespace doc_codec {

namespace detail_inline_styling {

using docedit::AttributedText;

// Every match replaced by sentinel + group 1 + sentinel. Every match holds
// `needle`: a line without it is not searched, and most lines hold none of
// the marks.
QString wrapMatches(const QString& text, const QRegularExpression& re, QChar sentinel, QChar needle) {
    if (!text.contains(needle)) return text;
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    if (!it.hasNext()) return text;
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += sentinel;
        out += m.captured(1);
        out += sentinel;
        last = m.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out;
}

// As wrapMatches, with a pattern read by hand (hand_patterns.h).
template <class Find>
QString wrapFound(const QString& text, QChar sentinel, QChar needle, Find find) {
    if (!text.contains(needle)) return text;
    std::optional<hand_patterns::InlineMatch> m = find(QStringView(text), 0);
    if (!m) return text;
    // A match gives up at least as many characters as its two sentinels.
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (; m; m = find(QStringView(text), m->end)) {
        out += QStringView(text).sliced(last, m->start - last);
        out += sentinel;
        out += QStringView(text).sliced(m->groupStart, m->groupEnd - m->groupStart);
        out += sentinel;
        last = m->end;
    }
    out += QStringView(text).sliced(last);
    return out;
}

// Pairs the occurrences of `sentinel` in order; both ends of a pair get the
// hidden marker, the characters between (when any) `style`. `markEmptyPairs`
// hides the sentinels of a pair with nothing between too.
void stylePairs(AttributedText& text, QChar sentinel, const QString& style, bool markEmptyPairs) {
    const QString& t = text.text();
    if (!t.contains(sentinel)) return;
    const auto& marker = docedit::named(ids::kInlineCodeMarker);
    int open = -1;
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) != sentinel) continue;
        if (open < 0) {
            open = i;
            continue;
        }
        const bool hasInner = i - open > 1;
        if (hasInner || markEmptyPairs) {
            text.tryAddAttribution(marker, open, open);
            text.tryAddAttribution(marker, i, i);
        }
        if (hasInner) text.tryAddAttribution(docedit::named(style), open + 1, i - 1);
        open = -1;
    }
}

}  // namespace detail_inline_styling

QString replaceInlineMathDollarWithPlaceholder(const QString& text, QStringList& latex) {
    if (!text.contains(u'$')) return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    auto escaped = [&](qsizetype i) { return i > 0 && text.at(i - 1) == u'\\'; };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'$') {
            out += c;
            continue;
        }
        if (i + 1 < n && text.at(i + 1) == u'$' && !escaped(i)) {
            out += QStringLiteral("$$");
            ++i;
            continue;
        }
        if (escaped(i)) {
            out += c;
            continue;
        }
        qsizetype close = -1;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (text.at(j) != u'$' || escaped(j)) continue;
            if (j + 1 < n && text.at(j + 1) == u'$') continue;
            close = j;
            break;
        }
        if (close < 0) {
            out += c;
            continue;
        }
        latex.append(text.mid(i + 1, close - i - 1));
        out += QChar(kObjectReplacement);
        i = close;
    }
    return out;
}

docedit::AttributedText applyVisualStylesFromSentinels(const QString& text) {
    using namespace detail_inline_styling;
    docedit::AttributedText out(text);
    stylePairs(out, QChar(kSentinelBold), docedit::attr::kBold, true);
    stylePairs(out, QChar(kSentinelItalic), docedit::attr::kItalics, true);
    stylePairs(out, QChar(kSentinelStrike), docedit::attr::kStrikethrough, true);
    stylePairs(out, QChar(kSentinelUnderline), docedit::attr::kUnderline, true);
    stylePairs(out, QChar(kSentinelSuperscript), docedit::attr::kSuperscript, true);
    stylePairs(out, QChar(kSentinelSubscript), docedit::attr::kSubscript, true);
    return out;
}

docedit::AttributedText toDisplayWithStyling(const QString& line, bool inFence) {
    using namespace detail_inline_styling;
    if (inFence) return docedit::AttributedText(line);

    // Looked up once: every styled line tries each of them.
    static const QRegularExpression& underline = codecPattern(QStringLiteral("style_underline"));
    static const QRegularExpression& sup = codecPattern(QStringLiteral("style_sup"));
    static const QRegularExpression& sub = codecPattern(QStringLiteral("style_sub"));
    QString t = line;
    // Text that is not valid UTF-16 matches none of the patterns, and the
    // wrapping keeps it valid or not.
    if (QStringView(line).isValidUtf16()) {
        t = wrapFound(t, QChar(kSentinelCode), u'`', hand_patterns::code);
        t = wrapFound(t, QChar(kSentinelStrike), u'~', hand_patterns::strike);
        t = wrapMatches(t, underline, QChar(kSentinelUnderline), u'<');
        t = wrapMatches(t, sup, QChar(kSentinelSuperscript), u'<');
        t = wrapMatches(t, sub, QChar(kSentinelSubscript), u'<');
        t = wrapFound(t, QChar(kSentinelBold), u'*', hand_patterns::bold);
        t = wrapFound(t, QChar(kSentinelItalic), u'*', hand_patterns::italic);
    }

    QStringList formulas;
    t = replaceInlineMathDollarWithPlaceholder(t, formulas);
    docedit::AttributedText styled = applyVisualStylesFromSentinels(t);

    if (!formulas.isEmpty()) {
        // Every U+FFFC in order takes the next formula while any is left.
        docedit::AttributedText withPlaceholders;
        qsizetype next = 0;
        qsizetype segment = 0;
        for (qsizetype i = 0; i < t.size() && next < formulas.size(); ++i) {
            if (t.at(i) != QChar(kObjectReplacement)) continue;
            withPlaceholders.insert(withPlaceholders.length(), t.mid(segment, i - segment));
            withPlaceholders.insertPlaceholder(withPlaceholders.length(),
                                               std::make_shared<docedit::InlineMathPlaceholder>(formulas.at(next++)));
            segment = i + 1;
        }
        withPlaceholders.insert(withPlaceholders.length(), t.mid(segment));
        for (const auto& s : styled.spans()) withPlaceholders.tryAddAttribution(s.attribution, s.start, s.end);
        styled = std::move(withPlaceholders);
    }

    stylePairs(styled, QChar(kSentinelCode), docedit::attr::kCode, true);
    links::applyWikiLinkSyntax(styled);
    links::applyPlainUrlAttribution(styled);
    if (styled.text().contains(QChar(kSentinelMath))) {
        stylePairs(styled, QChar(kSentinelMath), ids::kMathInline, false);
    }
    return styled;
}

}  // namespace doc_codec
