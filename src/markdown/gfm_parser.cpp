#include "markdown/gfm_parser.h"

#include <QtCore/QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace detail_gfm_parser {

// cmark-gfm takes "[" and "\" before any extension could, so the app's
// syntaxes are found first and each match stands in the text as a token of
// private-use characters, which cmark passes through as plain text. Where the
// parser shows text as written (code, raw HTML, link targets) a token gives
// back its source; elsewhere it becomes the syntax's element.
constexpr char16_t kOpen = u'\uE000';
constexpr char16_t kClose = u'\uE001';

struct Token {
    MdNode node;
    QString source;
    enum Kind { Literal, Inline, Block } kind = Inline;
};

struct Tokens {
    std::vector<Token> list;

    QString add(Token t) {
        list.push_back(std::move(t));
        return QString(QChar(kOpen)) + QString::number(list.size() - 1) + QChar(kClose);
    }

    // The token that starts at i, with its end (one past kClose).
    const Token* at(QStringView s, qsizetype i, qsizetype* end) const {
        if (i >= s.size() || s[i] != kOpen) return nullptr;
        qsizetype j = i + 1;
        quint64 n = 0;
        while (j < s.size() && s[j].isDigit() && j - i < 12) n = n * 10 + (s[j++].unicode() - u'0');
        if (j == i + 1 || j >= s.size() || s[j] != kClose || n >= list.size()) return nullptr;
        *end = j + 1;
        return &list[n];
    }

    QString restore(QStringView s, int depth = 0) const {
        if (!s.contains(QChar(kOpen))) return s.toString();
        QString out;
        for (qsizetype i = 0; i < s.size();) {
            qsizetype end = 0;
            if (const Token* t = at(s, i, &end); t && depth < 4) {
                out += restore(t->source, depth + 1);
                i = end;
            } else {
                out += s[i++];
            }
        }
        return out;
    }
};

// Next place of a needle at or after a position; searches resume where the
// last one ended while positions grow, so a scan stays linear.
class Finder {
public:
    Finder(QStringView text, QStringView needle) : text_(text), needle_(needle) {}
    qsizetype next(qsizetype from) {
        if (from < lastFrom_ || (found_ >= 0 && found_ < from) || found_ == -2) found_ = text_.indexOf(needle_, from);
        lastFrom_ = from;
        return found_;
    }

private:
    QStringView text_;
    QStringView needle_;
    qsizetype found_ = -2;
    qsizetype lastFrom_ = 0;
};

bool isAsciiPunct(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
}

// One line of inline text; no syntax of the app crosses a line break.
class LineScanner {
public:
    struct Forms {
        bool preview = false;
        bool formulasOnly = false;
        bool none = false;
    };

