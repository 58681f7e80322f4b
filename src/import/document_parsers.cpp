// PDF and HTML pages as Markdown. The Word and PowerPoint readers are in
// document_parsers_office.cpp.
#include "import/document_parsers.h"

#include "core/paste/html_paste_handler.h"
#include "import/reader_text.h"
#include "utils/errors.h"
#include "utils/html_tree.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <climits>
#include <cmath>
#include <memory>
#include <mutex>

namespace document_parsers::detail_document_parsers {

using reader_text::isBlank;
using reader_text::isWhiteSpace;
using reader_text::pattern;
using reader_text::trimmed;

// ---- PDF ----

struct PdfPatterns {
    QRegularExpression ordered = pattern(QStringLiteral("^\\s*\\d+[.)、]\\s+"));
    QRegularExpression cjkTail = pattern(QStringLiteral("[一-龥]$"));
    QRegularExpression list = pattern(QStringLiteral("^\\s*([•·▪◦○\\-]|\\d+[.)、])\\s+"));
    QRegularExpression footer = pattern(
        QStringLiteral("^(-?\\s*\\d+\\s*-?|Page\\s+\\d+(\\s+of\\s+\\d+)?|第\\s*\\d+\\s*[/\\\\]\\s*\\d+\\s*页)$"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpression columns = pattern(QStringLiteral("\\t| {3,}"));
};

const PdfPatterns& pdfPatterns() {
    static const PdfPatterns p;
    return p;
}

QString emphasize(const QString& text, bool bold, bool italic) {
    if (bold && italic) return QStringLiteral("***") + text + QStringLiteral("***");
    if (bold) return QStringLiteral("**") + text + QStringLiteral("**");
    if (italic) return u'*' + text + u'*';
    return text;
}

template <class Test>
bool allWords(const QList<PdfWord>& words, Test test) {
    bool any = false;
    for (const PdfWord& w : words) {
        if (isBlank(w.text)) continue;
        any = true;
        if (!test(w)) return false;
    }
    return any;
}

QString emphasizeFromWords(const QList<PdfWord>& words, const QString& text) {
    const bool styled = std::any_of(words.cbegin(), words.cend(),
                                    [](const PdfWord& w) { return !isBlank(w.text) && (w.bold || w.italic); });
    if (!styled) return text;
    QString out;
    QString run;
    bool haveStyle = false;
    bool bold = false;
    bool italic = false;
    auto flush = [&] {
        const QString t = run;
        run.clear();
        if (t.isEmpty()) return;
        if ((!bold && !italic) || isBlank(t)) {
            out += t;
            return;
        }
        const QString core = trimmed(t);
        const qsizetype lead = t.indexOf(core);
        out += t.left(lead) + emphasize(core, bold, italic) + t.mid(lead + core.size());
    };
    for (const PdfWord& w : words) {
        if (!isBlank(w.text)) {
            if (!haveStyle) {
                haveStyle = true;
                bold = w.bold;
                italic = w.italic;
            } else if (w.bold != bold || w.italic != italic) {
                flush();
                bold = w.bold;
                italic = w.italic;
            }
        }
        run += w.text;
    }
    flush();
    return out;
}

QString tableLines(const QList<QStringList>& rows) {
    qsizetype cols = 0;
    for (const auto& r : rows) cols = std::max(cols, r.size());
    QString out;
    for (int i = 0; i < rows.size(); ++i) {
        QStringList cells;
        for (qsizetype c = 0; c < cols; ++c) {
            QString s = c < rows[i].size() ? rows[i][c] : QString();
            cells << s.replace(u'|', QStringLiteral("\\|"));
        }
        out += QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        if (i == 0) out += QStringLiteral("| ") + QStringList(cols, QStringLiteral("---")).join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    }
    return out;
}

QStringList splitCells(const QString& t, const QRegularExpression& at) {
    QStringList cells;
    for (const QString& piece : t.split(at)) {
        const QString c = trimmed(piece);
        if (!c.isEmpty()) cells << c;
    }
    return cells;
}

QString linesToMarkdown(const QList<PdfLine>& lines) {
    const PdfPatterns& re = pdfPatterns();
    // Pass 1: the body size is the half-point size that sets the most text.
    QList<double> keys;
    QHash<double, qint64> weight;
    for (const PdfLine& l : lines) {
        const double key = std::round(l.fontSize * 2) / 2;
        if (!weight.contains(key)) keys << key;
        weight[key] += trimmed(l.text).size();
    }
    double body = 12.0;
    qint64 best = -1;
    for (double k : keys)
        if (weight.value(k) > best) {
            best = weight.value(k);
            body = k;
        }
    if (!(body > 0)) body = 12.0;

    QString out;
    QString para;
    QList<QStringList> rows;
    const PdfLine* prev = nullptr;
    auto flushPara = [&] {
        const QString t = trimmed(para);
        if (!t.isEmpty()) out += t + QStringLiteral("\n\n");
        para.clear();
    };
    auto flushTable = [&] {
        if (rows.isEmpty()) return;
        if (rows.size() >= 2) out += tableLines(rows) + u'\n';
        else out += rows.first().join(QStringLiteral("  ")) + QStringLiteral("\n\n");
        rows.clear();
    };
    for (const PdfLine& line : lines) {
        const QString t = trimmed(line.text);
        if (t.isEmpty()) continue;
        if (re.footer.match(t).hasMatch()) {
            prev = &line;
            continue;
        }
        const QStringList cells = splitCells(t, re.columns);
        if (cells.size() >= 2) {
            flushPara();
            rows << cells;
            prev = &line;
            continue;
        }
        flushTable();
        QString heading;
        if (t.size() <= 80) {
            const double ratio = line.fontSize / body;
            if (ratio >= 1.5) heading = QStringLiteral("# ");
            else if (ratio >= 1.28) heading = QStringLiteral("## ");
            else if (ratio >= 1.13) heading = QStringLiteral("### ");
        }
        if (!heading.isEmpty()) {
            flushPara();
            out += heading + t + QStringLiteral("\n\n");
        } else if (const auto m = re.list.match(t); m.hasMatch()) {
            flushPara();
            const bool ordered = re.ordered.match(t).hasMatch();
            const QString item = emphasize(t.mid(m.capturedEnd()), allWords(line.words, [](const PdfWord& w) { return w.bold; }),
                                           allWords(line.words, [](const PdfWord& w) { return w.italic; }));
            out += (ordered ? QStringLiteral("1. ") : QStringLiteral("- ")) + item + u'\n';
        } else {
            if (prev && (line.pageIndex != prev->pageIndex || line.top - (prev->top + prev->height) > 0.6 * body)) flushPara();
            const QString piece = trimmed(emphasizeFromWords(line.words, t));
            if (!piece.isEmpty()) {
                if (!para.isEmpty() && !re.cjkTail.match(para).hasMatch()) para += u' ';
                para += piece;
            }
        }
        prev = &line;
    }
    flushTable();
    flushPara();
    return trimmed(out);
}

bool fontIsBold(const QString& name) {
    static const QRegularExpression re(QStringLiteral("bold|black|heavy|semibold|demi"), QRegularExpression::CaseInsensitiveOption);
    return name.contains(re);
}

bool fontIsItalic(const QString& name) {
    static const QRegularExpression re(QStringLiteral("italic|oblique"), QRegularExpression::CaseInsensitiveOption);
    return name.contains(re);
}

QString fromUstring(const poppler::ustring& s) {
    const poppler::byte_array utf8 = s.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

void quietPoppler() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// The words of a page in poppler's reading order, cut into lines where a
// word no longer sits beside the one before it. A wide gap inside a line is
// kept as three spaces, the mark of a column the line path splits at.
QList<PdfLine> pageLines(const poppler::page& page, int pageIndex) {
    QList<PdfLine> lines;
    PdfLine line;
    double lineBottom = 0;
    double prevRight = 0;
    double prevSize = 0;
    bool prevSpace = false;
    auto finish = [&] {
        if (!isBlank(line.text)) {
            line.height = lineBottom - line.top;
            line.pageIndex = pageIndex;
            lines << line;
        }
        line = PdfLine();
    };
    for (const poppler::text_box& box : page.text_list(poppler::page::text_list_include_font)) {
        const poppler::rectf r = box.bbox();
        const QString text = fromUstring(box.text());
        if (text.isEmpty()) continue;
        const double size = box.get_font_size();
        const QString font = QString::fromLatin1(box.get_font_name(0).c_str());
        const double middle = r.y() + r.height() / 2;
        const bool sameLine = !line.words.isEmpty() && middle >= line.top && middle <= lineBottom &&
                              r.x() >= prevRight - std::max(prevSize, 1.0) * 0.5;
        if (!line.words.isEmpty() && !sameLine) finish();
        if (line.words.isEmpty()) {
            line.top = r.y();
            lineBottom = r.y() + r.height();
        } else {
            const double gap = r.x() - prevRight;
            const double em = std::max({size, prevSize, 1.0});
            QString space;
            // A list's number or bullet stands a tab away from its text: that
            // gap is no column.
            static const QRegularExpression marker(QStringLiteral("^\\s*([•·▪◦○\\-]|\\d+[.)、])$"));
            if (gap > 1.2 * em && !(line.words.size() == 1 && marker.match(line.text).hasMatch())) space = QStringLiteral("   ");
            else if (prevSpace || gap > 0.15 * em) space = QStringLiteral(" ");
            if (!space.isEmpty()) {
                line.words.append({space, false, false});
                line.text += space;
            }
            line.top = std::min(line.top, r.y());
            lineBottom = std::max(lineBottom, r.y() + r.height());
        }
        line.words.append({text, fontIsBold(font), fontIsItalic(font)});
        line.text += text;
        line.fontSize = std::max(line.fontSize, size);
        prevRight = r.x() + r.width();
        prevSize = size;
        prevSpace = box.has_space_after();
    }
    finish();
    return lines;
}

// The page-number pattern of the flat text, tested by hand in one pass:
// pieces of digits, ".", "-", "/" and white space, or 第 n / m 页, possibly
// ending in "page" + a number and anything after it.
bool isPageNumberLine(const QString& t) {
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool piece = false;
    auto ws = [&](qsizetype& k) {
        while (k < n && isWhiteSpace(t[k].unicode())) ++k;
    };
    auto digits = [&](qsizetype& k) {
        const qsizetype start = k;
        while (k < n && t[k] >= u'0' && t[k] <= u'9') ++k;
        return k > start;
    };
    while (i < n) {
        const QChar c = t[i];
        if (isWhiteSpace(c.unicode())) {
            ++i;
        } else if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'/') {
            ++i;
            piece = true;
        } else if (c == u'第') {
            qsizetype k = i + 1;
            ws(k);
            if (!digits(k)) return false;
            ws(k);
            if (k >= n || (t[k] != u'/' && t[k] != u'\\')) return false;
            ++k;
            ws(k);
            if (!digits(k)) return false;
            ws(k);
            if (k >= n || t[k] != u'页') return false;
            i = k + 1;
            piece = true;
        } else if (t.mid(i, 4).compare(QLatin1String("page"), Qt::CaseInsensitive) == 0) {
            qsizetype k = i + 4;
            const qsizetype before = k;
            ws(k);
            return k > before && digits(k);
        } else {
            return false;
        }
    }
    return piece;
}

bool isWordChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// "©", "(c)" or the word "copyright" first, a year-like number later.
bool isCopyrightLine(const QString& t) {
    const QString s = reader_text::trimmedStart(t);
    qsizetype i = 0;
    if (s.startsWith(u'©')) i = 1;
    else if (s.startsWith(QLatin1String("(c)"), Qt::CaseInsensitive)) i = 3;
    else if (s.startsWith(QLatin1String("copyright"), Qt::CaseInsensitive) && (s.size() == 9 || !isWordChar(s[9]))) i = 9;
    else return false;
    for (qsizetype k = i; k + 4 <= s.size(); ++k) {
        if ((k > 0 && isWordChar(s[k - 1])) || s[k] < u'0' || s[k] > u'9') continue;
        qsizetype e = k;
        while (e < s.size() && s[e] >= u'0' && s[e] <= u'9') ++e;
        if (e - k == 4 && (e == s.size() || !isWordChar(s[e]))) return true;
        k = e;
    }
    return false;
}

QString detectPdfTables(const QString& text) {
    static const QRegularExpression at = pattern(QStringLiteral("\\t|  {2,}"));
    QStringList out;
    QList<QStringList> rows;
    auto flush = [&] {
        if (rows.size() >= 2) {
            qsizetype cols = 0;
            for (const auto& r : rows) cols = std::max(cols, r.size());
            if (cols >= 2) {
                out << QString();
                QString table = tableLines(rows);
                table.chop(1);
                out << table.split(u'\n');
                out << QString();
            }
        } else if (rows.size() == 1) {
            out << rows.first().join(QStringLiteral("  "));
        }
        rows.clear();
    };
    for (const QString& line : text.split(u'\n')) {
        const QString t = trimmed(line);
        const QStringList cells = t.isEmpty() ? QStringList() : splitCells(t, at);
        if (cells.size() >= 2) {
            rows << cells;
        } else {
            flush();
            out << line;
        }
    }
    flush();
    return out.join(u'\n');
}

bool isCjkIdeograph(QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; }

// ---- HTML ----

bool isVoid(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_LINK: case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// Content a reader never sees: scripts, styles and what only a browser
// without scripts, or a script, would show.
bool isHidden(GumboTag t) {
    return t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE || t == GUMBO_TAG_NOSCRIPT || t == GUMBO_TAG_TEMPLATE;
}

QString tagName(const GumboNode* node) {
    const GumboElement& e = node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN) return QString::fromLatin1(gumbo_normalized_tagname(e.tag));
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

QString escapeText(const QString& s, bool attribute) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'<' && !attribute) out += QStringLiteral("&lt;");
        else if (c == u'>' && !attribute) out += QStringLiteral("&gt;");
        else if (c == u'"' && attribute) out += QStringLiteral("&quot;");
        else if (c == u'\u00A0') out += QStringLiteral("&nbsp;");
        else out += c;
    }
    return out;
}

// The inner HTML of `root` without hidden content, each picture's source
// taken from `sources` where it has one there. Walked with a stack of its
// own; the tree is as deep as HtmlTree lets it get.
QString innerHtml(const GumboNode* root, const QHash<const GumboNode*, QString>& sources = {}) {
    QString out;
    struct Step {
        const GumboNode* node;
        bool close;
    };
    std::vector<Step> stack;
    auto pushChildren = [&stack](const GumboNode* n) {
        const GumboVector& children = n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
        for (unsigned i = children.length; i > 0; --i) stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), false});
    };
    pushChildren(root);
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const GumboNode* node = step.node;
        if (step.close) {
            out += QStringLiteral("</") + tagName(node) + u'>';
            continue;
        }
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            out += escapeText(QString::fromUtf8(node->v.text.text), false);
            break;
        case GUMBO_NODE_CDATA:
            out += escapeText(QString::fromUtf8(node->v.text.text), false);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboTag tag = node->v.element.tag;
            if (isHidden(tag) || node->type == GUMBO_NODE_TEMPLATE) break;
            out += u'<' + tagName(node);
            const GumboVector& attrs = node->v.element.attributes;
            for (unsigned i = 0; i < attrs.length; ++i) {
                const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
                QString value = QString::fromUtf8(a->value);
                if (tag == GUMBO_TAG_IMG && qstrcmp(a->name, "src") == 0) value = sources.value(node, value);
                out += u' ' + QString::fromUtf8(a->name) + QStringLiteral("=\"") + escapeText(value, true) + u'"';
            }
            out += u'>';
            if (isVoid(tag)) break;
            stack.push_back({node, true});
            pushChildren(node);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

