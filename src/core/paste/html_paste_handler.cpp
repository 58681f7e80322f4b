#include "core/paste/html_paste_handler.h"

#include "core/http/url_download.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "core/table/qv_table_node.h"
#include "core/doc_codec/node_serializer.h"
#include "platform/clipboard.h"
#include "utils/errors.h"
#include "utils/html_tree.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>


#include <memory>

namespace paste::detail_html_paste_handler {

// Past this depth an element's content is taken as plain text.
constexpr int kMaxDepth = HtmlTree::kMaxDepth;
// Lists nested deeper keep their items at this level: indented further, a
// list of a hundred levels put its text beyond the page's right edge.
constexpr int kMaxListDepth = 16;

QString attr(const GumboNode* node, const char* name) {
    if (node->type != GUMBO_NODE_ELEMENT) return {};
    const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, name);
    return a ? QString::fromUtf8(a->value) : QString();
}

GumboTag tagOf(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT ? node->v.element.tag : GUMBO_TAG_UNKNOWN;
}

template <class F>
void forChildren(const GumboNode* node, F&& f) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return;
    const GumboVector& children =
        node->type == GUMBO_NODE_ELEMENT ? node->v.element.children : node->v.document.children;
    for (unsigned i = 0; i < children.length; ++i) f(static_cast<const GumboNode*>(children.data[i]));
}

int spanValue(const GumboNode* cell, const char* name) {
    bool ok = false;
    const int v = attr(cell, name).trimmed().toInt(&ok);
    // A colspan of a million would make a million cells.
    return ok && v > 1 ? std::min(v, HtmlPasteHandler::kMaxSpan) : 1;
}

// The rows of a table (through thead, tbody, tfoot), not those of tables inside it.
void collectRows(const GumboNode* node, QList<const GumboNode*>& rows) {
    forChildren(node, [&rows](const GumboNode* child) {
        const GumboTag t = tagOf(child);
        if (t == GUMBO_TAG_TR) rows << child;
        else if (t == GUMBO_TAG_THEAD || t == GUMBO_TAG_TBODY || t == GUMBO_TAG_TFOOT) collectRows(child, rows);
    });
}

QList<const GumboNode*> cellsOf(const GumboNode* row) {
    QList<const GumboNode*> out;
    forChildren(row, [&out](const GumboNode* c) {
        if (tagOf(c) == GUMBO_TAG_TD || tagOf(c) == GUMBO_TAG_TH) out << c;
    });
    return out;
}

// Lays the cells on a grid: each cell's (row, column) after earlier spans.
struct Grid {
    struct Placed {
        const GumboNode* cell;
        int row;
        int col;
        int rowSpan;
        int colSpan;
    };
    QList<Placed> placed;
    int rows = 0;
    int cols = 0;
};

Grid layOut(const GumboNode* table) {
    QList<const GumboNode*> rows;
    collectRows(table, rows);
    Grid grid;
    QList<QList<bool>> taken;
    auto occupy = [&taken](int r, int c) {
        while (taken.size() <= r) taken << QList<bool>();
        while (taken[r].size() <= c) taken[r] << false;
        taken[r][c] = true;
    };
    auto isTaken = [&taken](int r, int c) { return r < taken.size() && c < taken[r].size() && taken[r][c]; };
    for (int r = 0; r < rows.size(); ++r) {
        int c = 0;
        for (const GumboNode* cell : cellsOf(rows[r])) {
            while (isTaken(r, c)) ++c;
            const int rs = std::min(spanValue(cell, "rowspan"), int(rows.size()) - r);
            const int cs = spanValue(cell, "colspan");
            grid.placed.append({cell, r, c, std::max(rs, 1), cs});
            for (int dr = 0; dr < std::max(rs, 1); ++dr)
                for (int dc = 0; dc < cs; ++dc) occupy(r + dr, c + dc);
            c += cs;
            grid.cols = std::max(grid.cols, c);
        }
    }
    grid.rows = int(rows.size());
    return grid;
}

// In document order, down to the depth the writer follows.
void findTables(const GumboNode* root, QList<const GumboNode*>& out) {
    std::vector<std::pair<const GumboNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (tagOf(node) == GUMBO_TAG_TABLE) out << node;
        if (depth >= kMaxDepth || (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)) continue;
        const GumboVector& children =
            node->type == GUMBO_NODE_ELEMENT ? node->v.element.children : node->v.document.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.emplace_back(static_cast<const GumboNode*>(children.data[i - 1]), depth + 1);
    }
}