    LineScanner(QStringView line, Tokens& tokens, Forms forms)
        : line_(line), tokens_(tokens), preview_(forms.preview && !forms.formulasOnly),
          formulas_(!forms.none), links_(!forms.none && !forms.formulasOnly), markers_(!forms.preview && !forms.none), brace_(line, u"}"), wikiClose_(line, u"]]"),
          parenClose_(line, u"\\)"), markClose_(line, u"=="),
          closers_{Finder(line, u"{/qv-tc}"), Finder(line, u"{/qv-bg}"), Finder(line, u"{/qv-fs}"),
                   Finder(line, u"{/qv-u}")} {
        tableRow_ = line.trimmed().startsWith(u'|');
        // A setext heading's rule of "=" is the block parser's, never marks.
        const QStringView t = line.trimmed();
        setextRule_ = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c == u'='; });
    }

    QString run() {
        QString out;
        qsizetype copied = 0;
        qsizetype i = 0;
        const qsizetype n = line_.size();
        auto put = [&](qsizetype from, qsizetype to, Token t) {
            out += line_.mid(copied, from - copied);
            out += tokens_.add(std::move(t));
            copied = to;
        };
        while (i < n) {
            const QChar c = line_[i];
            qsizetype end = 0;
            if (c == kOpen && tokens_.at(line_, i, &end)) {
                i = end;
            } else if (c == u'`') {
                i = skipCodeSpan(i);
            } else if (c == u'\\') {
                if (formulas_ && i + 1 < n && line_[i + 1] == u'(' && matchParen(i, &end)) {
                    put(i, end, inlineToken(i, end, texInline(line_.mid(i + 2, end - i - 4))));
                    i = end;
                } else {
                    i += (i + 1 < n && isAsciiPunct(line_[i + 1])) ? 2 : 1;
                }
            } else if (c == u'<') {
                i = skipHtml(i);
            } else if (preview_ && !setextRule_ && c == u'=' && i + 1 < n && line_[i + 1] == u'=' && matchMark(i, &end)) {
                put(i, end,
                    inlineToken(i, end,
                                MdNode::element(QStringLiteral("mark"), {},
                                                {MdNode::textNode(tokens_.restore(line_.mid(i + 2, end - i - 4)))})));
                i = end;
            } else if (preview_ && c == u'!' && i + 1 < n && line_[i + 1] == u'[' && matchPipeImage(i, &end)) {
                put(i, end, inlineToken(i, end, pipeImage(i, end)));
                i = end;
            } else if (markers_ && c == u'{' && line_.mid(i).startsWith(u"{qv-")) {
                std::optional<MdNode> node = matchMarker(i, &end);
                if (node) {
                    put(i, end, inlineToken(i, end, std::move(*node)));
                    i = end;
                } else {
                    ++i;
                }
            } else if (links_ && c == u'[' && i + 1 < n && line_[i + 1] == u'[' && matchWiki(i, &end)) {
                put(i, end, inlineToken(i, end, wikiLink(line_.mid(i + 2, end - i - 4))));
                i = end;
            } else if (formulas_ && c == u'$' && matchDollar(i, &end)) {
                put(i, end, inlineToken(i, end, texInline(line_.mid(i + 1, end - i - 2))));
                i = end;
            } else {
                ++i;
            }
        }
        if (copied == 0) return line_.toString();
        out += line_.mid(copied);
        return out;
    }