const GumboNode* bodyOf(const GumboNode* root) {
    std::vector<const GumboNode*> stack{root};
    // The body sits below the document's html element; nothing deeper is searched.
    for (int level = 0; level < 3 && !stack.empty(); ++level) {
        std::vector<const GumboNode*> next;
        for (const GumboNode* n : stack) {
            if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_DOCUMENT) continue;
            if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_BODY) return n;
            const GumboVector& c = n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
            for (unsigned i = 0; i < c.length; ++i) next.push_back(static_cast<const GumboNode*>(c.data[i]));
        }
        stack = std::move(next);
    }
    return nullptr;
}

void collectImages(const GumboNode* root, QList<const GumboNode*>& out) {
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_DOCUMENT) continue;
        if (n->type == GUMBO_NODE_ELEMENT) {
            if (isHidden(n->v.element.tag)) continue;
            if (n->v.element.tag == GUMBO_TAG_IMG) out << n;
        }
        const GumboVector& c = n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
        for (unsigned i = c.length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(c.data[i - 1]));
    }
}

bool isFenceLine(const QString& line, QChar* mark, qsizetype* length) {
    const QString t = reader_text::trimmedStart(line);
    if (t.size() < 3 || (t[0] != u'`' && t[0] != u'~')) return false;
    qsizetype k = 0;
    while (k < t.size() && t[k] == t[0]) ++k;
    if (k < 3) return false;
    *mark = t[0];
    *length = k;
    return true;
}

