#pragma once
// The codec's most used patterns (ecma_regex.cpp, by the names given) read by
// hand. The Markdown reader tries several of them on every line and the inline
// reader several on every styled one, and a QRegularExpression match costs
// more than reading the whole line. Each answers as its pattern does: the same
// match and groups, down to the dialect's white space and line terminators.
#include <QtCore/QStringView>

#include <optional>

namespace doc_codec::hand_patterns {

// ECMAScript's "\s": the codec's white space less U+0085.
bool isSpace(QChar c);
// What "." does not match.
bool isLineTerminator(QChar c);

// A match of a line pattern: the length of its first group (the leading white
// space, or a heading's "#" run), the character in a task's brackets, and
// where its last group, "(.*)$", starts.
struct LinePrefix {
    qsizetype lead = 0;
    QChar mark;
    qsizetype body = 0;
};

// The line patterns match nothing in text that is not valid UTF-16, as the
// regular expression engine does.
std::optional<LinePrefix> heading(QStringView line);   // md_heading
std::optional<LinePrefix> task(QStringView line);      // md_task
std::optional<LinePrefix> bullet(QStringView line);    // md_bullet
std::optional<LinePrefix> numbered(QStringView line);  // md_numbered
std::optional<LinePrefix> quote(QStringView line);     // md_quote
bool lineFence(QStringView line);                      // md_line_fence
bool mathFence(QStringView line);                      // md_math_fence
bool rule(QStringView line);                           // hr_text
bool blank(QStringView line);                          // md_blank
bool separatorCell(QStringView cell);                  // md_table_separator_cell

// A match of an inline pattern: all of it, [start, end), and its first group.
struct InlineMatch {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype groupStart = 0;
    qsizetype groupEnd = 0;
};

// The leftmost match at or after `from`, as a global match finds them one
// after another (look-behinds see the text before `from`). The text must be
// valid UTF-16: a caller that searches one text many times checks that once.
std::optional<InlineMatch> code(QStringView text, qsizetype from);    // style_code
std::optional<InlineMatch> strike(QStringView text, qsizetype from);  // style_strike
std::optional<InlineMatch> bold(QStringView text, qsizetype from);    // style_bold
std::optional<InlineMatch> italic(QStringView text, qsizetype from);  // style_italic
std::optional<InlineMatch> wikiLink(QStringView text, qsizetype from);  // wiki_link
// web_link's second group, the address, is [groupEnd + 2, end - 1).
std::optional<InlineMatch> webLink(QStringView text, qsizetype from);  // web_link

}  // namespace doc_codec::hand_patterns
