#include "core/doc_codec/legacy_normalization.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/draft_text.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QVector>

namespace doc_codec {

namespace detail_legacy_normalization {

using docedit::AttributedText;

std::optional<QString> nonEmptyString(const Json& obj, const char* key) {
    if (!obj.is_object()) return std::nullopt;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return json::toQ(it->get_ref<const std::string&>());
}

docedit::AttributionPtr attributionForSpan(const QString& kind, const Json& data, const AttributedText& text,
                                           int start) {
    static const QHash<QString, QString> namedKinds = {
        {QStringLiteral("bold"), docedit::attr::kBold},
        {QStringLiteral("italic"), docedit::attr::kItalics},
        {QStringLiteral("underline"), docedit::attr::kUnderline},
        {QStringLiteral("strike"), docedit::attr::kStrikethrough},
        {QStringLiteral("superscript"), docedit::attr::kSuperscript},
        {QStringLiteral("subscript"), docedit::attr::kSubscript},
        {QStringLiteral("code"), docedit::attr::kCode},
        {QStringLiteral("math_inline"), ids::kMathInline},
    };
    if (auto it = namedKinds.constFind(kind); it != namedKinds.cend()) return docedit::named(*it);
    if (kind == u"math_inline_new") {
        // A formula already standing at the start as a placeholder is not
        // marked a second time.
        if (text.placeholderAt(start)) return nullptr;
        auto latex = nonEmptyString(data, "latex");
        return latex ? std::make_shared<docedit::QvMathInlineAttribution>(*latex) : nullptr;
    }
    if (kind == u"link") {
        auto url = nonEmptyString(data, "url");
        return url ? std::make_shared<docedit::LinkAttribution>(*url) : nullptr;
    }
    if (kind == u"wiki") {
        auto target = nonEmptyString(data, "target");
        return target ? std::make_shared<docedit::WikiLinkAttribution>(*target) : nullptr;
    }
    if (kind == u"highlight" || kind == u"text_color") {
        auto color = nonEmptyString(data, "color");
        if (!color) return nullptr;
        if (kind == u"highlight") return std::make_shared<docedit::QvHighlightAttribution>(*color);
        return std::make_shared<docedit::QvTextColorAttribution>(*color);
    }
    if (kind == u"font_size") {
        if (!data.is_object()) return nullptr;
        auto it = data.find("scale");
        if (it == data.end() || !it->is_number()) return nullptr;
        return std::make_shared<docedit::QvFontSizeAttribution>(it->get<double>());
    }
    return nullptr;
}

struct LinkMatch {
    bool wiki = false;
    qsizetype start = -1;
    qsizetype end = -1;  // exclusive
    QString visible;
    QString target;  // or url
    qsizetype innerStart = 0;
    QString inner;
};

// The next match at or after `from` that does not follow "!".
std::optional<QRegularExpressionMatch> nextMatch(const QRegularExpression& re, const QString& text, qsizetype from) {
    while (from <= text.size()) {
        QRegularExpressionMatch m = re.match(text, from);
        if (!m.hasMatch()) return std::nullopt;
        if (m.capturedStart(0) > 0 && text.at(m.capturedStart(0) - 1) == u'!') {
            from = m.capturedStart(0) + 1;
            continue;
        }
        return m;
    }
    return std::nullopt;
}

std::optional<LinkMatch> nextLink(const QString& text, qsizetype from) {
    auto wiki = nextMatch(codecPattern(QStringLiteral("wiki_link")), text, from);
    auto web = nextMatch(codecPattern(QStringLiteral("web_link")), text, from);
    if (!wiki && !web) return std::nullopt;
    LinkMatch out;
    if (wiki && (!web || web->capturedStart(0) >= wiki->capturedStart(0))) {
        out.wiki = true;
        out.start = wiki->capturedStart(0);
        out.end = wiki->capturedEnd(0);
        out.inner = wiki->captured(1);
        out.innerStart = out.start + 2;
        const qsizetype bar = out.inner.indexOf(u'|');
        out.visible = bar >= 0 ? out.inner.mid(bar + 1) : out.inner;
        out.target = codecTrimmed(bar >= 0 ? out.inner.left(bar) : out.inner);
        return out;
    }
    out.start = web->capturedStart(0);
    out.end = web->capturedEnd(0);
    out.visible = web->captured(1);
    out.target = codecTrimmed(web->captured(2));
    return out;
}

// Link text already under a link to something else (an older writer kept
// the brackets in the text, the span naming the target) is that link's
// label: read as markup it would point somewhere else.
bool underOtherLink(const docedit::AttributedText* marked, const LinkMatch& m) {
    if (!marked) return false;
    for (const auto& span : marked->spans()) {
        if (span.end < m.start || span.start >= m.end) continue;
        if (const auto* wiki = dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get())) {
            if (!m.wiki || codecTrimmed(wiki->target()) != m.target) return true;
        } else if (const auto* web = dynamic_cast<const docedit::LinkAttribution*>(span.attribution.get())) {
            if (m.wiki || codecTrimmed(web->url()) != m.target) return true;
        }
    }
    return false;
}

Json linkSpan(bool wiki, int start, int end, const QString& target) {
    Json s = Json::object();
    s["kind"] = wiki ? "wiki" : "link";
    s["start"] = start;
    s["end"] = end;
    Json data = Json::object();
    data[wiki ? "target" : "url"] = json::toStd(target);
    s["data"] = std::move(data);
    return s;
}

bool carriesHiddenMarker(const AttributedText& text) {
    for (const auto& s : text.spans()) {
        if (dynamic_cast<const docedit::WikiSyntaxAttribution*>(s.attribution.get())) return true;
        if (s.attribution->id() == ids::kInlineCodeMarker) return true;
    }
    return false;
}

// Copies the characters [from, to) of `text` to the end of `out`, placeholders
// included, and records where each one went.
void copyCharacters(const docedit::AttributedText& text, int from, int to, docedit::AttributedText& out,
                    QVector<int>& newPos) {
    const QString& t = text.text();
    for (int i = from; i < to; ++i) {
        newPos[i] = out.length();
        if (auto p = text.placeholderAt(i)) {
            out.insertPlaceholder(out.length(), p);
        } else {
            out.insert(out.length(), QString(t.at(i)));
        }
    }
}

}  // namespace detail_legacy_normalization