// The value a style attribute gives one property, lower-cased.
QString styleValue(const GumboNode* node, const char* property) {
    if (node->type != GUMBO_NODE_ELEMENT) return {};
    const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, "style");
    if (!a) return {};
    // Built once: a page has a node for every word it styles.
    static const QRegularExpression weight(QStringLiteral("(?:^|;)\\s*font-weight\\s*:\\s*([^;]+)"));
    static const QRegularExpression style(QStringLiteral("(?:^|;)\\s*font-style\\s*:\\s*([^;]+)"));
    const QRegularExpression& re = qstrcmp(property, "font-weight") == 0 ? weight : style;
    const auto m = re.match(QString::fromUtf8(a->value).toLower());
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

bool styleSays(const GumboNode* node, const char* property, const QStringList& values) {
    const QString value = styleValue(node, property);
    return !value.isEmpty() && values.contains(value);
}

// Word processors wrap whole fragments in <b style="font-weight:normal">.
bool isBold(const GumboNode* n) {
    const GumboTag t = tagOf(n);
    if (styleSays(n, "font-weight", {QStringLiteral("normal"), QStringLiteral("400"), QStringLiteral("lighter")}))
        return false;
    return t == GUMBO_TAG_B || t == GUMBO_TAG_STRONG ||
           styleSays(n, "font-weight", {QStringLiteral("bold"), QStringLiteral("bolder"), QStringLiteral("600"),
                                        QStringLiteral("700"), QStringLiteral("800"), QStringLiteral("900")});
}

bool isItalic(const GumboNode* n) {
    const GumboTag t = tagOf(n);
    if (styleSays(n, "font-style", {QStringLiteral("normal")})) return false;
    return t == GUMBO_TAG_I || t == GUMBO_TAG_EM || styleSays(n, "font-style", {QStringLiteral("italic")});
}

bool isBlockTag(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
    case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_UL: case GUMBO_TAG_OL:
    case GUMBO_TAG_LI: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE: case GUMBO_TAG_TABLE: case GUMBO_TAG_HR:
    case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_MAIN: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_DL: case GUMBO_TAG_DT:
    case GUMBO_TAG_DD: case GUMBO_TAG_BODY:
        return true;
    default:
        return false;
    }
}

bool hasBlockChild(const GumboNode* node) {
    bool found = false;
    forChildren(node, [&found](const GumboNode* c) { found = found || isBlockTag(tagOf(c)); });
    return found;
}

bool skipped(GumboTag t) {
    return t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE || t == GUMBO_TAG_HEAD || t == GUMBO_TAG_TITLE ||
           t == GUMBO_TAG_META || t == GUMBO_TAG_TEMPLATE;
}

QString collapseSpaces(QString s) {
    static const QRegularExpression ws(QStringLiteral("[ \\t\\r\\n\\f]+"));
    return s.replace(ws, QStringLiteral(" "));
}

// The text below `node` in order, a <br> as a line break; without the
// content of scripts and styles when `visibleOnly`. Walked with a stack of
// its own: the subtree may be as deep as the writer lets it get.
QString textBelow(const GumboNode* root, bool visibleOnly) {
    QString out;
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            out += QString::fromUtf8(node->v.text.text);
            continue;
        }
        if (tagOf(node) == GUMBO_TAG_BR) {
            out += u'\n';
            continue;
        }
        if (visibleOnly && skipped(tagOf(node))) continue;
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) continue;
        const GumboVector& children =
            node->type == GUMBO_NODE_ELEMENT ? node->v.element.children : node->v.document.children;
        for (unsigned i = children.length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return out;
}

QString rawText(const GumboNode* node) { return textBelow(node, false); }

// Markers around the text, with its outer spaces moved outside them.
QString wrap(const QString& inner, const QString& open, const QString& close) {
    int a = 0;
    int b = int(inner.size());
    while (a < b && inner[a].isSpace()) ++a;
    while (b > a && inner[b - 1].isSpace()) --b;
    if (a == b) return inner;
    return inner.left(a) + open + inner.mid(a, b - a) + close + inner.mid(b);
}

