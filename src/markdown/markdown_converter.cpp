#include "markdown/markdown_converter.h"

#include "markdown/block_json_utils.h"
#include "markdown/gfm_parser.h"
#include "utils/html_tree.h"
#include "utils/input_sanitizer.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <gumbo.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace detail_markdown_converter {

using Spans = Json;

struct Acc {
    QString text;
    Spans spans = Json::array();
};

const QHash<QString, QString>& namedColors() {
    static const QHash<QString, QString> colors{
        {QStringLiteral("red"), QStringLiteral("#F44336")},     {QStringLiteral("blue"), QStringLiteral("#2196F3")},
        {QStringLiteral("green"), QStringLiteral("#4CAF50")},   {QStringLiteral("orange"), QStringLiteral("#FF9800")},
        {QStringLiteral("purple"), QStringLiteral("#9C27B0")},  {QStringLiteral("pink"), QStringLiteral("#E91E63")},
        {QStringLiteral("cyan"), QStringLiteral("#00BCD4")},    {QStringLiteral("teal"), QStringLiteral("#009688")},
        {QStringLiteral("yellow"), QStringLiteral("#FFEB3B")},  {QStringLiteral("brown"), QStringLiteral("#795548")},
        {QStringLiteral("gray"), QStringLiteral("#757575")},    {QStringLiteral("grey"), QStringLiteral("#757575")},
        {QStringLiteral("black"), QStringLiteral("#000000")},   {QStringLiteral("white"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("crimson"), QStringLiteral("#DC143C")}, {QStringLiteral("indigo"), QStringLiteral("#3F51B5")},
        {QStringLiteral("violet"), QStringLiteral("#7B1FA2")},  {QStringLiteral("amber"), QStringLiteral("#FFC107")},
        {QStringLiteral("lime"), QStringLiteral("#CDDC39")},    {QStringLiteral("magenta"), QStringLiteral("#FF00FF")},
    };
    return colors;
}

QString asciiLower(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

Json colorData(const QString& color) {
    Json d = Json::object();
    d["color"] = json::toStd(color);
    return d;
}

void addSpan(Acc& acc, const char* kind, qsizetype start, std::optional<Json> data = std::nullopt) {
    if (acc.text.size() > start) acc.spans.push_back(BlockJsonUtils::span(kind, start, acc.text.size() - 1, std::move(data)));
}

// Where the next closer of each kind and the next line break stand; every
// search starts where the last one of its kind ended while positions grow,
// so a text full of openers without closers stays linear.
class MarkerClosers {
public:
    explicit MarkerClosers(QStringView text) : text_(text) {}

    qsizetype closer(const QString& kind, qsizetype from) {
        return next(closers_[kind], QStringLiteral("{/qv-") + kind + u'}', from);
    }
    qsizetype lineBreak(qsizetype from) { return next(lineBreak_, QStringLiteral("\n"), from); }
    qsizetype brace(qsizetype from) { return next(brace_, QStringLiteral("}"), from); }

private:
    struct Cache {
        qsizetype from = -1;
        qsizetype at = -1;
    };

    qsizetype next(Cache& c, const QString& needle, qsizetype from) {
        if (c.from >= 0 && from >= c.from && (c.at < 0 || c.at >= from)) return c.at;
        c.from = from;
        c.at = text_.indexOf(needle, from);
        return c.at;
    }

    QStringView text_;
    QHash<QString, Cache> closers_;
    Cache lineBreak_;
    Cache brace_;
};

// The four markers in plain text, shortest body on one line, left to right.
void processQvMarkers(QStringView text, Acc& acc) {
    MarkerClosers closers(text);
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u"{qv-", from);
        if (open < 0) break;
        // "{qv-", the kind, an optional ":", the value up to the first "}".
        const QStringView rest = text.mid(open + 4);
        QString kind;
        for (const char* k : {"tc", "bg", "fs", "u"})
            if (rest.startsWith(QLatin1String(k))) {
                kind = QLatin1String(k);
                break;
            }
        qsizetype valueStart = open + 4 + kind.size();
        if (valueStart < text.size() && text[valueStart] == u':') ++valueStart;
        const qsizetype brace = kind.isEmpty() ? -1 : closers.brace(valueStart);
        if (brace < 0) {
            from = open + 1;
            continue;
        }
        const qsizetype bodyStart = brace + 1;
        const qsizetype close = closers.closer(kind, bodyStart);
        const qsizetype nl = closers.lineBreak(bodyStart);
        if (close < 0 || (nl >= 0 && nl < close)) {
            from = open + 1;
            continue;
        }
        const qsizetype closerSize = kind.size() + 6;
        acc.text += text.mid(copied, open - copied);
        const qsizetype start = acc.text.size();
        const QStringView body = text.mid(bodyStart, close - bodyStart);
        if (body.contains(u"{qv-"))
            processQvMarkers(body, acc);
        else
            acc.text += body;
        const QString value = text.mid(valueStart, brace - valueStart).toString();
        if (kind == QLatin1String("tc")) {
            const QString color = MarkdownConverter::colorValue(value);
            if (!color.isEmpty()) addSpan(acc, "text_color", start, colorData(color));
        } else if (kind == QLatin1String("bg")) {
            const QString color = MarkdownConverter::colorValue(value);
            if (!color.isEmpty()) addSpan(acc, "highlight", start, colorData(color));
        } else if (kind == QLatin1String("fs")) {
            if (const std::optional<double> scale = MarkdownConverter::fontSizeScale(value)) {
                Json d = Json::object();
                d["scale"] = *scale;
                addSpan(acc, "font_size", start, std::move(d));
            }
        } else {
            addSpan(acc, "underline", start);
        }
        copied = close + closerSize;
        from = copied;
    }
    acc.text += text.mid(copied);
}