void applyBlocksV1InlineSpansToAttributedText(docedit::AttributedText& text, const Json& spans) {
    using namespace detail_legacy_normalization;
    const int length = text.length();
    if (length == 0 || !spans.is_array()) return;
    for (const Json& s : spans) {
        if (!s.is_object()) continue;
        auto k = s.find("kind");
        auto st = s.find("start");
        auto en = s.find("end");
        if (k == s.end() || !k->is_string() || st == s.end() || !st->is_number_integer() || en == s.end() ||
            !en->is_number_integer()) {
            continue;
        }
        const int start = int(std::clamp<qint64>(st->get<qint64>(), 0, length - 1));
        const int end = int(std::clamp<qint64>(en->get<qint64>(), 0, length - 1));
        if (end < start) continue;
        auto d = s.find("data");
        const Json data = d != s.end() ? *d : Json();
        auto a = attributionForSpan(json::toQ(k->get<std::string>()), data, text, start);
        // Two marks the framework refuses on the same characters cost only the
        // later span, never the block.
        if (a) text.tryAddAttribution(a, start, end);
    }
}

docedit::AttributedText normalizeLegacyInlineMathDollarInAttributedText(const docedit::AttributedText& text) {
    const QString& t = text.text();
    if (!t.contains(u'$') || t.contains(QStringLiteral("$$"))) return text;
    struct Formula {
        int open;
        int close;
    };
    QList<Formula> formulas;
    int open = -1;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c != u'$') continue;
        if (i + 1 < t.size() && t.at(i + 1) == u'$') {
            ++i;
            continue;
        }
        if (open < 0) {
            open = i;
            continue;
        }
        // As in a draft's "$…$": the signs hug the formula and no digit
        // follows, else "$5 and $10" would be one; the sign that failed to
        // close may open the next.
        const bool hugs = i - open > 1 && !isCodecSpace(t.at(open + 1)) && !isCodecSpace(t.at(i - 1)) &&
                          !(i + 1 < t.size() && t.at(i + 1).isDigit());
        if (hugs) {
            formulas.append({open, i});
            open = -1;
        } else {
            open = i;
        }
    }
    if (formulas.isEmpty()) return text;

    QVector<int> newPos(t.size(), -1);
    docedit::AttributedText out;
    int prev = 0;
    auto copyPlain = [&](int from, int to) {
        detail_legacy_normalization::copyCharacters(text, from, to, out, newPos);
    };
    QList<std::pair<int, QString>> marks;
    for (const Formula& f : formulas) {
        copyPlain(prev, f.open);
        newPos[f.open] = out.length();
        marks.append({out.length(), t.mid(f.open + 1, f.close - f.open - 1)});
        out.insert(out.length(), QString(QChar(kObjectReplacement)));
        prev = f.close + 1;
    }
    copyPlain(prev, int(t.size()));
    if (out.isEmpty()) return text;

    for (const auto& s : text.spans()) {
        const auto& a = *s.attribution;
        if (a.id() == ids::kMathInline && dynamic_cast<const docedit::NamedAttribution*>(&a)) continue;
        if (dynamic_cast<const docedit::QvMathInlineAttribution*>(&a)) continue;
        int ns = -1;
        for (int i = s.start; i <= s.end && ns < 0; ++i) ns = newPos.value(i, -1);
        int ne = -1;
        for (int i = s.end; i >= s.start && ne < 0; --i) ne = newPos.value(i, -1);
        if (ns < 0 || ne < 0 || ne < ns) continue;
        out.tryAddAttribution(s.attribution, ns, ne);
    }
    for (const auto& [pos, latex] : marks) {
        out.tryAddAttribution(std::make_shared<docedit::QvMathInlineAttribution>(latex), pos, pos);
    }
    return out;
}