class Writer {
public:
    explicit Writer(const MarkdownStyle& style) : style_(style) {}

    QString markdown() const {
        QString out = blocks_.join(QStringLiteral("\n\n"));
        return out.trimmed();
    }

    void block(const GumboNode* node, int listDepth = 0, int depth = 0) {
        const GumboTag t = tagOf(node);
        if (depth > kMaxDepth) {
            // Flattened: what lies this deep joins the text around it.
            if (node->type != GUMBO_NODE_COMMENT && !skipped(t)) pending_ += textBelow(node, true) + u' ';
            return;
        }
        if (node->type == GUMBO_NODE_ELEMENT && !isBlockTag(t) && !skipped(t) && hasBlockChild(node)) {
            // An inline wrapper around whole blocks (a word processor's
            // fragment) is only a container.
            flush();
            forChildren(node, [this, listDepth, depth](const GumboNode* c) { block(c, listDepth, depth + 1); });
            flush();
            return;
        }
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || t == GUMBO_TAG_UNKNOWN ||
            !isBlockTag(t)) {
            if (node->type == GUMBO_NODE_COMMENT || skipped(t)) return;
            pending_ += inline_(node, depth);
            return;
        }
        switch (t) {
        case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
        case GUMBO_TAG_H6: {
            flush();
            const int level = int(t - GUMBO_TAG_H1) + 1;
            const QString text = collapseSpaces(inlineChildren(node, depth)).trimmed();
            if (!text.isEmpty()) blocks_ << QString(level, u'#') + u' ' + text;
            return;
        }
        case GUMBO_TAG_HR:
            flush();
            blocks_ << QStringLiteral("---");
            return;
        case GUMBO_TAG_PRE: {
            flush();
            QString code = rawText(node);
            if (code.endsWith(u'\n')) code.chop(1);
            blocks_ << QStringLiteral("```") + codeLanguage(node) + u'\n' + code + QStringLiteral("\n```");
            return;
        }
        case GUMBO_TAG_UL: case GUMBO_TAG_OL:
            flush();
            list(node, listDepth, depth);
            return;
        case GUMBO_TAG_BLOCKQUOTE: {
            flush();
            Writer inner(style_);
            forChildren(node, [&inner, depth](const GumboNode* c) { inner.block(c, 0, depth + 1); });
            // Text straight in the quote is still pending there.
            inner.flush();
            const QString md = inner.markdown();
            if (md.isEmpty()) return;
            QStringList lines;
            for (const QString& l : md.split(u'\n')) lines << QStringLiteral("> ") + l;
            blocks_ << lines.join(u'\n');
            return;
        }
        case GUMBO_TAG_TABLE:
            flush();
            table(node, depth);
            return;
        default:
            flush();
            forChildren(node, [this, listDepth, depth](const GumboNode* c) { block(c, listDepth, depth + 1); });
            flush();
        }
    }