QString wikiTarget(QString target) {
    target.remove(QLatin1String("../"));
    target.remove(QLatin1String("..\\"));
    target.remove(u'/');
    target.remove(u'\\');
    return target.trimmed();
}

void walkInline(const std::vector<MdNode>& nodes, Acc& acc, const WikiLinkResolver& resolver);

void walkNode(const MdNode& node, Acc& acc, const WikiLinkResolver& resolver) {
    if (node.isText) {
        const QString text = node.escaped ? decodeHtmlEscapes(node.text) : node.text;
        if (text.contains(QLatin1String("{qv-")))
            processQvMarkers(text, acc);
        else
            acc.text += text;
        return;
    }
    const qsizetype start = acc.text.size();
    const QString& tag = node.tag;
    auto walkChildren = [&] { walkInline(node.children, acc, resolver); };
    if (tag == QLatin1String("strong") || tag == QLatin1String("b")) {
        walkChildren();
        addSpan(acc, "bold", start);
    } else if (tag == QLatin1String("em") || tag == QLatin1String("i")) {
        walkChildren();
        addSpan(acc, "italic", start);
    } else if (tag == QLatin1String("del") || tag == QLatin1String("s")) {
        walkChildren();
        addSpan(acc, "strike", start);
    } else if (tag == QLatin1String("code")) {
        acc.text += node.textContent();
        addSpan(acc, "code", start);
    } else if (tag == QLatin1String("u") || tag == QLatin1String("qv-u")) {
        walkChildren();
        addSpan(acc, "underline", start);
    } else if (tag == QLatin1String("mark")) {
        walkChildren();
        addSpan(acc, "highlight", start);
    } else if (tag == QLatin1String("qv-tc") || tag == QLatin1String("qv-bg")) {
        walkChildren();
        const QString value = node.attr(QStringLiteral("color")).value_or(QString());
        if (!value.isEmpty())
            addSpan(acc, tag == QLatin1String("qv-tc") ? "text_color" : "highlight", start,
                    colorData(MarkdownConverter::colorValue(value)));
    } else if (tag == QLatin1String("qv-fs")) {
        walkChildren();
        if (const std::optional<double> scale =
                MarkdownConverter::fontSizeScale(node.attr(QStringLiteral("scale")).value_or(QString()))) {
            Json d = Json::object();
            d["scale"] = *scale;
            addSpan(acc, "font_size", start, std::move(d));
        }
    } else if (tag == QLatin1String("sup")) {
        walkChildren();
        addSpan(acc, "superscript", start);
    } else if (tag == QLatin1String("sub")) {
        walkChildren();
        addSpan(acc, "subscript", start);
    } else if (tag == QLatin1String("a")) {
        walkChildren();
        const QString href = node.attr(QStringLiteral("href")).value_or(QString()).trimmed();
        if (href.startsWith(QLatin1String("https://")) || href.startsWith(QLatin1String("http://")) ||
            href.startsWith(QLatin1String("qv://asset/"))) {
            Json d = Json::object();
            d["url"] = json::toStd(href);
            addSpan(acc, "link", start, std::move(d));
        }
    } else if (tag == QLatin1String("wiki-link")) {
        const QString shown = node.textContent();
        const QString target = wikiTarget(node.attr(QStringLiteral("href")).value_or(shown));
        acc.text += shown;
        if (acc.text.size() > start && !target.isEmpty()) {
            std::optional<QString> id;
            if (resolver) id = resolver(target);
            acc.spans.push_back(BlockJsonUtils::wikiSpan(start, acc.text.size() - 1, target, id));
        }
    } else if (tag == QLatin1String("tex-inline")) {
        acc.text += QChar(0xFFFC);
        Json d = Json::object();
        d["latex"] = json::toStd(node.textContent());
        acc.spans.push_back(BlockJsonUtils::span("math_inline_new", start, start, std::move(d)));
    } else if (tag == QLatin1String("img") || tag == QLatin1String("input")) {
    } else if (tag == QLatin1String("br")) {
        acc.text += u'\n';
    } else {
        walkChildren();
    }
}

void walkInline(const std::vector<MdNode>& nodes, Acc& acc, const WikiLinkResolver& resolver) {
    for (const MdNode& n : nodes) walkNode(n, acc, resolver);
}

Acc inlineOf(const std::vector<MdNode>& nodes, const WikiLinkResolver& resolver) {
    Acc acc;
    walkInline(nodes, acc, resolver);
    return acc;
}

// Blocks of one conversion, in document order. Kept as a list until the end:
// an ordered JSON object finds a key by walking its members.
struct Out {
    std::vector<Json> blocks;