QList<docedit::NodePtr> normalizeLegacyInlineMathDollarInNodes(const QList<docedit::NodePtr>& nodes) {
    if (nodes.isEmpty()) return nodes;
    QList<docedit::NodePtr> out;
    out.reserve(nodes.size());
    for (const docedit::NodePtr& node : nodes) {
        const auto* textNode = docedit::asText(node);
        const bool paragraph = docedit::nodeAs<docedit::ParagraphNode>(node) != nullptr;
        const bool codeOrMath = paragraph && (blockTypeIs(*node, ids::kCodeBlock) ||
                                              blockTypeIs(*node, QStringLiteral("math_block")));
        if (!textNode || codeOrMath) {
            out.append(node);
            continue;
        }
        const QString plain = plainTextWithoutPlaceholders(textNode->text());
        if (!plain.contains(u'$') || plain.contains(QStringLiteral("$$"))) {
            out.append(node);
            continue;
        }
        docedit::AttributedText converted = normalizeLegacyInlineMathDollarInAttributedText(textNode->text());
        if (converted == textNode->text()) {
            out.append(node);
            continue;
        }
        if (paragraph) {
            docedit::Metadata meta = node->metadata();
            if (!meta.contains(QStringLiteral("blockType"))) {
                meta.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(ids::kParagraph)));
            }
            out.append(std::make_shared<docedit::ParagraphNode>(node->id(), converted, meta));
        } else if (auto* item = docedit::nodeAs<docedit::ListItemNode>(node)) {
            docedit::Metadata meta{{QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QStringLiteral("listItem")))}};
            out.append(std::make_shared<docedit::ListItemNode>(node->id(), item->type(), converted, item->indent(), meta));
        } else if (auto* task = docedit::nodeAs<docedit::TaskNode>(node)) {
            docedit::Metadata meta{{QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QStringLiteral("task")))}};
            out.append(std::make_shared<docedit::TaskNode>(node->id(), converted, task->isComplete(), task->indent(), meta));
        } else {
            out.append(node);
        }
    }
    return out;
}