private:
    Token inlineToken(qsizetype from, qsizetype to, MdNode node) const {
        return Token{std::move(node), line_.mid(from, to - from).toString(), Token::Inline};
    }

    MdNode texInline(QStringView formula) const {
        return MdNode::element(QStringLiteral("tex-inline"), {}, {MdNode::textNode(tokens_.restore(formula))});
    }

    bool matchMark(qsizetype i, qsizetype* end) {
        const qsizetype close = markClose_.next(i + 3);
        if (close < 0 || crossesCell(i, close)) return false;
        *end = close + 2;
        return true;
    }

    // "![" alt "]", blanks, "(" source ")": the alt holds no "]", the source
    // ends at the first ")".
    bool matchPipeImage(qsizetype i, qsizetype* end) const {
        const qsizetype altEnd = line_.indexOf(u']', i + 2);
        if (altEnd < 0) return false;
        qsizetype k = altEnd + 1;
        while (k < line_.size() && line_[k].isSpace()) ++k;
        if (k >= line_.size() || line_[k] != u'(') return false;
        const qsizetype close = line_.indexOf(u')', k + 1);
        if (close < 0 || crossesCell(i, close)) return false;
        *end = close + 1;
        return true;
    }

    MdNode pipeImage(qsizetype i, qsizetype end) const {
        const qsizetype altEnd = line_.indexOf(u']', i + 2);
        const qsizetype open = line_.indexOf(u'(', altEnd + 1);
        return MdNode::element(QStringLiteral("tessiknotes-img"),
                               {{QStringLiteral("src"), tokens_.restore(line_.mid(open + 1, end - open - 2))},
                                {QStringLiteral("alt"), tokens_.restore(line_.mid(i + 2, altEnd - i - 2))}});
    }

    MdNode wikiLink(QStringView inner) const {
        const QString text = tokens_.restore(inner);
        QString target = text;
        QString label = text;
        if (const qsizetype bar = text.indexOf(u'|'); bar >= 0) {
            target = text.left(bar).trimmed();
            label = text.mid(bar + 1).trimmed();
        }
        return MdNode::element(QStringLiteral("wiki-link"),
                               {{QStringLiteral("href"), target}, {QStringLiteral("title"), label}},
                               {MdNode::textNode(label)});
    }

    // A body or formula of a table row may not reach past a cell's bar.
    bool crossesCell(qsizetype from, qsizetype to) const {
        if (!tableRow_) return false;
        for (qsizetype k = from; k < to; ++k)
            if (line_[k] == u'|' && (k == 0 || line_[k - 1] != u'\\')) return true;
        return false;
    }

    qsizetype skipCodeSpan(qsizetype i) {
        qsizetype run = 0;
        while (i + run < line_.size() && line_[i + run] == u'`') ++run;
        for (qsizetype k = i + run; k < line_.size();) {
            if (line_[k] != u'`') {
                ++k;
                continue;
            }
            qsizetype other = 0;
            while (k + other < line_.size() && line_[k + other] == u'`') ++other;
            if (other == run) return k + other;
            k += other;
        }
        return i + run;
    }

    // Raw HTML tags and autolinks are the parser's; nothing inside them is ours.
    qsizetype skipHtml(qsizetype i) {
        if (i + 1 >= line_.size()) return i + 1;
        const QChar next = line_[i + 1];
        if (!next.isLetter() && next != u'/' && next != u'!' && next != u'?') return i + 1;
        for (qsizetype k = i + 1; k < line_.size(); ++k) {
            if (line_[k] == u'>') return k + 1;
            if (line_[k] == u'<') return k;
        }
        return i + 1;
    }

    bool matchParen(qsizetype i, qsizetype* end) {
        const qsizetype close = parenClose_.next(i + 3);
        if (close < 0 || crossesCell(i, close)) return false;
        *end = close + 2;
        return true;
    }

    bool matchWiki(qsizetype i, qsizetype* end) {
        const qsizetype close = wikiClose_.next(i + 2);
        if (close < 0) return false;
        *end = close + 2;
        return true;
    }

    bool isDollarDelimiter(qsizetype k) const {
        return line_[k] == u'$' && (k == 0 || line_[k - 1] != u'$') && (k + 1 >= line_.size() || line_[k + 1] != u'$');
    }

    // The first lone "$" at least one character after the opener.
    qsizetype nextDollar(qsizetype from) {
        if (dollarFrom_ >= 0 && from >= dollarFrom_ && (dollarAt_ < 0 || dollarAt_ >= from)) return dollarAt_;
        dollarFrom_ = from;
        dollarAt_ = -1;
        for (qsizetype k = from; k < line_.size(); ++k)
            if (isDollarDelimiter(k)) {
                dollarAt_ = k;
                break;
            }
        return dollarAt_;
    }

    bool matchDollar(qsizetype i, qsizetype* end) {
        if (!isDollarDelimiter(i)) return false;
        const qsizetype close = nextDollar(i + 2);
        if (close < 0 || crossesCell(i, close)) return false;
        *end = close + 1;
        return true;
    }

    std::optional<MdNode> matchMarker(qsizetype i, qsizetype* end) {
        static constexpr std::array<const char16_t*, 4> kKinds = {u"tc", u"bg", u"fs", u"u"};
        static constexpr std::array<const char*, 4> kTags = {"qv-tc", "qv-bg", "qv-fs", "qv-u"};
        const QStringView rest = line_.mid(i + 4);
        for (int k = 0; k < 4; ++k) {
            const QStringView kind(kKinds[k]);
            qsizetype bodyStart = 0;
            QString value;
            if (k == 3) {
                if (!rest.startsWith(u"u}")) continue;
                bodyStart = i + 6;
            } else {
                if (!rest.startsWith(kind) || rest.size() < 3 || rest[2] != u':') continue;
                const qsizetype valueStart = i + 7;
                const qsizetype brace = brace_.next(valueStart);
                if (brace <= valueStart) return std::nullopt;
                value = tokens_.restore(line_.mid(valueStart, brace - valueStart)).trimmed();
                bodyStart = brace + 1;
            }
            const qsizetype close = closers_[k].next(bodyStart);
            if (close < 0 || crossesCell(bodyStart, close)) return std::nullopt;
            *end = close + (k == 3 ? 7 : 8);
            QList<QPair<QString, QString>> attrs;
            if (k < 3) attrs.append({k == 2 ? QStringLiteral("scale") : QStringLiteral("color"), value});
            return MdNode::element(QLatin1String(kTags[k]), std::move(attrs),
                                   {MdNode::textNode(tokens_.restore(line_.mid(bodyStart, close - bodyStart)), true)});
        }
        return std::nullopt;
    }

    QStringView line_;
    Tokens& tokens_;
    bool preview_ = false;
    bool formulas_ = true;
    bool links_ = true;
    bool markers_ = true;
    Finder brace_;
    Finder wikiClose_;
    Finder parenClose_;
    Finder markClose_;
    std::array<Finder, 4> closers_;
    bool tableRow_ = false;
    bool setextRule_ = false;
    qsizetype dollarFrom_ = -1;
    qsizetype dollarAt_ = -1;
};