    void add(Json block) { blocks.push_back(std::move(block)); }
};

QString resourceIdOf(const QString& src) {
    if (src.startsWith(QLatin1String("qv://asset/"))) return src.mid(11);
    if (src.startsWith(QLatin1String("att://"))) return QUrl::fromPercentEncoding(src.mid(6).toUtf8());
    return {};
}

QString guessMime(const QString& resourceId) {
    const QString lower = resourceId.toLower();
    if (lower.endsWith(QLatin1String(".png"))) return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) return QStringLiteral("image/jpeg");
    if (lower.endsWith(QLatin1String(".gif"))) return QStringLiteral("image/gif");
    if (lower.endsWith(QLatin1String(".svg"))) return QStringLiteral("image/svg+xml");
    if (lower.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
    if (lower.endsWith(QLatin1String(".pdf"))) return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

std::optional<Json> imageBlock(const QString& src, const QString& alt) {
    const QString id = resourceIdOf(src);
    if (id.isEmpty()) return std::nullopt;
    const QString mime = guessMime(id);
    if (mime.startsWith(QLatin1String("image/"))) return BlockJsonUtils::createImage(id, alt);
    return BlockJsonUtils::createAsset(id, mime, alt);
}

// A text that is one whole "<img …>" tag whose source is a vault asset.
std::optional<Json> rawImageBlock(const QString& text) {
    static const QRegularExpression tag(
        QStringLiteral("^\\s*<img\\s[^>]*?src\\s*=\\s*[\"']((?:qv://asset/|att://)[^\"']*)[\"'][^>]*?/?\\s*>\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alt(QStringLiteral("alt\\s*=\\s*[\"']([^\"']*)[\"']"));
    if (!text.contains(u'<')) return std::nullopt;
    const QRegularExpressionMatch m = tag.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return imageBlock(m.captured(1), alt.match(text).captured(1));
}

std::optional<Json> imageElementBlock(const MdNode& img) {
    return imageBlock(img.attr(QStringLiteral("src")).value_or(QString()),
                      img.attr(QStringLiteral("alt")).value_or(QString()));
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

int spanValue(const std::optional<QString>& attr) {
    bool ok = false;
    const int v = attr ? attr->trimmed().toInt(&ok) : 1;
    return std::clamp(ok ? v : 1, 1, MarkdownConverter::kMaxSpan);
}

struct Slot {
    enum Kind { Empty, Cell, Filler } kind = Empty;
    Json content;
    QString style;
};

std::optional<Json> processTable(const MdNode& table, const WikiLinkResolver& resolver) {
    struct Source {
        Json content;
        int colspan = 1;
        int rowspan = 1;
        QString style;
    };
    std::vector<std::vector<Source>> rows;
    bool anyCell = false;
    for (const MdNode& section : table.children) {
        if (!section.is("thead") && !section.is("tbody")) continue;
        for (const MdNode& tr : section.children) {
            if (!tr.is("tr")) continue;
            std::vector<Source> cells;
            for (const MdNode& cell : tr.children) {
                if (!cell.is("th") && !cell.is("td")) continue;
                Source s;
                s.colspan = spanValue(cell.attr(QStringLiteral("colspan")));
                s.rowspan = spanValue(cell.attr(QStringLiteral("rowspan")));
                Acc acc = inlineOf(cell.children, resolver);
                if (acc.text.trimmed().toLower() == QLatin1String("nan")) acc = Acc{};
                s.content = BlockJsonUtils::textContent(acc.text, std::move(acc.spans));
                if (const std::optional<QString> src = cell.attr(QStringLiteral("_qv_asset_src"))) {
                    const QString id = resourceIdOf(*src);
                    if (!id.isEmpty()) {
                        s.content["type"] = "asset";
                        s.content["resource_id"] = json::toStd(id);
                    }
                }
                s.style = MarkdownConverter::mergeAlignIntoStyle(cell.attr(QStringLiteral("style")).value_or(QString()),
                                                                 cell.attr(QStringLiteral("align")));
                cells.push_back(std::move(s));
                anyCell = true;
            }
            rows.push_back(std::move(cells));
        }
    }
    if (!anyCell) return std::nullopt;

    std::vector<std::vector<Slot>> grid;
    auto ensure = [&grid](size_t r, size_t c) {
        if (grid.size() <= r) grid.resize(r + 1);
        if (grid[r].size() <= c) grid[r].resize(c + 1);
    };
    Json merges = Json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (grid.size() <= i) grid.resize(i + 1);
        size_t j = 0;
        for (Source& cell : rows[i]) {
            while (j < grid[i].size() && grid[i][j].kind != Slot::Empty) ++j;
            ensure(i, j);
            grid[i][j] = Slot{Slot::Cell, std::move(cell.content), cell.style};
            if (cell.colspan > 1 || cell.rowspan > 1) {
                Json m = Json::object();
                m["startRow"] = i;
                m["startCol"] = j;
                m["endRow"] = i + size_t(cell.rowspan) - 1;
                m["endCol"] = j + size_t(cell.colspan) - 1;
                merges.push_back(std::move(m));
            }
            for (int k = 0; k < cell.rowspan; ++k)
                for (int l = 0; l < cell.colspan; ++l) {
                    if (k == 0 && l == 0) continue;
                    ensure(i + size_t(k), j + size_t(l));
                    grid[i + size_t(k)][j + size_t(l)] =
                        Slot{Slot::Filler, BlockJsonUtils::textContent(QString(), Json::array()), QString()};
                }
            j += size_t(cell.colspan);
        }
    }
    size_t cols = 0;
    for (const auto& r : grid) cols = std::max(cols, r.size());
    Json cells = Json::array();
    Json backgrounds = Json::object();
    Json fontColors = Json::object();
    Json aligns = Json::object();
    for (size_t r = 0; r < grid.size(); ++r) {
        Json row = Json::array();
        for (size_t c = 0; c < cols; ++c) {
            const Slot* slot = c < grid[r].size() ? &grid[r][c] : nullptr;
            row.push_back(slot && slot->kind != Slot::Empty ? slot->content
                                                            : BlockJsonUtils::textContent(QString(), Json::array()));
            if (!slot || slot->style.trimmed().isEmpty()) continue;
            const std::string key = std::to_string(r) + ',' + std::to_string(c);
            if (auto bg = MarkdownConverter::cssColor(slot->style, true)) backgrounds[key] = json::toStd(*bg);
            if (auto fg = MarkdownConverter::cssColor(slot->style, false)) fontColors[key] = json::toStd(*fg);
            if (auto al = MarkdownConverter::cssTextAlign(slot->style)) aligns[key] = json::toStd(*al);
        }
        cells.push_back(std::move(row));
    }
    return BlockJsonUtils::createTable(int(grid.size()), int(cols), std::move(cells), aligns, backgrounds, fontColors,
                                       merges);
}

// HTML tables, through gumbo. Its trees are walked with a stack of our own:
// a client's cell may nest elements thousands deep.
template <typename Visit>
void preorder(const GumboNode* root, Visit&& visit) {
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (!visit(n)) return;
        if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) continue;
        const GumboVector& kids = n->v.element.children;
        for (unsigned i = kids.length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(kids.data[i - 1]));
    }
}