namespace detail_legacy_normalization {

struct FormulaRange {
    int start;  // first character replaced
    int end;    // last character replaced, inclusive
    QString latex;
};

bool isNamedMath(const docedit::Attribution& a) {
    return a.id() == ids::kMathInline && dynamic_cast<const docedit::NamedAttribution*>(&a);
}

QList<FormulaRange> olderFormulaRanges(const docedit::AttributedText& text) {
    const QString& t = text.text();
    QList<FormulaRange> out;
    for (const auto& s : text.spans()) {
        if (const auto* m = dynamic_cast<const docedit::QvMathInlineAttribution*>(s.attribution.get())) {
            out.append({s.start, s.end, m->value()});
        } else if (isNamedMath(*s.attribution)) {
            int start = s.start;
            int end = s.end;
            // The oldest form keeps the formula between two hidden U+2066 marks.
            if (start > 0 && t.at(start - 1) == QChar(kSentinelMath)) --start;
            if (end + 1 < t.size() && t.at(end + 1) == QChar(kSentinelMath)) ++end;
            QString latex;
            for (int i = s.start; i <= s.end; ++i) {
                if (t.at(i) != QChar(kSentinelMath) && !text.placeholderAt(i)) latex += t.at(i);
            }
            out.append({start, end, latex});
        }
    }
    std::sort(out.begin(), out.end(), [](const FormulaRange& a, const FormulaRange& b) { return a.start < b.start; });
    QList<FormulaRange> kept;
    for (const FormulaRange& r : out) {
        // A blank formula would draw nothing either way; overlaps keep the first.
        if (r.latex.trimmed().isEmpty() || (!kept.isEmpty() && r.start <= kept.last().end)) continue;
        kept.append(r);
    }
    return kept;
}

}  // namespace detail_legacy_normalization

docedit::AttributedText upgradeInlineFormulasToPlaceholders(const docedit::AttributedText& text) {
    using namespace detail_legacy_normalization;
    const QList<FormulaRange> ranges = olderFormulaRanges(text);
    if (ranges.isEmpty()) return text;
    const QString& t = text.text();
    QVector<int> newPos(t.size(), -1);
    docedit::AttributedText out;
    int prev = 0;
    auto copyPlain = [&](int from, int to) {
        detail_legacy_normalization::copyCharacters(text, from, to, out, newPos);
    };
    for (const FormulaRange& r : ranges) {
        copyPlain(prev, r.start);
        for (int i = r.start; i <= r.end; ++i) newPos[i] = out.length();
        out.insertPlaceholder(out.length(), std::make_shared<docedit::InlineMathPlaceholder>(r.latex));
        prev = r.end + 1;
    }
    copyPlain(prev, int(t.size()));
    for (const auto& s : text.spans()) {
        const auto& a = *s.attribution;
        if (isNamedMath(a) || dynamic_cast<const docedit::QvMathInlineAttribution*>(&a)) continue;
        if (a.id() == QStringLiteral("inline_code_marker")) continue;  // the marks went with their formula
        const int ns = newPos.value(s.start, -1);
        const int ne = newPos.value(s.end, -1);
        if (ns < 0 || ne < 0 || ne < ns) continue;
        out.tryAddAttribution(s.attribution, ns, ne);
    }
    return out;
}