private:
    void flush() {
        QStringList lines;
        for (const QString& l : pending_.split(u'\n')) {
            const QString c = collapseSpaces(l).trimmed();
            if (!c.isEmpty()) lines << c;
        }
        if (!lines.isEmpty()) blocks_ << lines.join(style_.hardBreaks ? QStringLiteral("  \n") : QStringLiteral("\n"));
        pending_.clear();
    }

    // "language-cpp" on the code inside the block, as pages mark it.
    static QString codeLanguage(const GumboNode* pre) {
        QString language;
        forChildren(pre, [&language](const GumboNode* c) {
            if (!language.isEmpty() || tagOf(c) != GUMBO_TAG_CODE) return;
            static const QRegularExpression re(QStringLiteral("(?:^|\\s)language-([^\\s`]+)"));
            const auto m = re.match(attr(c, "class"));
            if (m.hasMatch()) language = m.captured(1);
        });
        return language;
    }

    void list(const GumboNode* node, int depth, int treeDepth) {
        const bool ordered = tagOf(node) == GUMBO_TAG_OL;
        int n = 1;
        QStringList lines;
        forChildren(node, [&](const GumboNode* item) {
            if (tagOf(item) != GUMBO_TAG_LI) return;
            QString head;
            QStringList nested;
            bool checkbox = false;
            bool checked = false;
            forChildren(item, [&](const GumboNode* c) {
                const GumboTag t = tagOf(c);
                if ((t == GUMBO_TAG_UL || t == GUMBO_TAG_OL) && treeDepth + 2 <= kMaxDepth) {
                    Writer sub(style_);
                    sub.list(c, std::min(depth + 1, kMaxListDepth), treeDepth + 2);
                    // Not markdown(): its trimming would take the indent.
                    nested << sub.blocks_.join(u'\n');
                } else if (t == GUMBO_TAG_UL || t == GUMBO_TAG_OL) {
                    head += u' ' + textBelow(c, true);
                } else if (t == GUMBO_TAG_INPUT && attr(c, "type").toLower() == u"checkbox") {
                    checkbox = true;
                    checked = gumbo_get_attribute(&c->v.element.attributes, "checked") != nullptr;
                } else {
                    head += t == GUMBO_TAG_P || t == GUMBO_TAG_DIV ? inlineChildren(c, treeDepth + 2) + u' '
                                                                   : inline_(c, treeDepth + 2);
                }
            });
            const QString indent(depth * 2, u' ');
            QString marker = ordered ? QStringLiteral("%1. ").arg(n++) : QStringLiteral("- ");
            if (checkbox) marker = checked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ");
            lines << indent + marker + collapseSpaces(head).trimmed();
            for (const QString& s : nested) lines << s;
        });
        if (!lines.isEmpty()) blocks_ << lines.join(u'\n');
    }

    void table(const GumboNode* node, int depth) {
        const Grid grid = layOut(node);
        if (grid.rows == 0 || grid.cols == 0) return;
        QList<QStringList> cells(grid.rows, QStringList(grid.cols));
        for (const auto& p : grid.placed) {
            // Below the table, its section and its row.
            QString text = collapseSpaces(inlineChildren(p.cell, depth + 3)).trimmed();
            text.replace(u'|', QStringLiteral("\\|"));
            cells[p.row][p.col] = text;
        }
        QStringList lines;
        for (int r = 0; r < grid.rows; ++r) {
            lines << QStringLiteral("| ") + cells[r].join(QStringLiteral(" | ")) + QStringLiteral(" |");
            if (r == 0) {
                QStringList dashes;
                for (int c = 0; c < grid.cols; ++c) dashes << QStringLiteral("---");
                lines << QStringLiteral("| ") + dashes.join(QStringLiteral(" | ")) + QStringLiteral(" |");
            }
        }
        // A table of one row still needs a body row to read back as a table.
        if (grid.rows == 1) lines << QStringLiteral("| ") + QStringList(grid.cols).join(QStringLiteral(" | ")) + QStringLiteral(" |");
        blocks_ << lines.join(u'\n');
    }

    // `depth` is the node's own.
    QString inlineChildren(const GumboNode* node, int depth) {
        QString out;
        forChildren(node, [this, &out, depth](const GumboNode* c) { out += inline_(c, depth + 1); });
        return out;
    }

    QString inline_(const GumboNode* node, int depth) {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA)
            return QString::fromUtf8(node->v.text.text);
        if (node->type != GUMBO_NODE_ELEMENT) return {};
        const GumboTag t = tagOf(node);
        if (skipped(t)) return {};
        if (depth > kMaxDepth) return textBelow(node, true);
        switch (t) {
        case GUMBO_TAG_BR:
            return QStringLiteral("\n");
        case GUMBO_TAG_IMG: {
            const QString src = attr(node, "src").trimmed();
            if (src.isEmpty()) return {};
            return QStringLiteral("![%1](%2)").arg(attr(node, "alt").replace(u']', u' '), src);
        }
        case GUMBO_TAG_CODE:
            return wrap(rawText(node), QStringLiteral("`"), QStringLiteral("`"));
        case GUMBO_TAG_A: {
            const QString href = attr(node, "href").trimmed();
            const QString inner = inlineChildren(node, depth);
            // A picture wrapped in a link is the picture.
            if (href.isEmpty() || inner.trimmed().startsWith(QStringLiteral("![")) || inner.trimmed().isEmpty())
                return inner;
            return wrap(inner, QStringLiteral("["), QStringLiteral("](") + href + u')');
        }
        default:
            break;
        }
        QString inner = inlineChildren(node, depth);
        if (isBlockTag(t)) inner = u'\n' + inner + u'\n';
        if (t == GUMBO_TAG_S || t == GUMBO_TAG_DEL || t == GUMBO_TAG_STRIKE)
            inner = wrap(inner, QStringLiteral("~~"), QStringLiteral("~~"));
        if (t == GUMBO_TAG_U) inner = wrap(inner, QStringLiteral("<u>"), QStringLiteral("</u>"));
        if (t == GUMBO_TAG_SUP) inner = wrap(inner, QStringLiteral("<sup>"), QStringLiteral("</sup>"));
        if (t == GUMBO_TAG_SUB) inner = wrap(inner, QStringLiteral("<sub>"), QStringLiteral("</sub>"));
        if (isItalic(node)) inner = wrap(inner, style_.emphasis, style_.emphasis);
        if (isBold(node)) inner = wrap(inner, QStringLiteral("**"), QStringLiteral("**"));
        return inner;
    }

    MarkdownStyle style_;
    QStringList blocks_;
    QString pending_;
};