void gumboText(const GumboNode* root, QByteArray& out) {
    preorder(root, [&out](const GumboNode* n) {
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA)
            out += n->v.text.text;
        return true;
    });
}

const GumboNode* findElement(const GumboNode* root, GumboTag tag) {
    const GumboNode* found = nullptr;
    preorder(root, [&](const GumboNode* n) {
        if ((n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) && n->v.element.tag == tag) found = n;
        return !found;
    });
    return found;
}

std::optional<QString> gumboAttr(const GumboNode* n, const char* name) {
    if (const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, name))
        return QString::fromUtf8(a->value);
    return std::nullopt;
}

std::optional<QString> firstAssetImage(const GumboNode* root) {
    std::optional<QString> found;
    preorder(root, [&](const GumboNode* n) {
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_IMG) {
            const QString src = gumboAttr(n, "src").value_or(QString());
            if (src.startsWith(QLatin1String("qv://asset/")) || src.startsWith(QLatin1String("att://"))) found = src;
        }
        return !found;
    });
    return found;
}

template <typename F>
void forChildElements(const GumboNode* n, F&& f) {
    for (unsigned i = 0; i < n->v.element.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(n->v.element.children.data[i]);
        if (c->type == GUMBO_NODE_ELEMENT) f(c);
    }
}

std::optional<MdNode> htmlRow(const GumboNode* tr) {
    std::vector<MdNode> cells;
    forChildElements(tr, [&](const GumboNode* c) {
        const GumboTag t = c->v.element.tag;
        if (t != GUMBO_TAG_TD && t != GUMBO_TAG_TH) return;
        QByteArray text;
        gumboText(c, text);
        QList<QPair<QString, QString>> attrs;
        if (auto v = gumboAttr(c, "colspan")) attrs.append({QStringLiteral("colspan"), *v});
        if (auto v = gumboAttr(c, "rowspan")) attrs.append({QStringLiteral("rowspan"), *v});
        if (auto v = gumboAttr(c, "style"); v && !v->isEmpty()) attrs.append({QStringLiteral("style"), *v});
        if (auto src = firstAssetImage(c)) attrs.append({QStringLiteral("_qv_asset_src"), *src});
        cells.push_back(MdNode::element(t == GUMBO_TAG_TD ? QStringLiteral("td") : QStringLiteral("th"), std::move(attrs),
                                        {MdNode::textNode(QString::fromUtf8(text).trimmed())}));
    });
    if (cells.empty()) return std::nullopt;
    return MdNode::element(QStringLiteral("tr"), {}, std::move(cells));
}

std::optional<MdNode> htmlTable(const GumboNode* table) {
    std::vector<MdNode> sections;
    forChildElements(table, [&](const GumboNode* c) {
        const GumboTag t = c->v.element.tag;
        if (t == GUMBO_TAG_THEAD || t == GUMBO_TAG_TBODY) {
            std::vector<MdNode> rows;
            forChildElements(c, [&](const GumboNode* r) {
                if (r->v.element.tag != GUMBO_TAG_TR) return;
                if (auto row = htmlRow(r)) rows.push_back(std::move(*row));
            });
            if (!rows.empty())
                sections.push_back(MdNode::element(t == GUMBO_TAG_THEAD ? QStringLiteral("thead") : QStringLiteral("tbody"),
                                                   {}, std::move(rows)));
        } else if (t == GUMBO_TAG_TR) {
            if (auto row = htmlRow(c)) sections.push_back(MdNode::element(QStringLiteral("tbody"), {}, {std::move(*row)}));
        }
    });
    if (sections.empty()) return std::nullopt;
    return MdNode::element(QStringLiteral("table"), {}, std::move(sections));
}

