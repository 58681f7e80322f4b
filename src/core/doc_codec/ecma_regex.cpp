#include "core/doc_codec/ecma_regex.h"

#include <QtCore/QHash>

namespace doc_codec {

namespace detail_ecma_regex {

// ECMAScript WhiteSpace and LineTerminator, as listed inside a class.
const QString kSpaceClassBody = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
const QString kDigitBody = QStringLiteral("0-9");
const QString kWordBody = QStringLiteral("A-Za-z0-9_");

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace detail_ecma_regex

QString ecmaToPcre(const QString& src, bool multiline) {
    using namespace detail_ecma_regex;
    QString out;
    out.reserve(src.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar c = src.at(i);
        if (c == u'\\' && i + 1 < src.size()) {
            const QChar n = src.at(i + 1);
            ++i;
            if (n == u'u' && i + 4 < src.size() && isHex(src.at(i + 1)) && isHex(src.at(i + 2)) &&
                isHex(src.at(i + 3)) && isHex(src.at(i + 4))) {
                out += QStringLiteral("\\x{") + src.mid(i + 1, 4) + u'}';
                i += 4;
                continue;
            }
            switch (n.unicode()) {
            case u's':
                out += inClass ? kSpaceClassBody : u'[' + kSpaceClassBody + u']';
                continue;
            case u'S':
                out += QStringLiteral("[^") + kSpaceClassBody + u']';
                continue;
            case u'd':
                out += inClass ? kDigitBody : u'[' + kDigitBody + u']';
                continue;
            case u'D':
                out += QStringLiteral("[^") + kDigitBody + u']';
                continue;
            case u'w':
                out += inClass ? kWordBody : u'[' + kWordBody + u']';
                continue;
            case u'W':
                out += QStringLiteral("[^") + kWordBody + u']';
                continue;
            case u'/':
                out += u'/';
                continue;
            default:
                out += c;
                out += n;
                continue;
            }
        }
        if (inClass) {
            if (c == u']') inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            inClass = true;
            out += c;
            // A leading "]" or "^]" is literal in PCRE but ends an empty class in
            // ECMAScript; no codec pattern writes one.
            continue;
        }
        if (c == u'.') {
            out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
            continue;
        }
        if (c == u'$') {
            out += multiline ? QStringLiteral("(?![^\\n\\r\\x{2028}\\x{2029}])") : QStringLiteral("\\z");
            continue;
        }
        if (c == u'^' && multiline) {
            out += QStringLiteral("(?<![^\\n\\r\\x{2028}\\x{2029}])");
            continue;
        }
        out += c;
    }
    return out;
}

QRegularExpression ecmaRegex(const QString& ecmaSource, bool ignoreCase) {
    QRegularExpression::PatternOptions opts = QRegularExpression::NoPatternOption;
    if (ignoreCase) opts |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(ecmaToPcre(ecmaSource), opts);
    re.optimize();
    return re;
}

const QList<NamedPattern>& codecPatterns() {
    static const QList<NamedPattern> list = {
        // Typed list prefixes of a paragraph.
        {QStringLiteral("typed_todo"), QStringLiteral("^(\\s*)(\\u2610|\\u2611)\\s+")},
        {QStringLiteral("typed_bullet"), QStringLiteral("^(\\s*)\\u2022\\s+")},
        {QStringLiteral("typed_ordered"), QStringLiteral("^(\\s*)(\\d+)\\)\\s+")},
        {QStringLiteral("hr_text"), QStringLiteral("^\\s*(?:-{3,}|\\*{3,}|_{3,})\\s*$")},
        // Inline Markdown read into sentinel pairs, in the order they run.
        {QStringLiteral("style_code"), QStringLiteral("`([^`]*)`")},
        {QStringLiteral("style_strike"), QStringLiteral("~~(.+?)~~")},
        {QStringLiteral("style_underline"), QStringLiteral("<u>(.+?)<\\/u>"), true},
        {QStringLiteral("style_sup"), QStringLiteral("<sup>(.*?)<\\/sup>"), true},
        {QStringLiteral("style_sub"), QStringLiteral("<sub>(.*?)<\\/sub>"), true},
        {QStringLiteral("style_bold"), QStringLiteral("\\*\\*(.+?)\\*\\*")},
        {QStringLiteral("style_italic"), QStringLiteral("(?<!\\*)\\*(?!\\*)(.+?)(?<!\\*)\\*(?!\\*)")},
        // Links written out in the text.
        {QStringLiteral("wiki_link"), QStringLiteral("\\[\\[([^\\]]+?)\\]\\]")},
        {QStringLiteral("web_link"), QStringLiteral("\\[([^\\]]+)\\]\\(([^)]+)\\)")},
        {QStringLiteral("plain_url"),
         QStringLiteral("\\b(?:https?:\\/\\/|www\\.)[^\\s<>()\\[\\]{}\"'\\uFF0C\\u3002\\uFF01\\uFF1F\\uFF1B\\uFF1A\\u3001]+"),
         true},
        // Export line prefixes.
        {QStringLiteral("md_line_fence"), QStringLiteral("^\\s*```")},
        {QStringLiteral("md_line_rule"), QStringLiteral("^\\u2015\\u2015{6,}$")},
        {QStringLiteral("md_line_quote"), QStringLiteral("^(\\s*)(>+)(\\s*)(.*)$")},
        {QStringLiteral("md_line_heading"), QStringLiteral("^(\\uFF03{1,6})\\s+(.*)$")},
        {QStringLiteral("md_line_task"), QStringLiteral("^(\\s*)(\\u2611|\\u2610)\\s+(.*)$")},
        {QStringLiteral("md_line_bullet"), QStringLiteral("^(\\s*)([\\u2022\\u25E6\\u25AA])\\s+(.*)$")},
        {QStringLiteral("md_line_ordered"), QStringLiteral("^(\\s*)(\\d+)\\)\\s+(.*)$")},
        {QStringLiteral("restore_italic"), QStringLiteral("\\u2062([^\\u2062]+)\\u2062")},
        {QStringLiteral("restore_bold"), QStringLiteral("\\u2061([^\\u2061]+)\\u2061")},
        {QStringLiteral("restore_strike"), QStringLiteral("\\u2064([^\\u2064]+)\\u2064")},
        {QStringLiteral("restore_underline"), QStringLiteral("\\u2065([^\\u2065]+)\\u2065")},
        {QStringLiteral("restore_sup"), QStringLiteral("\\uE000([^\\uE000]*)\\uE000")},
        {QStringLiteral("restore_sub"), QStringLiteral("\\uE001([^\\uE001]*)\\uE001")},
        {QStringLiteral("cell_bar"), QStringLiteral("(?<!\\\\)\\|")},
        // Block constructs of the Markdown reader, tested against one line.
        {QStringLiteral("md_blank"), QStringLiteral("^\\s*\\s*$"), true},
        {QStringLiteral("md_attachment"),
         QStringLiteral("^\\[(.*?)\\]\\((att:\\/\\/[^)]+|attachment:\\/\\/[^)]+|qv:\\/\\/asset\\/[^)]+)\\)\\s*$"), true},
        {QStringLiteral("md_reference"),
         QStringLiteral("^(!?)\\[\\[([^\\]#\\?]+)(?:#\\^([^\\]\\?]+))?(?:\\?([^\\]]+))?\\]\\]$")},
        {QStringLiteral("md_embed"), QStringLiteral("^!\\[\\[([^\\]]+)\\]\\]$")},
        {QStringLiteral("md_math_fence"), QStringLiteral("^\\s*\\$\\$\\s*$")},
        {QStringLiteral("md_image"), QStringLiteral("^!\\[(.*?)\\]\\((.+?)\\)\\s*$")},
        {QStringLiteral("md_inline_image"), QStringLiteral("!\\[(.*?)\\]\\((.+?)\\)")},
        {QStringLiteral("md_div_align"), QStringLiteral("align=[\"\\u0027]?\\s*(left|center|right)\\s*[\"\\u0027]?"), true},
        {QStringLiteral("md_summary"), QStringLiteral("<summary>(.*?)<\\/summary>")},
        {QStringLiteral("md_caption"), QStringLiteral("^\\*(?!\\*)([^*]+)\\*(?!\\*)$|^_(?!_)([^_]+)_(?!_)$")},
        {QStringLiteral("md_quote"), QStringLiteral("^(\\s*)(>+)\\s*(.*)$")},
        {QStringLiteral("md_table_line"), QStringLiteral("^\\s*\\|")},
        {QStringLiteral("md_table_separator_cell"), QStringLiteral("^:?-{3,}:?$")},
        {QStringLiteral("md_heading"), QStringLiteral("^\\s{0,3}(#{1,6})\\s+(.*)$")},
        {QStringLiteral("md_task"), QStringLiteral("^(\\s*)[-*+]\\s+\\[( |x|X)\\]\\s+(.*)$")},
        {QStringLiteral("md_bullet"), QStringLiteral("^(\\s*)[-*+]\\s+(.*)$")},
        {QStringLiteral("md_numbered"), QStringLiteral("^(\\s*)(\\d+)\\.\\s+(.*)$")},
        // Paragraphs that still start like a list after the scan, and the due
        // comment a task line may end with.
        {QStringLiteral("prefix_numbering"), QStringLiteral("^(\\d+)([.)])\\s+")},
        {QStringLiteral("task_due_comment"), QStringLiteral("\\s*<!--\\s*due:([^\\s]+)(?:\\s+remind:(\\d+))?\\s*-->$")},
        {QStringLiteral("fullwidth_numbered"), QStringLiteral("^\\d+\\.\\s")},
        // Export: a line that already starts with a heading mark.
        {QStringLiteral("md_heading_mark"), QStringLiteral("^\\s*#{1,6}\\s+")},
        {QStringLiteral("md_legacy_todo_mark"), QStringLiteral("^[\\u2610\\u2611]\\s")},
        {QStringLiteral("md_legacy_ol_mark"), QStringLiteral("^\\d+\\)\\s")},
        {QStringLiteral("md_legacy_ul_mark"), QStringLiteral("^\\u2022\\s")},
        // Markdown typed into a paragraph, read while the user types.
        {QStringLiteral("typing_quote"), QStringLiteral("^([\\u200B\\s]{0,10})(>+)(\\s+)(.*)$")},
        {QStringLiteral("typing_heading"), QStringLiteral("^([\\u200B\\s]{0,10})([#\\uFF03]{1,6})(\\s+)(.*)$")},
        // The same prefixes in a paragraph's new text, and a whole-line formula.
        {QStringLiteral("prefix_quote"), QStringLiteral("^(\\s{0,3})(>+)(\\s+)(.*)$")},
        {QStringLiteral("prefix_heading"), QStringLiteral("^(\\s{0,3})([#\\uFF03]{1,6})(\\s+)(.*)$")},
        {QStringLiteral("block_formula"), QStringLiteral("^\\s*\\$\\$(.+?)\\$\\$\\s*$")},
        // List lines typed inside one paragraph, continued by Enter.
        {QStringLiteral("smart_list_bullet"), QStringLiteral("^(\\s*)([\\u2022\\u25E6\\u25AA] )")},
        {QStringLiteral("smart_list_task"), QStringLiteral("^(\\s*)([\\u2610\\u2611] )")},
        {QStringLiteral("smart_list_ordered"), QStringLiteral("^(\\s*)(\\d+\\)\\s)")},
        // A wiki link still written out, shortest first.
        {QStringLiteral("literal_wiki_link"), QStringLiteral("\\[\\[.*?\\]\\]")},
    };
    return list;
}

const QRegularExpression& codecPattern(const QString& name) {
    static const QHash<QString, QRegularExpression> compiled = [] {
        QHash<QString, QRegularExpression> h;
        for (const NamedPattern& p : codecPatterns()) h.insert(p.name, ecmaRegex(p.source, p.ignoreCase));
        return h;
    }();
    auto it = compiled.constFind(name);
    Q_ASSERT_X(it != compiled.cend(), "codecPattern", qPrintable(name));
    return *it;
}

bool isCodecSpace(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
           u == 0x3000 || u == 0xFEFF;
}

QString codecTrimmed(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isCodecSpace(s.at(b))) ++b;
    while (e > b && isCodecSpace(s.at(e - 1))) --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

}  // namespace doc_codec