// The steps of the post-processing that read prose, on the text between
// fenced code blocks.
QString repairProse(QString md) {
    static const QRegularExpression cut = pattern(QStringLiteral("\\s*tessiknotesCUTLINE\\s*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dashStars = pattern(QStringLiteral("^\\s*-\\*\\*\\s*$"), QRegularExpression::MultilineOption);
    static const QRegularExpression escapedNumber = pattern(QStringLiteral("(^|\\n)(\\d+)\\\\\\.\\s"));
    static const QRegularExpression linkRun = pattern(QStringLiteral("\\]\\(([^)]+)\\)\\s*\\["));
    static const QRegularExpression enumComma = pattern(QStringLiteral("^(\\d+)、"));
    md.replace(cut, QStringLiteral("\n\n---\n\n"));
    md.replace(dashStars, QStringLiteral("\n---\n"));
    md.replace(escapedNumber, QStringLiteral("\\1\\2. "));
    md.replace(QStringLiteral("\\."), QStringLiteral("."));
    md.replace(linkRun, QStringLiteral("](\\1)\n- ["));
    QString out;
    const QStringList lines = md.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // The indent of nested items stays; so do a hard break's two spaces.
        qsizetype a = 0;
        while (a < line.size() && isWhiteSpace(line[a].unicode())) ++a;
        const QString indent = line.left(a);
        QString rest = reader_text::trimmedEnd(line.mid(a));
        const bool hardBreak = !rest.isEmpty() && line.endsWith(QStringLiteral("  "));
        if (const auto m = enumComma.match(rest); m.hasMatch()) rest = m.captured(1) + QStringLiteral(". ") + rest.mid(m.capturedEnd());
        if (rest.startsWith(QStringLiteral("* "))) rest = QStringLiteral("- ") + rest.mid(2);
        out += (rest.isEmpty() ? QString() : indent + rest) + (hardBreak ? QStringLiteral("  ") : QString());
        if (i + 1 < lines.size()) out += u'\n';
    }
    return out;
}

}  // namespace document_parsers::detail_document_parsers