std::optional<Json> tableFromHtml(const QString& html, const WikiLinkResolver& resolver) {
    const HtmlTree tree(html.toUtf8());
    std::optional<Json> block;
    if (const GumboNode* table = findElement(tree.root(), GUMBO_TAG_TABLE))
        if (std::optional<MdNode> el = htmlTable(table)) block = processTable(*el, resolver);
    return block;
}

struct Placeholder {
    Json block;
    QString html;
};

using Placeholders = std::map<QString, Placeholder>;

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

QString preProcessHtmlTables(const QString& text, const WikiLinkResolver& resolver, Placeholders& out) {
    const QString lower = asciiLower(text);
    if (!lower.contains(QLatin1String("<table"))) return text;
    QString result;
    qsizetype copied = 0;
    int counter = 0;
    qsizetype gt = -2;
    qsizetype close = -2;
    for (qsizetype i = lower.indexOf(QLatin1String("<table")); i >= 0; i = lower.indexOf(QLatin1String("<table"), i + 1)) {
        if (i < copied) continue;
        if (i + 6 < lower.size() && isWordChar(lower[i + 6])) continue;
        if (gt != -1 && gt < i + 6) gt = lower.indexOf(u'>', i + 6);
        if (gt < 0) break;
        if (close != -1 && close < gt + 1) close = lower.indexOf(QLatin1String("</table>"), gt + 1);
        if (close < 0) break;
        const qsizetype end = close + 8;
        const QString html = text.mid(i, end - i);
        std::optional<Json> block = tableFromHtml(html, resolver);
        if (!block) continue;
        // A word the client wrote itself is never taken for a placeholder.
        QString word;
        do {
            word = QStringLiteral("QVTABLE%1PLACEHOLDER").arg(counter++);
        } while (text.contains(word));
        result += QStringView(text).mid(copied, i - copied);
        result += u'\n' + word + u'\n';
        copied = end;
        out.emplace(word, Placeholder{std::move(*block), html});
    }
    if (copied == 0) return text;
    result += QStringView(text).mid(copied);
    return result;
}

// Replaces one range of a text content and moves the spans behind it.
void replaceInContent(Json& content, qsizetype pos, qsizetype len, const QString& with) {
    QString text = json::toQ(content["text"].get<std::string>());
    text.replace(pos, len, with);
    content["text"] = json::toStd(text);
    if (!content.contains("spans") || !content["spans"].is_array()) return;
    const qsizetype delta = with.size() - len;
    for (Json& s : content["spans"]) {
        if (!s.is_object() || !s["start"].is_number_integer() || !s["end"].is_number_integer()) continue;
        qsizetype start = s["start"].get<qsizetype>();
        qsizetype end = s["end"].get<qsizetype>();
        if (start >= pos + len) start += delta;
        if (end >= pos + len - 1) end = std::max(start, end + delta);
        s["start"] = start;
        s["end"] = end;
    }
}

void restoreWord(Json& content, const QString& word, const QString& html, bool wholeLines) {
    if (!content.is_object() || !content.contains("text") || !content["text"].is_string()) return;
    const QString lined = u'\n' + word + u'\n';
    for (int guard = 0; guard < 1000; ++guard) {
        const QString text = json::toQ(content["text"].get<std::string>());
        if (wholeLines) {
            if (const qsizetype at = text.indexOf(lined); at >= 0) {
                replaceInContent(content, at, lined.size(), html);
                continue;
            }
        }
        const qsizetype at = text.indexOf(word);
        if (at < 0) return;
        replaceInContent(content, at, word.size(), html);
    }
}

// A table whose placeholder did not end as a paragraph of its own gets its
// HTML back where the word stands, so nothing the client sent is lost.
void restoreUnusedPlaceholders(Out& out, const Placeholders& unused) {
    for (Json& block : out.blocks) {
        const std::string type = block.value("type", std::string());
        Json& content = block["content"];
        for (const auto& [word, p] : unused) {
            if (type == "collapsible") {
                restoreWord(content["title"], word, p.html, false);
                restoreWord(content["body"], word, p.html, false);
            } else if (type == "table") {
                if (content.contains("cells") && content["cells"].is_array())
                    for (Json& row : content["cells"])
                        for (Json& cell : row) restoreWord(cell, word, p.html, false);
            } else {
                restoreWord(content, word, p.html, type == "code_block" || type == "diagram");
            }
        }
    }
}

class Walker {
public:
    Walker(const WikiLinkResolver& resolver, Out& out) : resolver_(resolver), out_(out) {}