const GumboNode* bodyOf(const GumboOutput* out) {
    const GumboNode* body = nullptr;
    forChildren(out->root, [&body](const GumboNode* c) {
        if (tagOf(c) == GUMBO_TAG_BODY) body = c;
    });
    return body ? body : out->root;
}

// Office programs put the copied part between these comments. Rows copied
// without their table (a spreadsheet range) are one table: an HTML parser
// drops rows that stand outside one.
QByteArray fragmentOf(const QString& html) {
    const int a = html.indexOf(QStringLiteral("<!--StartFragment-->"));
    const int b = html.indexOf(QStringLiteral("<!--EndFragment-->"));
    const QString part = a >= 0 && b > a ? html.mid(a + 20, b - a - 20) : html;
    static const QRegularExpression table(QStringLiteral("<table\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression row(QStringLiteral("<tr\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!part.contains(table) && part.contains(row)) return QByteArray("<table>") + part.toUtf8() + "</table>";
    return part.toUtf8();
}

// The URL's last path segment as a safe file name; a segment without an
// extension (or one decoding to "/" or "..") gives a made-up name.
QString fileNameForPicture(const QUrl& url) {
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    const QString last = segments.isEmpty() ? QString() : SecureTempManager::sanitizeFileName(segments.last());
    if (last.isEmpty() || !last.contains(u'.'))
        return QStringLiteral("image_%1.png").arg(QDateTime::currentMSecsSinceEpoch());
    return last;
}

// Image hosts refuse clients they do not know and pictures linked from
// elsewhere, so the request looks like the browser the HTML came from.
QCoro::Task<std::optional<QByteArray>> downloadPicture(QUrl url, DownloadLimits limits) {
    const DownloadHeaders headers{
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/120.0.0.0 Safari/537.36"},
        {"Accept", "image/*, */*"},
        {"Referer", (url.scheme() + QStringLiteral("://") + url.host() + u'/').toUtf8()},
    };
    std::optional<QByteArray> bytes = co_await downloadUrlBytes(std::move(url), limits, headers);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> fetch(const QUrl& url, const PasteContext& context) {
    try {
        auto fetching = context.download ? context.download(url) : downloadPicture(url, context.limits);
        std::optional<QByteArray> bytes = co_await std::move(fetching);
        if (bytes && bytes->isEmpty()) bytes.reset();
        co_return bytes;
    } catch (...) {
        qDebug().noquote() << "[HtmlPasteHandler] download failed:" << failureMessage(std::current_exception());
    }
    co_return std::nullopt;
}

// The picture's bytes, asking once more for JPEG when the first answer is a
// format the editor cannot show.
QCoro::Task<std::optional<QByteArray>> fetchPicture(QUrl url, const PasteContext& context) {
    std::optional<QByteArray> bytes = co_await fetch(url, context);
    if (bytes && HtmlPasteHandler::looksLikeImageBytes(*bytes)) co_return bytes;
    const std::optional<QUrl> rewritten = HtmlPasteHandler::rewriteUnsupportedFormatUrl(url);
    if (!rewritten) co_return std::nullopt;
    bytes = co_await fetch(*rewritten, context);
    if (bytes && HtmlPasteHandler::looksLikeImageBytes(*bytes)) co_return bytes;
    co_return std::nullopt;
}

// The picture stored as an attachment through a private temporary file,
// which is removed whatever happens; the stored address or nothing.
QCoro::Task<std::optional<QString>> storePicture(const QUrl& url, QByteArray bytes, const PasteContext& context) {
    if (!context.importAttachment) co_return std::nullopt;
    QString path;
    std::optional<QString> stored;
    try {
        auto writing = SecureTempManager::instance().writeTrackedFile(fileNameForPicture(url), std::move(bytes),
                                                                      QStringLiteral("qv_html_paste_"));
        path = co_await std::move(writing);
        auto importing = context.importAttachment(path);
        stored = co_await std::move(importing);
    } catch (...) {
        qDebug().noquote() << "[HtmlPasteHandler] picture not stored:" << failureMessage(std::current_exception());
        stored.reset();
    }
    SecureTempManager::instance().removeTrackedFile(path);
    if (stored && stored->trimmed().isEmpty()) stored.reset();
    co_return stored;
}

QCoro::Task<QString> storeNetworkPictures(QString markdown, const PasteContext& context) {
    static const QRegularExpression image(QStringLiteral("!\\[([^\\]]*)\\]\\(([^)]+)\\)"));
    QList<QRegularExpressionMatch> matches;
    for (auto it = image.globalMatch(markdown); it.hasNext();) matches << it.next();
    // Back to front, so earlier offsets stay valid; one at a time.
    for (auto m = matches.crbegin(); m != matches.crend(); ++m) {
        const QString alt = m->captured(1);
        const QString address = m->captured(2).trimmed();
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // Data addresses, relative paths and files stay as they came.
        if (!url.isValid() || (scheme != u"http" && scheme != u"https")) continue;
        std::optional<QString> stored;
        std::optional<QByteArray> bytes = co_await fetchPicture(url, context);
        if (bytes) stored = co_await storePicture(url, std::move(*bytes), context);
        const QString replacement = stored ? QStringLiteral("![%1](%2)").arg(alt, stored->trimmed())
                                           : QStringLiteral("[%1](%2)").arg(alt.isEmpty() ? address : alt, address);
        markdown.replace(m->capturedStart(), m->capturedLength(), replacement);
    }
    co_return markdown;
}

// The regions that fit the table node the Markdown gave.
QList<MergeRegion> fitting(const QList<MergeRegion>& regions, const table::QVTableNode& table) {
    QList<MergeRegion> kept;
    const int rows = table.rowCount();
    const int cols = table.colCount();
    for (const MergeRegion& r : regions) {
        if (r.startRow < rows && r.endRow < rows && r.startCol < cols && r.endCol < cols) kept << r;
    }
    return kept;
}

}  // namespace paste::detail_html_paste_handler

namespace paste {

Json MergeRegion::toJson() const {
    return Json{{"startRow", startRow}, {"startCol", startCol}, {"endRow", endRow}, {"endCol", endCol}};
}

QString PasteResult::toString() const {
    if (success) return QStringLiteral("PasteResult.success(%1 nodes)").arg(nodes.size());
    if (error.isEmpty()) return QStringLiteral("PasteResult.skip()");
    return QStringLiteral("PasteResult.failure(%1)").arg(error);
}

bool HtmlPasteHandler::looksLikeImageBytes(const QByteArray& b) {
    if (b.size() < 4) return false;
    return b.startsWith("\x89PNG") || b.startsWith("\xFF\xD8\xFF") || b.startsWith("GIF8") ||
           (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") || b.startsWith("BM") ||
           b.startsWith(QByteArray("II*\0", 4)) || b.startsWith(QByteArray("MM\0*", 4));
}

std::optional<QUrl> HtmlPasteHandler::rewriteUnsupportedFormatUrl(const QUrl& url) {
    const QString before = url.toString(QUrl::FullyEncoded);
    QString text = before;
    for (const char* path : {"/f_avif", "/f_heif", "/f_heic"}) text.replace(QLatin1String(path), QStringLiteral("/f_jpg"));
    static const QRegularExpression query(QStringLiteral("([?&](?:format|output|fm|f)=)(?:avif|heif|heic)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    text.replace(query, QStringLiteral("\\1jpg"));
    if (text == before) return std::nullopt;
    const QUrl rewritten(text, QUrl::StrictMode);
    if (!rewritten.isValid()) return std::nullopt;
    return rewritten;
}

QList<QList<MergeRegion>> HtmlPasteHandler::extractMergedCellsFromHtml(const QString& html) {
    using namespace detail_html_paste_handler;
    const HtmlTree parsed(fragmentOf(html));
    QList<const GumboNode*> tables;
    findTables(parsed.root(), tables);
    QList<QList<MergeRegion>> out;
    for (const GumboNode* t : tables) {
        QList<MergeRegion> regions;
        for (const auto& p : layOut(t).placed) {
            if (p.rowSpan > 1 || p.colSpan > 1)
                regions.append({p.row, p.col, p.row + p.rowSpan - 1, p.col + p.colSpan - 1});
        }
        out << regions;
    }
    return out;
}

QString HtmlPasteHandler::htmlToMarkdown(const QString& html) { return htmlToMarkdown(html, MarkdownStyle{}); }

QString HtmlPasteHandler::htmlToMarkdown(const QString& html, const MarkdownStyle& style) {
    using namespace detail_html_paste_handler;
    const HtmlTree parsed(fragmentOf(html));
    Writer writer(style);
    writer.block(bodyOf(parsed.output()));
    return writer.markdown();
}

QCoro::Task<PasteResult> HtmlPasteHandler::handle(const Clipboard& clipboard, PasteContext context) {
    using namespace detail_html_paste_handler;
    PasteResult result;
    const QString html = clipboard.html();
    if (html.isEmpty()) co_return result;
    try {
        const QList<QList<MergeRegion>> merges = extractMergedCellsFromHtml(html);
        QString markdown = htmlToMarkdown(html);
        if (markdown.trimmed().isEmpty()) co_return result;
        auto storing = storeNetworkPictures(markdown, context);
        markdown = co_await std::move(storing);
        // A stored picture inside a link is the picture alone.
        static const QRegularExpression linkedImage(QStringLiteral("\\[(!\\[[^\\]]*\\]\\([^)]+\\))\\]\\([^)]*\\)"));
        markdown.replace(linkedImage, QStringLiteral("\\1"));
        if (!context.markdownToNodes || !context.readBlocks) {
            result.error = QStringLiteral("Draft block parsing returned no nodes");
            co_return result;
        }
        // Through the draft block form, as every other paste of blocks goes:
        // the written blocks carry no style marks of the Markdown reader.
        Json root = Json::array();
        Json blocks = Json::object();
        Json::object_t& blockMap = blocks.get_ref<Json::object_t&>();
        for (const auto& node : context.markdownToNodes(markdown)) {
            auto block = doc_codec::serializeNodeToBlock(node);
            if (!block) continue;
            root.push_back(json::toStd(node->id()));
            // Ids are unique: appended without the map's linear search.
            blockMap.emplace_back(json::toStd(node->id()), std::move(*block));
        }
        auto nodes = context.readBlocks(Json{{"root", std::move(root)}, {"blocks", std::move(blocks)}});
        if (!nodes || nodes->isEmpty()) {
            result.error = QStringLiteral("Draft block parsing returned no nodes");
            co_return result;
        }
        int tableIndex = 0;
        for (auto& node : *nodes) {
            const auto* table = docedit::nodeAs<table::QVTableNode>(node);
            if (!table) continue;
            const int i = tableIndex++;
            if (i >= merges.size()) break;
            const QList<MergeRegion> kept = fitting(merges[i], *table);
            if (kept.isEmpty()) continue;
            Json meta = table->tableMetadata();
            Json regions = Json::array();
            for (const auto& r : kept) regions.push_back(r.toJson());
            meta["mergedCells"] = std::move(regions);
            node = std::make_shared<table::QVTableNode>(table->cells(), table->id(), table->cellImages(),
                                                        std::move(meta), table->metadata());
        }
        result.success = true;
        result.nodes = std::move(*nodes);
    } catch (const std::exception& e) {
        result.error = QStringLiteral("HTML paste failed: ") + QString::fromUtf8(e.what());
    }
    co_return result;
}

}  // namespace paste