QString tokenizeInline(const QString& text, Tokens& tokens, LineScanner::Forms forms) {
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype nl = text.indexOf(u'\n', start);
        if (nl < 0) nl = text.size();
        out += LineScanner(QStringView(text).mid(start, nl - start), tokens, forms).run();
        if (nl < text.size()) out += u'\n';
        start = nl + 1;
    }
    return out;
}

// Characters that would read as tokens become tokens of themselves first.
QString protectSentinels(const QString& text, Tokens& tokens) {
    if (!text.contains(QChar(kOpen)) && !text.contains(QChar(kClose))) return text;
    QString out;
    for (QChar c : text) {
        if (c == kOpen || c == kClose)
            out += tokens.add(Token{MdNode::textNode(QString(c)), QString(c), Token::Literal});
        else
            out += c;
    }
    return out;
}

struct BlockPatterns {
    QRegularExpression quotePrefix{QStringLiteral("^((?: {0,3}>[ ]?)*)")};
    QRegularExpression listMarker{QStringLiteral("^\\s*(?:[-+*]|\\d{1,9}[.)])[ \\t]+")};
    QRegularExpression fence{QStringLiteral("^\\s*(`{3,}|~{3,})")};
    QRegularExpression singleLine{QStringLiteral("^\\s*(?:\\$\\$|\\\\\\[)(.+?)(?:\\$\\$|\\\\\\])\\s*$")};
    QRegularExpression texOpen{QStringLiteral("^\\s*(\\$\\$|\\\\\\[)\\s*$")};
    QRegularExpression texClose{QStringLiteral("^\\s*(\\$\\$|\\\\\\])\\s*$")};
    QRegularExpression detailsOpen{QStringLiteral("^\\s*<details>\\s*$"), QRegularExpression::CaseInsensitiveOption};
    QRegularExpression summary{QStringLiteral("^\\s*<summary>(.*?)</summary>\\s*$"),
                               QRegularExpression::CaseInsensitiveOption};
    QRegularExpression detailsClose{QStringLiteral("^\\s*</details>\\s*$"), QRegularExpression::CaseInsensitiveOption};
    QRegularExpression previewDetailsOpen{QStringLiteral("^<details>"), QRegularExpression::CaseInsensitiveOption};
    QRegularExpression previewDetailsClose{QStringLiteral("^</details>"), QRegularExpression::CaseInsensitiveOption};
};

const BlockPatterns& blockPatterns() {
    static const BlockPatterns p;
    return p;
}