    void node(const MdNode& n) {
        if (n.isText) {
            const QString text = n.escaped ? decodeHtmlEscapes(n.text) : n.text;
            if (isBlank(text)) return;
            if (auto img = rawImageBlock(text)) {
                out_.add(std::move(*img));
                return;
            }
            out_.add(BlockJsonUtils::createParagraph(text));
            return;
        }
        const QString& tag = n.tag;
        if (tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'1' && tag[1] <= u'6') {
            Acc acc = inlineOf(n.children, resolver_);
            out_.add(BlockJsonUtils::createHeading(tag[1].unicode() - u'0', acc.text, std::move(acc.spans)));
        } else if (tag == QLatin1String("p")) {
            paragraph(n);
        } else if (tag == QLatin1String("blockquote")) {
            Acc acc;
            for (const MdNode& c : n.children) {
                if (c.isText) {
                    acc.text += c.escaped ? decodeHtmlEscapes(c.text) : c.text;
                    continue;
                }
                if (!acc.text.isEmpty()) acc.text += u'\n';
                walkInline(c.children, acc, resolver_);
            }
            out_.add(BlockJsonUtils::createBlockquote(acc.text, std::move(acc.spans)));
        } else if (tag == QLatin1String("pre")) {
            code(n);
        } else if (tag == QLatin1String("hr")) {
            out_.add(BlockJsonUtils::createHr());
        } else if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
            list(n, tag == QLatin1String("ol") ? QStringLiteral("ordered") : QStringLiteral("unordered"), 0);
        } else if (tag == QLatin1String("table")) {
            if (auto t = processTable(n, resolver_)) out_.add(std::move(*t));
        } else if (tag == QLatin1String("details")) {
            details(n);
        } else {
            Acc acc = inlineOf(n.children, resolver_);
            if (!isBlank(acc.text)) out_.add(BlockJsonUtils::createParagraph(acc.text, std::move(acc.spans)));
        }
    }

private:
    void paragraph(const MdNode& p) {
        if (p.children.size() == 1 && !p.children[0].isText) {
            const MdNode& only = p.children[0];
            if (only.is("tex-block")) {
                out_.add(BlockJsonUtils::createMathBlock(only.textContent().trimmed()));
                return;
            }
            if (only.is("img")) {
                if (auto img = imageElementBlock(only)) out_.add(std::move(*img));
                return;
            }
        }
        const MdNode* firstImg = nullptr;
        bool onlyImages = true;
        for (const MdNode& c : p.children) {
            if (c.is("img")) {
                if (!firstImg) firstImg = &c;
            } else if (!c.isText || !isBlank(c.text)) {
                onlyImages = false;
                break;
            }
        }
        if (onlyImages && firstImg) {
            if (auto img = imageElementBlock(*firstImg)) out_.add(std::move(*img));
            return;
        }
        if (auto img = rawImageBlock(p.textContent())) {
            out_.add(std::move(*img));
            return;
        }
        Acc acc = inlineOf(p.children, resolver_);
        out_.add(BlockJsonUtils::createParagraph(acc.text, std::move(acc.spans)));
    }

    void code(const MdNode& pre) {
        QString language;
        QString text;
        const MdNode* first = nullptr;
        for (const MdNode& c : pre.children)
            if (!c.isText) {
                first = &c;
                break;
            }
        if (first && first->is("code")) {
            language = first->attr(QStringLiteral("class")).value_or(QString());
            if (const qsizetype at = language.indexOf(QLatin1String("language-")); at >= 0) language.remove(at, 9);
            text = first->textContent();
        } else {
            text = pre.textContent();
        }
        if (text.endsWith(u'\n')) text.chop(1);
        if (language == QLatin1String("mermaid"))
            out_.add(BlockJsonUtils::createDiagram(text));
        else
            out_.add(BlockJsonUtils::createCodeBlock(language, text));
    }

    static std::optional<bool> taskState(const MdNode& li) {
        for (const MdNode& c : li.children) {
            if (c.is("input")) return c.attr(QStringLiteral("checked")).has_value();
            if (c.is("p"))
                for (const MdNode& g : c.children)
                    if (g.is("input")) return g.attr(QStringLiteral("checked")).has_value();
        }
        const QString text = li.textContent();
        if (text.startsWith(QLatin1String("[x] ")) || text.startsWith(QLatin1String("[X] "))) return true;
        if (text.startsWith(QLatin1String("[ ] "))) return false;
        return std::nullopt;
    }

    Acc itemText(const MdNode& li) const {
        std::vector<MdNode> collected;
        for (const MdNode& c : li.children) {
            if (c.is("ul") || c.is("ol") || c.is("input")) continue;
            if (c.is("p")) {
                for (const MdNode& g : c.children) collected.push_back(g);
                break;
            }
            collected.push_back(c);
        }
        if (!collected.empty()) return inlineOf(collected, resolver_);
        Acc acc;
        acc.text = li.textContent();
        return acc;
    }

    void list(const MdNode& listEl, const QString& type, int depth) {
        for (const MdNode& li : listEl.children) {
            if (!li.is("li")) continue;
            const std::optional<bool> task = taskState(li);
            Acc acc = itemText(li);
            if (task)
                out_.add(BlockJsonUtils::createTodoItem(*task, depth, acc.text, std::move(acc.spans)));
            else
                out_.add(BlockJsonUtils::createListItem(type, depth, acc.text, std::move(acc.spans)));
            for (const MdNode& c : li.children) {
                if (c.is("ul")) list(c, QStringLiteral("unordered"), depth + 1);
                if (c.is("ol")) list(c, QStringLiteral("ordered"), depth + 1);
            }
        }
    }

    void details(const MdNode& d) {
        QString title;
        for (const MdNode& c : d.children)
            if (c.is("summary")) {
                title = c.textContent().trimmed();
                break;
            }
        const QString body = d.attr(QStringLiteral("body-markdown")).value_or(QString());
        Acc acc;
        if (!isBlank(body)) {
            for (const MdNode& n : gfm::parse(body, false)) {
                if (!acc.text.isEmpty()) acc.text += u'\n';
                if (n.isText)
                    acc.text += n.text;
                else
                    walkInline(n.children, acc, resolver_);
            }
        }
        out_.add(BlockJsonUtils::createCollapsible(title, acc.text, std::move(acc.spans)));
    }

    const WikiLinkResolver& resolver_;
    Out& out_;
};