QList<docedit::NodePtr> upgradeInlineFormulasInNodes(const QList<docedit::NodePtr>& nodes) {
    QList<docedit::NodePtr> out;
    out.reserve(nodes.size());
    for (const docedit::NodePtr& node : nodes) {
        const auto* textNode = docedit::asText(node);
        const bool paragraph = docedit::nodeAs<docedit::ParagraphNode>(node) != nullptr;
        const bool codeOrMath = paragraph && (blockTypeIs(*node, ids::kCodeBlock) ||
                                              blockTypeIs(*node, QStringLiteral("math_block")));
        const bool listOrTask = docedit::nodeAs<docedit::ListItemNode>(node) || docedit::nodeAs<docedit::TaskNode>(node);
        if (!textNode || codeOrMath || (!paragraph && !listOrTask)) {
            out.append(node);
            continue;
        }
        docedit::AttributedText upgraded = upgradeInlineFormulasToPlaceholders(textNode->text());
        if (upgraded == textNode->text()) {
            out.append(node);
            continue;
        }
        out.append(textNode->withText(std::move(upgraded)));
    }
    return out;
}

bool shouldReparseLegacyLinks(const QString& text) {
    return text.contains(QStringLiteral("[[")) || text.contains(QStringLiteral("]("));
}

std::pair<Json, QString> legacyLinksToNativeTextAndSpans(const QString& text, const docedit::AttributedText* marked) {
    using namespace detail_legacy_normalization;
    Json spans = Json::array();
    QString out;
    qsizetype p = 0;
    while (true) {
        auto m = nextLink(text, p);
        if (!m) {
            out += QStringView(text).mid(p);
            break;
        }
        out += QStringView(text).mid(p, m->start - p);
        const int start = int(out.size());
        if (underOtherLink(marked, *m)) {
            // Kept as written, with the link over it.
            out += QStringView(text).mid(m->start, m->end - m->start);
            for (const auto& span : marked->spans()) {
                if (span.end < m->start || span.start >= m->end) continue;
                const int from = start + int(std::max<qsizetype>(span.start, m->start) - m->start);
                const int to = start + int(std::min<qsizetype>(span.end, m->end - 1) - m->start);
                if (const auto* wiki = dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get())) {
                    spans.push_back(linkSpan(true, from, to, wiki->target()));
                } else if (const auto* web = dynamic_cast<const docedit::LinkAttribution*>(span.attribution.get())) {
                    spans.push_back(linkSpan(false, from, to, web->url()));
                }
            }
            p = m->end;
            continue;
        }
        out += m->visible;
        if (!m->visible.isEmpty() && !m->target.isEmpty()) {
            spans.push_back(linkSpan(m->wiki, start, int(out.size()) - 1, m->target));
        }
        p = m->end;
    }
    return {spans, out};
}

int mapLegacyCaretOffsetToVisibleOffset(const docedit::AttributedText& text, int caret, int visibleLength) {
    if (visibleLength < 1) return 0;
    caret = std::clamp(caret, 0, text.length());
    int count = 0;
    for (int i = 0; i < caret; ++i) {
        bool hidden = false;
        for (const auto& a : text.attributionsAt(i)) {
            if (isHiddenInDraft(*a)) {
                hidden = true;
                break;
            }
        }
        if (!hidden) ++count;
    }
    return std::clamp(count, 0, visibleLength);
}