namespace document_parsers {

DocumentParseResult convertPdfToMarkdown(const QByteArray& bytes) {
    using namespace detail_document_parsers;
    quietPoppler();
    if (bytes.size() > INT_MAX) throw AppError(QStringLiteral("the file is too large"), QStringLiteral("文件过大"));
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
    if (!doc) throw AppError(QStringLiteral("the file is not a PDF or is damaged"), QStringLiteral("文件不是 PDF 或已损坏"));
    if (doc->is_locked())
        throw AppError(QStringLiteral("the PDF is protected by a password"), QStringLiteral("PDF 受密码保护"));
    QList<PdfLine> lines;
    QString flat;
    const int pages = doc->pages();
    for (int i = 0; i < pages; ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) continue;
        lines << pageLines(*page, i);
    }
    DocumentParseResult result;
    if (!lines.isEmpty()) result.markdown = linesToMarkdown(lines);
    if (isBlank(result.markdown)) {
        for (int i = 0; i < pages; ++i) {
            std::unique_ptr<poppler::page> page(doc->create_page(i));
            if (!page) continue;
            if (i > 0) flat += u'\n';
            flat += fromUstring(page->text());
        }
        result.markdown = cleanPdfText(flat);
    }
    return result;
}

QString pdfLinesToMarkdown(const QList<PdfLine>& lines) { return detail_document_parsers::linesToMarkdown(lines); }