MarkdownBlocksResult emptyParagraph() {
    MarkdownBlocksResult r;
    Json p = BlockJsonUtils::createParagraph(QString());
    const std::string id = p["id"].get<std::string>();
    r.root.push_back(id);
    r.blocks[id] = std::move(p);
    return r;
}

MarkdownBlocksResult run(const QString& markdown, const WikiLinkResolver& resolver) {
    QString text = InputSanitizer::sanitizeMarkdown(markdown);
    if (isBlank(text)) return emptyParagraph();
    text = MarkdownConverter::preProcessStyledHtml(text);
    Placeholders placeholders;
    text = preProcessHtmlTables(text, resolver, placeholders);

    Out out;
    Walker walker(resolver, out);
    for (const MdNode& n : gfm::parse(text, true)) walker.node(n);

    if (!placeholders.empty()) {
        for (Json& block : out.blocks) {
            if (block.value("type", std::string()) != "paragraph") continue;
            const QString word = json::toQ(block["content"].value("text", std::string())).trimmed();
            // Each table once: a second paragraph of the same word stays text.
            if (auto it = placeholders.find(word); it != placeholders.end()) {
                block = std::move(it->second.block);
                placeholders.erase(it);
            }
        }
        if (!placeholders.empty()) restoreUnusedPlaceholders(out, placeholders);
    }

    if (out.blocks.size() > size_t(MarkdownConverter::kMaxBlocks)) out.blocks.resize(MarkdownConverter::kMaxBlocks);
    if (out.blocks.empty()) return emptyParagraph();
    MarkdownBlocksResult r;
    // Ids are fresh UUIDs, so members go in without a search for the key.
    Json::object_t& members = r.blocks.get_ref<Json::object_t&>();
    members.reserve(out.blocks.size());
    for (Json& block : out.blocks) {
        std::string id = block["id"].get<std::string>();
        r.root.push_back(id);
        members.emplace_back(std::move(id), std::move(block));
    }
    return r;
}

// "<name style="…">body</name>" style rewrites: body on one line, shortest.
template <typename Replace>
QString rewriteElements(const QString& text, const QRegularExpression& opener, QLatin1String closer, Replace replace) {
    const QString lower = asciiLower(text);
    const QString openName = QString(closer).mid(2, closer.size() - 3);
    const QString openText = u'<' + openName;
    if (!lower.contains(openText)) return text;
    QString out;
    qsizetype copied = 0;
    qsizetype close = -2;
    for (qsizetype i = lower.indexOf(openText); i >= 0; i = lower.indexOf(openText, i + 1)) {
        if (i < copied) continue;
        const QRegularExpressionMatch m =
            opener.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) continue;
        const qsizetype bodyStart = m.capturedEnd(0);
        if (close != -1 && close < bodyStart) close = lower.indexOf(closer, bodyStart);
        if (close < 0) break;
        const qsizetype nl = text.indexOf(u'\n', bodyStart);
        if (nl >= 0 && nl < close) continue;
        out += QStringView(text).mid(copied, i - copied);
        out += replace(m, QStringView(text).mid(bodyStart, close - bodyStart));
        copied = close + closer.size();
    }
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

}  // namespace detail_markdown_converter

MarkdownBlocksResult MarkdownConverter::convert(const QString& markdown, const WikiLinkResolver& resolver) {
    try {
        return detail_markdown_converter::run(markdown, resolver);
    } catch (...) {
        // Whatever went wrong, the caller still gets a document.
        return detail_markdown_converter::emptyParagraph();
    }
}

MarkdownBlocksResult MarkdownConverter::convertUnguarded(const QString& markdown, const WikiLinkResolver& resolver) {
    return detail_markdown_converter::run(markdown, resolver);
}

Json MarkdownConverter::textContent(const std::vector<MdNode>& nodes, const WikiLinkResolver& resolver) {
    detail_markdown_converter::Acc acc = detail_markdown_converter::inlineOf(nodes, resolver);
    return BlockJsonUtils::textContent(acc.text, std::move(acc.spans));
}

QString MarkdownConverter::colorValue(const QString& value) {
    const auto& named = detail_markdown_converter::namedColors();
    if (auto it = named.constFind(value.toLower()); it != named.cend()) return *it;
    return value;
}