int mapLegacyLinkCaretOffsetToVisibleOffset(const QString& text, int caret, int visibleLength,
                                            const docedit::AttributedText* marked) {
    using namespace detail_legacy_normalization;
    const int c = std::clamp(caret, 0, int(text.size()));
    qsizetype v = 0;
    qsizetype p = 0;
    while (p < c && p < text.size()) {
        auto m = nextLink(text, p);
        if (!m || m->start >= c) {
            v += c - p;
            break;
        }
        v += m->start - p;
        if (underOtherLink(marked, *m)) {
            // Left as written: every character stays.
            v += std::min<qsizetype>(m->end, c) - m->start;
            p = m->end;
            continue;
        }
        if (m->end <= c) {
            v += m->visible.size();
            p = m->end;
            continue;
        }
        if (m->wiki) {
            const qsizetype bar = m->inner.indexOf(u'|');
            if (bar < 0) {
                v += std::clamp<qsizetype>(c - m->innerStart, 0, m->inner.size());
            } else {
                v += std::clamp<qsizetype>(c - (m->innerStart + bar + 1), 0, m->visible.size());
            }
        } else {
            v += std::clamp<qsizetype>(c - (m->start + 1), 0, m->visible.size());
        }
        break;
    }
    return int(std::clamp<qsizetype>(v, 0, visibleLength));
}

bool normalizeLegacyLinksToNativeInParagraphOnLoad(docedit::Editor& editor, const QString& paragraphId) {
    using namespace detail_legacy_normalization;
    const docedit::NodePtr node = editor.document().nodeById(paragraphId);
    const auto* paragraph = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!paragraph) return false;
    const docedit::AttributedText& text = paragraph->text();
    if (text.isEmpty()) return false;
    if (auto qv = metaString(*paragraph, QStringLiteral("qvBlockType"))) {
        static const QStringList skip = {QStringLiteral("code_block"), QStringLiteral("math_block"),
                                         QStringLiteral("asset"), QStringLiteral("hr"), QStringLiteral("diagram")};
        if (skip.contains(*qv)) return false;
    }
    if (codecPattern(QStringLiteral("hr_text")).match(codecTrimmed(text.text())).hasMatch()) return false;
    for (const auto& s : text.spans()) {
        const QString id = s.attribution->id();
        if (id == ids::kHrLine) return false;
        for (int level = 1; level <= 6; ++level) {
            if (id == headingBodyAttr(level)) return false;
        }
    }
    const bool hidden = carriesHiddenMarker(text);
    const bool legacy = shouldReparseLegacyLinks(text.text());
    if (!hidden && !legacy) return false;

    // Links whose syntax is already marked are read through the marks, which
    // keeps the text's styles; only unmarked link text is parsed.
    const bool parseLegacy = legacy && !hidden;
    Json spans;
    QString visible;
    if (parseLegacy) {
        std::tie(spans, visible) = legacyLinksToNativeTextAndSpans(text.text(), &text);
    } else {
        const Json content = paragraphToVisibleTextAndSpans(text);
        visible = json::toQ(content["text"].get<std::string>());
        spans = content["spans"];
    }
    if (visible == text.text()) return false;

    docedit::AttributedText rewritten(visible);
    applyBlocksV1InlineSpansToAttributedText(rewritten, spans);
    std::optional<int> caret;
    const auto& sel = editor.composer().selection();
    if (sel && sel->isCollapsed() && sel->extent.nodeId == paragraphId && sel->extent.position.isText()) {
        const int offset = sel->extent.position.offset;
        caret = parseLegacy ? mapLegacyLinkCaretOffsetToVisibleOffset(text.text(), offset, int(visible.size()), &text)
                            : mapLegacyCaretOffsetToVisibleOffset(text, offset, int(visible.size()));
    }
    docedit::RequestBatch batch;
    batch.append(docedit::request<docedit::ReplaceNodeRequest>(
        paragraphId, std::make_shared<docedit::ParagraphNode>(paragraphId, rewritten, paragraph->metadata())));
    if (caret) {
        const int at = std::clamp(*caret, 0, int(visible.size()));
        batch.append(docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(paragraphId, at)),
            docedit::reason::kUserInteraction));
    }
    editor.execute(batch);
    return true;
}

docedit::AttributedText cloneAttributedTextWithAllAttributions(const docedit::AttributedText& text) {
    docedit::AttributedText out(text.text());
    for (const auto& s : text.spans()) out.tryAddAttribution(s.attribution, s.start, s.end);
    return out;
}

}  // namespace doc_codec