QString cleanPdfText(const QString& text) {
    using namespace detail_document_parsers;
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList kept;
    for (const QString& line : s.split(u'\n')) {
        const QString t = trimmed(line);
        if (t.isEmpty() || isPageNumberLine(t) || isCopyrightLine(t)) continue;
        if (t.size() == 1 && ((t[0] >= u'0' && t[0] <= u'9') || QStringLiteral("/\\第页").contains(t[0]))) continue;
        kept << line;
    }
    s = kept.join(u'\n');
    static const QRegularExpression bullet1 = pattern(QStringLiteral("(?<=^|\\n)\\s*[•·-]\\s+"));
    static const QRegularExpression bullet2 = pattern(QStringLiteral("(?<=^|\\n)\\s*[◦o○]\\s+"));
    static const QRegularExpression bullet3 = pattern(QStringLiteral("(?<=^|\\n)\\s*[▪■]\\s+"));
    static const QRegularExpression number = pattern(QStringLiteral("(?<=^|\\n)\\s*(\\d+)\\.\\s+"));
    s.replace(bullet1, QStringLiteral("\n- "));
    s.replace(bullet2, QStringLiteral("\n  - "));
    s.replace(bullet3, QStringLiteral("\n    - "));
    s.replace(number, QStringLiteral("\n\\1. "));
    s = detectPdfTables(s);
    // Wrapped lines: a line end inside a sentence joins the lines, without a
    // space after a Chinese ideograph; one after a heading, item or table
    // mark stays.
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\n' && i > 0 && i + 1 < s.size() && s[i + 1] != u'\n') {
            const QChar before = s[i - 1];
            if (!QStringLiteral("。！？\".!?:\n").contains(before)) {
                if (before == u'#' || before == u'-' || before == u'|') out += c;
                else if (!isCjkIdeograph(before)) out += u' ';
                continue;
            }
        }
        out += c;
    }
    return trimmed(out);
}