MdNode texBlock(const QString& tex) {
    return MdNode::element(QStringLiteral("p"), {},
                           {MdNode::element(QStringLiteral("tex-block"), {}, {MdNode::textNode(tex)})});
}

// Lines that open one of the app's blocks become one token line of their own
// (blank lines around it, so it closes the paragraph above); fenced code is
// left alone.
QString tokenizeBlocks(const QString& text, Tokens& tokens, bool preview, bool sections) {
    const BlockPatterns& p = blockPatterns();
    const QStringList lines = text.split(u'\n');
    QStringList out;
    out.reserve(lines.size());
    QChar fenceChar;
    qsizetype fenceLength = 0;
    auto leadingSpace = [](const QString& s) {
        qsizetype k = 0;
        while (k < s.size() && s[k].isSpace()) ++k;
        return s.left(k);
    };
    auto emitToken = [&](const QString& prefix, const QString& indent, Token t) {
        const QString blank = prefix.trimmed();
        out << blank << prefix + indent + tokens.add(std::move(t)) << blank;
    };
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        const QString prefix = p.quotePrefix.match(line).captured(1);
        const QString rest = line.mid(prefix.size());
        if (fenceLength > 0) {
            const QString t = rest.trimmed();
            qsizetype run = 0;
            while (run < t.size() && t[run] == fenceChar) ++run;
            if (run >= fenceLength && run == t.size()) fenceLength = 0;
            out << line;
            continue;
        }
        if (const QRegularExpressionMatch m = p.fence.match(rest); m.hasMatch()) {
            fenceChar = m.captured(1).at(0);
            fenceLength = m.capturedLength(1);
            out << line;
            continue;
        }
        const QString indent = leadingSpace(rest);
        if (preview && sections && prefix.isEmpty() && p.previewDetailsOpen.match(line).hasMatch()) {
            QStringList source{line};
            QStringList inner;
            qsizetype j = k + 1;
            for (; j < lines.size(); ++j) {
                source << lines[j];
                if (p.previewDetailsClose.match(lines[j]).hasMatch()) break;
                inner << lines[j];
            }
            k = j;
            MdNode pre = MdNode::element(QStringLiteral("pre"),
                                         {{QStringLiteral("class"), QStringLiteral("tessiknotes-details")},
                                          {QStringLiteral("data-content"), tokens.restore(inner.join(u'\n'))}});
            emitToken({}, {}, Token{std::move(pre), source.join(u'\n'), Token::Block});
            continue;
        }
        if (preview) {
            // Only a delimiter line alone opens a display formula here.
        } else if (const QRegularExpressionMatch m = p.singleLine.match(rest); m.hasMatch()) {
            emitToken(prefix, indent,
                      Token{texBlock(tokens.restore(m.captured(1)).trimmed()), rest.mid(indent.size()), Token::Block});
            continue;
        }
        // A list item whose first block is a one-line formula.
        if (const QRegularExpressionMatch lm = p.listMarker.match(rest); !preview && lm.hasMatch()) {
            const QString item = rest.mid(lm.capturedLength(0));
            if (const QRegularExpressionMatch m = p.singleLine.match(item); m.hasMatch()) {
                out << prefix + lm.captured(0) +
                           tokens.add(Token{texBlock(tokens.restore(m.captured(1)).trimmed()), item, Token::Block});
                continue;
            }
        }
        if (!prefix.isEmpty()) {
            out << line;
            continue;
        }
        if (const QRegularExpressionMatch m = p.texOpen.match(line); m.hasMatch()) {
            const QString closer = m.captured(1) == QLatin1String("$$") ? QStringLiteral("$$") : QStringLiteral("\\]");
            QString content;
            QStringList source{line.mid(indent.size())};
            qsizetype j = k + 1;
            for (; j < lines.size(); ++j) {
                source << lines[j];
                const QRegularExpressionMatch c = p.texClose.match(lines[j]);
                if (c.hasMatch() && c.captured(1) == closer) break;
                content += lines[j] + u'\n';
            }
            k = j;
            emitToken({}, indent, Token{texBlock(tokens.restore(content)), source.join(u'\n'), Token::Block});
            continue;
        }
        if (!preview && p.detailsOpen.match(line).hasMatch()) {
            QStringList source{line.mid(indent.size())};
            QString summary;
            qsizetype j = k + 1;
            if (j < lines.size()) {
                if (const QRegularExpressionMatch s = p.summary.match(lines[j]); s.hasMatch()) {
                    summary = tokens.restore(s.captured(1)).trimmed();
                    source << lines[j++];
                }
            }
            QStringList body;
            for (; j < lines.size(); ++j) {
                source << lines[j];
                if (p.detailsClose.match(lines[j]).hasMatch()) break;
                body << lines[j];
            }
            k = j;
            MdNode details = MdNode::element(
                QStringLiteral("details"), {{QStringLiteral("body-markdown"), tokens.restore(body.join(u'\n'))}},
                {MdNode::element(QStringLiteral("summary"), {}, {MdNode::textNode(summary)})});
            emitToken({}, indent, Token{std::move(details), source.join(u'\n'), Token::Block});
            continue;
        }
        out << line;
    }
    return out.join(u'\n');
}

