#include "core/doc_codec/hand_patterns.h"

#include "core/doc_codec/ecma_regex.h"

namespace doc_codec::hand_patterns {

namespace {

qsizetype skipSpaces(QStringView s, qsizetype i) {
    while (i < s.size() && isSpace(s.at(i))) ++i;
    return i;
}

qsizetype skipRun(QStringView s, qsizetype i, QChar c) {
    while (i < s.size() && s.at(i) == c) ++i;
    return i;
}

// "(.*)$" from `i`: whether the rest holds no line terminator, in text the
// engine would match at all.
bool restIsOneLine(QStringView s, qsizetype i) {
    for (; i < s.size(); ++i) {
        if (isLineTerminator(s.at(i))) return false;
    }
    return s.isValidUtf16();
}

// "\s+(.*)$" from `i`: where the last group starts (after all the white
// space, which may hold line terminators), or -1.
qsizetype spacedRest(QStringView s, qsizetype i) {
    if (i >= s.size() || !isSpace(s.at(i))) return -1;
    i = skipSpaces(s, i);
    return restIsOneLine(s, i) ? i : -1;
}

bool isListMark(QChar c) { return c == u'-' || c == u'*' || c == u'+'; }

// A run of one character between white space only, its length or -1. Text of
// white space and ASCII only is valid UTF-16.
qsizetype lonelyRun(QStringView s, QChar c) {
    const qsizetype from = skipSpaces(s, 0);
    const qsizetype to = skipRun(s, from, c);
    return skipSpaces(s, to) == s.size() ? to - from : -1;
}

// "~~(.+?)~~" and "\*\*(.+?)\*\*".
std::optional<InlineMatch> doubled(QStringView t, qsizetype from, QChar c) {
    const qsizetype n = t.size();
    for (qsizetype i = t.indexOf(c, from); i >= 0 && i + 1 < n; i = t.indexOf(c, i + 1)) {
        if (t.at(i + 1) != c) continue;
        // One character at least, no line terminator, up to the first pair.
        for (qsizetype k = i + 2; k + 1 < n && !isLineTerminator(t.at(k)); ++k) {
            if (k > i + 2 && t.at(k) == c && t.at(k + 1) == c) return InlineMatch{i, k + 2, i + 2, k};
        }
    }
    return std::nullopt;
}

}  // namespace

bool isSpace(QChar c) { return c.unicode() != 0x85 && isCodecSpace(c); }

bool isLineTerminator(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

// "^\s{0,3}(#{1,6})\s+(.*)$"
std::optional<LinePrefix> heading(QStringView s) {
    qsizetype i = 0;
    while (i < 3 && i < s.size() && isSpace(s.at(i))) ++i;
    const qsizetype hashes = skipRun(s, i, u'#') - i;
    if (hashes < 1 || hashes > 6) return std::nullopt;
    const qsizetype body = spacedRest(s, i + hashes);
    if (body < 0) return std::nullopt;
    return LinePrefix{hashes, QChar(), body};
}

// "^(\s*)[-*+]\s+\[( |x|X)\]\s+(.*)$"
std::optional<LinePrefix> task(QStringView s) {
    const qsizetype indent = skipSpaces(s, 0);
    if (indent >= s.size() || !isListMark(s.at(indent))) return std::nullopt;
    const qsizetype open = skipSpaces(s, indent + 1);
    if (open == indent + 1 || open + 2 >= s.size() || s.at(open) != u'[' || s.at(open + 2) != u']') return std::nullopt;
    const QChar mark = s.at(open + 1);
    if (mark != u' ' && mark != u'x' && mark != u'X') return std::nullopt;
    const qsizetype body = spacedRest(s, open + 3);
    if (body < 0) return std::nullopt;
    return LinePrefix{indent, mark, body};
}

// "^(\s*)[-*+]\s+(.*)$"
std::optional<LinePrefix> bullet(QStringView s) {
    const qsizetype indent = skipSpaces(s, 0);
    if (indent >= s.size() || !isListMark(s.at(indent))) return std::nullopt;
    const qsizetype body = spacedRest(s, indent + 1);
    if (body < 0) return std::nullopt;
    return LinePrefix{indent, QChar(), body};
}

// "^(\s*)(\d+)\.\s+(.*)$", ASCII digits.
std::optional<LinePrefix> numbered(QStringView s) {
    const qsizetype indent = skipSpaces(s, 0);
    qsizetype i = indent;
    while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9') ++i;
    if (i == indent || i >= s.size() || s.at(i) != u'.') return std::nullopt;
    const qsizetype body = spacedRest(s, i + 1);
    if (body < 0) return std::nullopt;
    return LinePrefix{indent, QChar(), body};
}

// "^(\s*)(>+)\s*(.*)$"
std::optional<LinePrefix> quote(QStringView s) {
    const qsizetype indent = skipSpaces(s, 0);
    if (indent >= s.size() || s.at(indent) != u'>') return std::nullopt;
    const qsizetype body = skipSpaces(s, skipRun(s, indent, u'>'));
    if (!restIsOneLine(s, body)) return std::nullopt;
    return LinePrefix{indent, QChar(), body};
}

// "^\s*```"
bool lineFence(QStringView s) { return s.sliced(skipSpaces(s, 0)).startsWith(u"```") && s.isValidUtf16(); }

// "^\s*\$\$\s*$"
bool mathFence(QStringView s) { return lonelyRun(s, u'$') == 2; }

// "^\s*(?:-{3,}|\*{3,}|_{3,})\s*$"
bool rule(QStringView s) {
    const qsizetype i = skipSpaces(s, 0);
    return i < s.size() && (s.at(i) == u'-' || s.at(i) == u'*' || s.at(i) == u'_') && lonelyRun(s, s.at(i)) >= 3;
}

// "^\s*\s*$"
bool blank(QStringView s) { return skipSpaces(s, 0) == s.size(); }

// "^:?-{3,}:?$"
bool separatorCell(QStringView s) {
    qsizetype i = s.startsWith(u':') ? 1 : 0;
    const qsizetype dashes = skipRun(s, i, u'-') - i;
    i += dashes;
    if (i < s.size() && s.at(i) == u':') ++i;
    return dashes >= 3 && i == s.size();
}

// "`([^`]*)`"
std::optional<InlineMatch> code(QStringView t, qsizetype from) {
    const qsizetype open = t.indexOf(u'`', from);
    if (open < 0) return std::nullopt;
    const qsizetype close = t.indexOf(u'`', open + 1);
    if (close < 0) return std::nullopt;
    return InlineMatch{open, close + 1, open + 1, close};
}

std::optional<InlineMatch> strike(QStringView t, qsizetype from) { return doubled(t, from, u'~'); }

std::optional<InlineMatch> bold(QStringView t, qsizetype from) { return doubled(t, from, u'*'); }

// "(?<!\*)\*(?!\*)(.+?)(?<!\*)\*(?!\*)"
std::optional<InlineMatch> italic(QStringView t, qsizetype from) {
    const qsizetype n = t.size();
    auto single = [&](qsizetype i) {
        return t.at(i) == u'*' && (i == 0 || t.at(i - 1) != u'*') && (i + 1 >= n || t.at(i + 1) != u'*');
    };
    for (qsizetype i = t.indexOf(u'*', from); i >= 0; i = t.indexOf(u'*', i + 1)) {
        if (!single(i)) continue;
        for (qsizetype k = i + 1; k < n && !isLineTerminator(t.at(k)); ++k) {
            if (k > i + 1 && single(k)) return InlineMatch{i, k + 1, i + 1, k};
        }
    }
    return std::nullopt;
}

// "\[\[([^\]]+?)\]\]": the group ends at the first "]" after the brackets,
// which must be the first of two.
std::optional<InlineMatch> wikiLink(QStringView t, qsizetype from) {
    const qsizetype n = t.size();
    for (qsizetype i = t.indexOf(u"[[", from); i >= 0; i = t.indexOf(u"[[", i + 1)) {
        const qsizetype close = t.indexOf(u']', i + 2);
        if (close < 0) return std::nullopt;
        if (close > i + 2 && close + 1 < n && t.at(close + 1) == u']') return InlineMatch{i, close + 2, i + 2, close};
    }
    return std::nullopt;
}

// "\[([^\]]+)\]\(([^)]+)\)": each group runs to the first character that
// ends it.
std::optional<InlineMatch> webLink(QStringView t, qsizetype from) {
    const qsizetype n = t.size();
    for (qsizetype i = t.indexOf(u'[', from); i >= 0; i = t.indexOf(u'[', i + 1)) {
        const qsizetype label = t.indexOf(u']', i + 1);
        if (label < 0) return std::nullopt;
        if (label == i + 1 || label + 1 >= n || t.at(label + 1) != u'(') continue;
        const qsizetype close = t.indexOf(u')', label + 2);
        if (close < 0) return std::nullopt;
        if (close > label + 2) return InlineMatch{i, close + 1, i + 1, label};
    }
    return std::nullopt;
}

}  // namespace doc_codec::hand_patterns