QString cleanHtmlInput(const QString& html) {
    using namespace detail_document_parsers;
    const HtmlTree tree(html.toUtf8());
    const GumboNode* body = bodyOf(tree.root());
    return body ? innerHtml(body) : html;
}

DocumentParseResult convertHtmlToMarkdown(const QString& html) {
    using namespace detail_document_parsers;
    // No page holds a NUL: such a file is binary under a page's name, and
    // its bytes read as text would make a note of noise.
    if (html.contains(QChar(0))) return {};
    const QString cleaned = cleanHtmlInput(html);
    const HtmlTree tree(cleaned.toUtf8());
    const GumboNode* body = bodyOf(tree.root());
    DocumentParseResult result;
    QHash<const GumboNode*, QString> sources;
    QList<const GumboNode*> images;
    collectImages(body ? body : tree.root(), images);
    static const QRegularExpression dataUri(QStringLiteral("^data:image/(\\w+);base64,(.+)$"));
    for (const GumboNode* img : images) {
        const GumboAttribute* a = gumbo_get_attribute(&img->v.element.attributes, "src");
        const QString src = a ? QString::fromUtf8(a->value) : QString();
        if (!src.startsWith(QStringLiteral("data:image/"))) continue;
        const auto m = dataUri.match(src);
        if (!m.hasMatch()) continue;
        const auto decoded = QByteArray::fromBase64Encoding(m.captured(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) continue;
        const QString name = QStringLiteral("imported_img_%1.%2").arg(result.images.size() + 1).arg(m.captured(1).toLower());
        result.images.append({name, *decoded});
        sources.insert(img, QStringLiteral("att://") + name);
    }
    QString page = body ? innerHtml(body, sources) : cleaned;
    static const QRegularExpression hr(QStringLiteral("<hr[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    page.replace(hr, QStringLiteral(" tessiknotesCUTLINE "));
    paste::MarkdownStyle style;
    style.emphasis = QStringLiteral("_");
    style.hardBreaks = true;
    result.markdown = postProcessHtmlMarkdown(paste::HtmlPasteHandler::htmlToMarkdown(page, style));
    return result;
}

QString postProcessHtmlMarkdown(const QString& markdown) {
    using namespace detail_document_parsers;
    // Fenced code comes through as written; the rest is repaired.
    QString out;
    QString prose;
    QStringList code;
    QChar mark;
    qsizetype fence = 0;
    bool inCode = false;
    const QStringList lines = markdown.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        QChar m;
        qsizetype len = 0;
        if (!inCode && isFenceLine(line, &m, &len)) {
            out += repairProse(prose);
            prose.clear();
            inCode = true;
            mark = m;
            fence = len;
            out += (out.isEmpty() || out.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + line + u'\n';
            continue;
        }
        if (inCode) {
            out += line;
            if (isFenceLine(line, &m, &len) && m == mark && len >= fence && reader_text::isBlank(reader_text::trimmedStart(line).mid(len))) {
                inCode = false;
            }
            if (i + 1 < lines.size()) out += u'\n';
            continue;
        }
        prose += line;
        if (i + 1 < lines.size()) prose += u'\n';
    }
    out += repairProse(prose);
    // Runs of blank lines outside code shrink to one.
    QString collapsed;
    collapsed.reserve(out.size());
    int newlines = 0;
    inCode = false;
    for (const QString& line : out.split(u'\n')) {
        QChar m;
        qsizetype len = 0;
        const bool fenceLine = isFenceLine(line, &m, &len);
        if (!inCode && reader_text::isBlank(line) && line.isEmpty()) {
            if (++newlines >= 2) continue;
        } else {
            newlines = 0;
        }
        if (fenceLine) {
            if (!inCode) {
                inCode = true;
                mark = m;
                fence = len;
            } else if (m == mark && len >= fence) {
                inCode = false;
            }
        }
        collapsed += line + u'\n';
    }
    return trimmed(collapsed);
}

}  // namespace document_parsers