std::optional<double> MarkdownConverter::fontSizeScale(const QString& value) {
    const QString lower = value.toLower();
    auto number = [](const QString& s) -> std::optional<double> {
        static const QRegularExpression literal(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
        if (!literal.match(s).hasMatch()) return std::nullopt;
        const double v = s.trimmed().toDouble();
        if (!std::isfinite(v) || v <= 0) return std::nullopt;
        return v;
    };
    if (lower.endsWith(QLatin1String("em"))) {
        QString stripped = lower;
        stripped.remove(QLatin1String("em"));
        if (auto v = number(stripped)) return v;
    }
    if (auto v = number(lower)) return v;
    if (lower == QLatin1String("small")) return 0.85;
    if (lower == QLatin1String("normal")) return 1.0;
    if (lower == QLatin1String("large")) return 1.2;
    if (lower == QLatin1String("xlarge") || lower == QLatin1String("x-large")) return 1.5;
    return std::nullopt;
}

std::optional<QString> MarkdownConverter::cssColor(const QString& style, bool background) {
    static const QRegularExpression fg(QStringLiteral("(?:^|;)\\s*color\\s*:\\s*([A-Za-z0-9_#]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bg(
        QStringLiteral("(?:^|;)\\s*(?:background|background-color)\\s*:\\s*([A-Za-z0-9_#]+)"),
        QRegularExpression::CaseInsensitiveOption);
    if (style.isEmpty()) return std::nullopt;
    const QRegularExpressionMatch m = (background ? bg : fg).match(style);
    if (!m.hasMatch()) return std::nullopt;
    const QString value = m.captured(1).trimmed();
    if (value.startsWith(u'#')) return value.toUpper();
    return colorValue(value);
}

std::optional<QString> MarkdownConverter::cssFontSize(const QString& style) {
    static const QRegularExpression size(QStringLiteral("(?:^|;)\\s*font-size\\s*:\\s*([^\\s;]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = size.match(style);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).trimmed();
}

std::optional<QString> MarkdownConverter::cssTextAlign(const QString& style) {
    static const QRegularExpression align(QStringLiteral("(?:^|;)\\s*text-align\\s*:\\s*(left|center|right)"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (style.isEmpty()) return std::nullopt;
    const QRegularExpressionMatch m = align.match(style);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLower();
}

QString MarkdownConverter::mergeAlignIntoStyle(const QString& style, const std::optional<QString>& align) {
    if (!align) return style;
    const QString a = align->trimmed().toLower();
    if (a != QLatin1String("left") && a != QLatin1String("center") && a != QLatin1String("right")) return style;
    if (cssTextAlign(style)) return style;
    const QString s = style.trimmed();
    if (s.isEmpty()) return QStringLiteral("text-align: ") + a;
    if (s.endsWith(u';')) return s + QStringLiteral(" text-align: ") + a;
    return s + QStringLiteral("; text-align: ") + a;
}

QString MarkdownConverter::preProcessStyledHtml(const QString& markdown) {
    using detail_markdown_converter::rewriteElements;
    static const QRegularExpression span(QStringLiteral("<span\\s+style=\"([^\"]*)\">"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression styledMark(QStringLiteral("<mark\\s+style=\"([^\"]*)\">"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainMark(QStringLiteral("<mark>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression underline(QStringLiteral("<u>"), QRegularExpression::CaseInsensitiveOption);
    QString text = rewriteElements(markdown, span, QLatin1String("</span>"),
                                   [](const QRegularExpressionMatch& m, QStringView body) -> QString {
                                       const QString style = m.captured(1);
                                       const auto color = cssColor(style, false);
                                       const auto background = cssColor(style, true);
                                       const auto size = cssFontSize(style);
                                       QString out = body.toString();
                                       if (size) out = QStringLiteral("{qv-fs:") + *size + u'}' + out + QStringLiteral("{/qv-fs}");
                                       if (background)
                                           out = QStringLiteral("{qv-bg:") + *background + u'}' + out + QStringLiteral("{/qv-bg}");
                                       if (color) out = QStringLiteral("{qv-tc:") + *color + u'}' + out + QStringLiteral("{/qv-tc}");
                                       return out;
                                   });
    text = rewriteElements(text, styledMark, QLatin1String("</mark>"),
                           [](const QRegularExpressionMatch& m, QStringView body) -> QString {
                               if (const auto bg = cssColor(m.captured(1), true))
                                   return QStringLiteral("{qv-bg:") + *bg + u'}' + body.toString() + QStringLiteral("{/qv-bg}");
                               return body.toString();
                           });
    text = rewriteElements(text, plainMark, QLatin1String("</mark>"), [](const QRegularExpressionMatch&, QStringView body) -> QString {
        return QStringLiteral("{qv-bg:#FFEB3B}") + body.toString() + QStringLiteral("{/qv-bg}");
    });
    text = rewriteElements(text, underline, QLatin1String("</u>"), [](const QRegularExpressionMatch&, QStringView body) -> QString {
        return QStringLiteral("{qv-u}") + body.toString() + QStringLiteral("{/qv-u}");
    });
    return text;
}