// cmark tree to ours.
class TreeBuilder {
public:
    explicit TreeBuilder(const Tokens& tokens) : tokens_(tokens) {}

    // Nesting deeper than this (quotes in quotes, lists in lists, emphasis in
    // emphasis) is kept as its text: the walk over it would run out of stack.
    static constexpr int kMaxDepth = 48;

    std::vector<MdNode> children(cmark_node* parent) {
        std::vector<MdNode> out;
        if (depth_ >= kMaxDepth) {
            appendText(out, flatText(parent), false);
            return out;
        }
        ++depth_;
        for (cmark_node* c = cmark_node_first_child(parent); c; c = cmark_node_next(c)) add(c, out);
        --depth_;
        return out;
    }

private:
    static QString literal(cmark_node* n) {
        const char* s = cmark_node_get_literal(n);
        return s ? QString::fromUtf8(s) : QString();
    }

    QString restored(cmark_node* n) const { return tokens_.restore(literal(n)); }

    // The text below a node, read without recursion.
    QString flatText(cmark_node* root) const {
        QString out;
        cmark_iter* it = cmark_iter_new(root);
        for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
            if (ev != CMARK_EVENT_ENTER) continue;
            cmark_node* n = cmark_iter_get_node(it);
            if (n == root) continue;
            switch (cmark_node_get_type(n)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
            case CMARK_NODE_HTML_INLINE:
            case CMARK_NODE_CODE_BLOCK:
            case CMARK_NODE_HTML_BLOCK:
                out += restored(n);
                break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK:
            case CMARK_NODE_PARAGRAPH:
                if (!out.isEmpty() && !out.endsWith(u'\n')) out += u'\n';
                break;
            default:
                break;
            }
        }
        cmark_iter_free(it);
        return out;
    }

    static void appendText(std::vector<MdNode>& out, const QString& text, bool escaped) {
        if (text.isEmpty()) return;
        if (!out.empty() && out.back().isText && out.back().escaped == escaped) {
            out.back().text += text;
            return;
        }
        out.push_back(MdNode::textNode(text, escaped));
    }

    void expandText(const QString& text, std::vector<MdNode>& out) const {
        qsizetype copied = 0;
        for (qsizetype i = text.indexOf(QChar(kOpen)); i >= 0; i = text.indexOf(QChar(kOpen), i + 1)) {
            qsizetype end = 0;
            const Token* t = tokens_.at(text, i, &end);
            if (!t) continue;
            appendText(out, text.mid(copied, i - copied), false);
            if (t->kind == Token::Inline)
                out.push_back(t->node);
            else
                appendText(out, tokens_.restore(t->source), false);
            copied = end;
            i = end - 1;
        }
        appendText(out, text.mid(copied), false);
    }

    // The block of a paragraph that is one block token alone.
    const Token* blockToken(cmark_node* para) const {
        cmark_node* only = cmark_node_first_child(para);
        if (!only || cmark_node_next(only) || cmark_node_get_type(only) != CMARK_NODE_TEXT) return nullptr;
        const QString text = literal(only);
        qsizetype end = 0;
        const Token* t = tokens_.at(text, 0, &end);
        return t && t->kind == Token::Block && end == text.size() ? t : nullptr;
    }

    void add(cmark_node* n, std::vector<MdNode>& out) {
        const QLatin1String ext(cmark_node_get_type_string(n));
        if (ext == QLatin1String("table")) {
            out.push_back(table(n));
            return;
        }
        if (ext == QLatin1String("strikethrough")) {
            out.push_back(MdNode::element(QStringLiteral("del"), {}, children(n)));
            return;
        }
        switch (cmark_node_get_type(n)) {
        case CMARK_NODE_PARAGRAPH:
            if (const Token* t = blockToken(n))
                out.push_back(t->node);
            else
                out.push_back(MdNode::element(QStringLiteral("p"), {}, children(n)));
            return;
        case CMARK_NODE_HEADING:
            out.push_back(
                MdNode::element(QStringLiteral("h%1").arg(cmark_node_get_heading_level(n)), {}, children(n)));
            return;
        case CMARK_NODE_BLOCK_QUOTE:
            out.push_back(MdNode::element(QStringLiteral("blockquote"), {}, children(n)));
            return;
        case CMARK_NODE_LIST:
            out.push_back(MdNode::element(
                cmark_node_get_list_type(n) == CMARK_ORDERED_LIST ? QStringLiteral("ol") : QStringLiteral("ul"), {},
                children(n)));
            return;
        case CMARK_NODE_ITEM: {
            std::vector<MdNode> kids;
            if (ext == QLatin1String("tasklist")) {
                QList<QPair<QString, QString>> attrs{{QStringLiteral("type"), QStringLiteral("checkbox")}};
                if (cmark_gfm_extensions_get_tasklist_item_checked(n)) attrs.append({QStringLiteral("checked"), {}});
                kids.push_back(MdNode::element(QStringLiteral("input"), std::move(attrs)));
            }
            for (MdNode& c : children(n)) kids.push_back(std::move(c));
            out.push_back(MdNode::element(QStringLiteral("li"), {}, std::move(kids)));
            return;
        }
        case CMARK_NODE_CODE_BLOCK: {
            const QString info = tokens_.restore(QString::fromUtf8(cmark_node_get_fence_info(n))).trimmed();
            const QString language = info.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
            QList<QPair<QString, QString>> attrs;
            if (!language.isEmpty()) attrs.append({QStringLiteral("class"), QStringLiteral("language-") + language});
            out.push_back(MdNode::element(
                QStringLiteral("pre"), {},
                {MdNode::element(QStringLiteral("code"), std::move(attrs), {MdNode::textNode(restored(n))})}));
            return;
        }
        case CMARK_NODE_HTML_BLOCK: {
            QString html = restored(n);
            if (html.endsWith(u'\n')) html.chop(1);
            out.push_back(MdNode::textNode(html, true));
            return;
        }
        case CMARK_NODE_THEMATIC_BREAK:
            out.push_back(MdNode::element(QStringLiteral("hr")));
            return;
        case CMARK_NODE_FOOTNOTE_DEFINITION:
            out.push_back(MdNode::element(QStringLiteral("footnote"), {}, children(n)));
            return;
        case CMARK_NODE_TEXT:
            expandText(literal(n), out);
            return;
        case CMARK_NODE_SOFTBREAK:
            appendText(out, QStringLiteral("\n"), false);
            return;
        case CMARK_NODE_LINEBREAK:
            out.push_back(MdNode::element(QStringLiteral("br")));
            return;
        case CMARK_NODE_CODE:
            out.push_back(MdNode::element(QStringLiteral("code"), {}, {MdNode::textNode(restored(n))}));
            return;
        case CMARK_NODE_HTML_INLINE:
            appendText(out, restored(n), true);
            return;
        case CMARK_NODE_EMPH:
            out.push_back(MdNode::element(QStringLiteral("em"), {}, children(n)));
            return;
        case CMARK_NODE_STRONG:
            out.push_back(MdNode::element(QStringLiteral("strong"), {}, children(n)));
            return;
        case CMARK_NODE_LINK:
            out.push_back(MdNode::element(
                QStringLiteral("a"), {{QStringLiteral("href"), tokens_.restore(QString::fromUtf8(cmark_node_get_url(n)))}},
                children(n)));
            return;
        case CMARK_NODE_IMAGE: {
            QString alt;
            for (const MdNode& c : children(n)) alt += c.isText ? c.text : tokens_.restore(c.textContent());
            out.push_back(MdNode::element(
                QStringLiteral("img"),
                {{QStringLiteral("src"), tokens_.restore(QString::fromUtf8(cmark_node_get_url(n)))},
                 {QStringLiteral("alt"), alt}}));
            return;
        }
        case CMARK_NODE_FOOTNOTE_REFERENCE:
            out.push_back(MdNode::element(QStringLiteral("sup"), {}, {MdNode::textNode(literal(n))}));
            return;
        default:
            for (MdNode& c : children(n)) out.push_back(std::move(c));
            return;
        }
    }

    MdNode table(cmark_node* n) {
        const uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(n);
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(n);
        std::vector<MdNode> head;
        std::vector<MdNode> body;
        for (cmark_node* row = cmark_node_first_child(n); row; row = cmark_node_next(row)) {
            const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
            std::vector<MdNode> cells;
            int col = 0;
            for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell), ++col) {
                QList<QPair<QString, QString>> attrs;
                const uint8_t a = (aligns && col < columns) ? aligns[col] : 0;
                if (a == 'l') attrs.append({QStringLiteral("align"), QStringLiteral("left")});
                if (a == 'c') attrs.append({QStringLiteral("align"), QStringLiteral("center")});
                if (a == 'r') attrs.append({QStringLiteral("align"), QStringLiteral("right")});
                cells.push_back(
                    MdNode::element(header ? QStringLiteral("th") : QStringLiteral("td"), std::move(attrs), children(cell)));
            }
            (header ? head : body).push_back(MdNode::element(QStringLiteral("tr"), {}, std::move(cells)));
        }
        std::vector<MdNode> sections;
        if (!head.empty()) sections.push_back(MdNode::element(QStringLiteral("thead"), {}, std::move(head)));
        if (!body.empty()) sections.push_back(MdNode::element(QStringLiteral("tbody"), {}, std::move(body)));
        return MdNode::element(QStringLiteral("table"), {}, std::move(sections));
    }

    const Tokens& tokens_;
    int depth_ = 0;
};

struct ParserDeleter {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};

}  // namespace detail_gfm_parser

std::vector<MdNode> gfm::parse(const QString& markdown, bool blockSyntaxes) {
    ParseOptions options;
    options.blockSyntaxes = blockSyntaxes;
    return parse(markdown, options);
}

std::vector<MdNode> gfm::parse(const QString& markdown, const ParseOptions& options) {
    using namespace detail_gfm_parser;
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });

    QString text = markdown;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar(0), QChar(0xFFFD));
    Tokens tokens;
    text = protectSentinels(text, tokens);
    if (options.blockSyntaxes) text = tokenizeBlocks(text, tokens, options.preview, !options.formulasOnly);
    text = tokenizeInline(text, tokens, {options.preview, options.formulasOnly, options.noOwnInline});

    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_FOOTNOTES));
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), ext);
    const QByteArray utf8 = text.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> doc(cmark_parser_finish(parser.get()));
    if (!doc) return {};
    return TreeBuilder(tokens).children(doc.get());
}
