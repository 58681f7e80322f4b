#include "core/doc_codec/draft_text.h"

#include "core/doc_codec/codec_chars.h"

#include "utils/json_fast_write.h"

#include <QtCore/QVarLengthArray>


namespace doc_codec {

namespace detail_draft_text {

using docedit::Attribution;
using docedit::AttributionSpan;
using docedit::AttributedText;

// The span kinds in the draft, each with the one member of its "data" (none
// for the named styles). The first eight are named attributions by id.
struct SpanExporter {
    const char* kind;
    const char* dataKey;
};

constexpr SpanExporter kExporters[] = {
    {"bold", nullptr},        {"italic", nullptr},    {"underline", nullptr},  {"strike", nullptr},
    {"superscript", nullptr}, {"subscript", nullptr}, {"code", nullptr},       {"math_inline", nullptr},
    {"math_inline_new", "latex"}, {"link", "url"},    {"wiki", "target"},      {"highlight", "color"},
    {"text_color", "color"},  {"font_size", "scale"},
};
constexpr int kNamedExporters = 8;

const QString* namedIds() {
    static const QString list[kNamedExporters] = {docedit::attr::kBold,        docedit::attr::kItalics,
                                                  docedit::attr::kUnderline,   docedit::attr::kStrikethrough,
                                                  docedit::attr::kSuperscript, docedit::attr::kSubscript,
                                                  docedit::attr::kCode,        ids::kMathInline};
    return list;
}

// Which exporter writes the attribution, -1 for none: the kinds are told
// apart by class, and named styles by id, so at most one applies.
int exporterOf(const Attribution& a) {
    if (const auto* n = dynamic_cast<const docedit::NamedAttribution*>(&a)) {
        const QString id = n->id();
        for (int i = 0; i < kNamedExporters; ++i) {
            if (id == namedIds()[i]) return i;
        }
        return -1;
    }
    if (dynamic_cast<const docedit::QvMathInlineAttribution*>(&a)) return 8;
    if (dynamic_cast<const docedit::LinkAttribution*>(&a)) return 9;
    if (dynamic_cast<const docedit::WikiLinkAttribution*>(&a)) return 10;
    if (dynamic_cast<const docedit::QvHighlightAttribution*>(&a)) return 11;
    if (dynamic_cast<const docedit::QvTextColorAttribution*>(&a)) return 12;
    if (dynamic_cast<const docedit::QvFontSizeAttribution*>(&a)) return 13;
    return -1;
}

// Index 9 (the placeholder step) has no attribution; it is a marker in the
// order lists below.
constexpr int kPlaceholderStep = -1;

// Exporter indexes in writing order; the placeholder formulas come between
// the formula attributions and links.
constexpr int kVisibleOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, kPlaceholderStep, 9, 10, 11, 12, 13};
constexpr int kRawOrder[] = {0, 1, 2, 3, 6, 4, 5, 7, 8, kPlaceholderStep, 9, 10, 11, 12, 13};

DraftSpan spanOf(int exporter, const Attribution& a, int start, int end) {
    DraftSpan s;
    s.kind = kExporters[exporter].kind;
    s.dataKey = kExporters[exporter].dataKey;
    s.start = start;
    s.end = end;
    switch (exporter) {
    case 8: s.dataText = static_cast<const docedit::QvMathInlineAttribution&>(a).latex(); break;
    case 9: s.dataText = static_cast<const docedit::LinkAttribution&>(a).url(); break;
    case 10: s.dataText = static_cast<const docedit::WikiLinkAttribution&>(a).target(); break;
    case 11: s.dataText = static_cast<const docedit::QvHighlightAttribution&>(a).color(); break;
    case 12: s.dataText = static_cast<const docedit::QvTextColorAttribution&>(a).color(); break;
    case 13:
        s.dataIsScale = true;
        s.dataScale = static_cast<double>(static_cast<const docedit::QvFontSizeAttribution&>(a).scale()); break;
    default: break;
    }
    return s;
}

DraftSpan placeholderSpan(int offset, const QString& latex) {
    DraftSpan s;
    s.kind = "math_inline_new";
    s.dataKey = "latex";
    s.dataText = latex;
    s.start = offset;
    s.end = offset;
    s.dataLast = true;
    return s;
}

Json dataJson(const DraftSpan& s) {
    Json d = Json::object();
    if (s.dataIsScale) {
        d[s.dataKey] = s.dataScale;
    } else {
        d[s.dataKey] = json::toStd(s.dataText);
    }
    return d;
}

Json textContent(const QString& text, Json spans) {
    Json c = Json::object();
    c["text"] = json::toStd(text);
    c["spans"] = std::move(spans);
    return c;
}

// Calls fn(exporter, span) for the spans of the text in writing order (by
// exporter in `order`, then as the text holds them); the placeholder step
// calls placeholders() instead.
template <std::size_t N, class Fn, class Placeholders>
void forEachSpanInOrder(const AttributedText& text, const int (&order)[N], Fn&& fn, Placeholders&& placeholders) {
    const auto& spans = text.spans();
    QVarLengthArray<qint8, 64> kinds(spans.size());
    for (qsizetype i = 0; i < spans.size(); ++i) kinds[i] = qint8(exporterOf(*spans.at(i).attribution));
    for (int index : order) {
        if (index == kPlaceholderStep) {
            placeholders();
            continue;
        }
        for (qsizetype i = 0; i < spans.size(); ++i) {
            if (kinds[i] == index) fn(index, spans.at(i));
        }
    }
}

const docedit::InlineMathPlaceholder* mathPlaceholder(const docedit::PlaceholderPtr& p) {
    return dynamic_cast<const docedit::InlineMathPlaceholder*>(p.get());
}

}  // namespace detail_draft_text

QString plainTextWithoutPlaceholders(const docedit::AttributedText& text) {
    if (text.placeholders().isEmpty()) return text.text();
    QString out;
    out.reserve(text.length());
    const QString& t = text.text();
    for (int i = 0; i < t.size(); ++i) {
        if (!text.placeholders().contains(i)) out += t.at(i);
    }
    return out;
}

Json DraftTextContent::toJson() const {
    using namespace detail_draft_text;
    Json list = Json::array();
    for (const DraftSpan& s : spans) {
        Json o = Json::object();
        o["kind"] = s.kind;
        if (s.dataKey && !s.dataLast) o["data"] = dataJson(s);
        o["start"] = s.start;
        o["end"] = s.end;
        if (s.dataKey && s.dataLast) o["data"] = dataJson(s);
        list.push_back(std::move(o));
    }
    return textContent(text, std::move(list));
}

void DraftTextContent::appendJson(QByteArray& out) const {
    json_fast::Writer w(out);
    write(w);
}

void DraftTextContent::write(json_fast::Writer& w) const {
    w.literal("{\"text\":");
    w.text(text);
    w.literal(",\"spans\":[");
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const DraftSpan& s = spans.at(i);
        if (i) w.put(',');
        w.literal("{\"kind\":\"");
        w.cstr(s.kind);
        w.put('"');
        auto data = [&] {
            w.literal(",\"data\":{\"");
            w.cstr(s.dataKey);
            w.literal("\":");
            if (s.dataIsScale) {
                w.json(Json(s.dataScale));
            } else {
                w.text(s.dataText);
            }
            w.put('}');
        };
        if (s.dataKey && !s.dataLast) data();
        w.literal(",\"start\":");
        w.integer(s.start);
        w.literal(",\"end\":");
        w.integer(s.end);
        if (s.dataKey && s.dataLast) data();
        w.put('}');
    }
    w.literal("]}");
}

DraftTextContent visibleTextContent(const docedit::AttributedText& text) {
    using namespace detail_draft_text;
    const QString& t = text.text();
    const int n = int(t.size());
    if (n == 0) return {};

    QVarLengthArray<char, 256> hidden(n, 0);
    bool anyHidden = false;
    for (const AttributionSpan& s : text.spans()) {
        if (!isHiddenInDraft(*s.attribution)) continue;
        for (int i = std::max(0, s.start); i <= std::min(s.end, n - 1); ++i) hidden[i] = 1;
        anyHidden = true;
    }
    DraftTextContent c;
    c.spans.reserve(text.spans().size());
    QVarLengthArray<int, 256> visibleAt(n, -1);
    if (anyHidden) {
        c.text.reserve(n);
        for (int i = 0; i < n; ++i) {
            if (hidden[i]) continue;
            visibleAt[i] = int(c.text.size());
            c.text += t.at(i);
        }
        if (c.text.isEmpty()) return {};
    } else {
        c.text = t;
        for (int i = 0; i < n; ++i) visibleAt[i] = i;
    }

    forEachSpanInOrder(
        text, kVisibleOrder,
        [&](int exporter, const AttributionSpan& s) {
            if (s.end < s.start) return;
            const int from = std::max(0, s.start);
            const int to = std::min(s.end, n - 1);
            int vs = -1;
            for (int i = from; i <= to && vs < 0; ++i) vs = visibleAt[i];
            int ve = -1;
            for (int i = to; i >= from && ve < 0; --i) ve = visibleAt[i];
            if (vs < 0 || ve < 0 || ve < vs) return;
            c.spans.append(spanOf(exporter, *s.attribution, vs, ve));
        },
        [&] {
            for (auto it = text.placeholders().cbegin(); it != text.placeholders().cend(); ++it) {
                const auto* math = mathPlaceholder(it.value());
                if (!math || it.key() < 0 || it.key() >= n || visibleAt[it.key()] < 0) continue;
                c.spans.append(placeholderSpan(visibleAt[it.key()], math->latex));
            }
        });
    return c;
}

DraftTextContent rawTextContent(const docedit::AttributedText& text) {
    using namespace detail_draft_text;
    const QString& t = text.text();
    const int n = int(t.size());
    if (n == 0) return {};

    DraftTextContent c;
    c.spans.reserve(text.spans().size());
    forEachSpanInOrder(
        text, kRawOrder,
        [&](int exporter, const AttributionSpan& s) {
            if (s.end < s.start) return;
            c.spans.append(spanOf(exporter, *s.attribution, s.start, s.end));
        },
        [&] {
            for (auto it = text.placeholders().cbegin(); it != text.placeholders().cend(); ++it) {
                const auto* math = mathPlaceholder(it.value());
                if (!math || it.key() < 0 || it.key() >= n) continue;
                c.spans.append(placeholderSpan(it.key(), math->latex));
            }
        });
    if (!containsStyleSentinel(t)) {
        c.text = t;
        return c;
    }

    QVarLengthArray<int, 256> keptAt(n, -1);
    c.text.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (isStyleSentinel(t.at(i))) continue;
        keptAt[i] = int(c.text.size());
        c.text += t.at(i);
    }
    QList<DraftSpan> moved;
    for (DraftSpan& s : c.spans) {
        const int start = std::clamp(s.start, 0, n - 1);
        const int end = std::clamp(s.end, 0, n - 1);
        int ns = -1;
        for (int i = start; i < n && ns < 0; ++i) ns = keptAt[i];
        int ne = -1;
        for (int i = end; i >= 0 && ne < 0; --i) ne = keptAt[i];
        if (ns < 0 || ne < 0 || ne < ns) continue;
        s.start = ns;
        s.end = ne;
        moved.append(std::move(s));
    }
    c.spans = std::move(moved);
    return c;
}

DraftTextContent stripPrefixAndShiftSpans(int p, const DraftTextContent& content) {
    const QString& text = content.text;
    const int m = int(text.size());
    if (p <= 0) return content;
    if (m == 0) return {};
    DraftTextContent out;
    out.text = p >= m ? QString() : text.mid(p);
    const int m2 = int(out.text.size());
    for (const DraftSpan& s : content.spans) {
        if (s.end - p < 0 || m2 == 0 || std::max(0, s.start - p) >= m2) continue;
        const int ns = std::max(0, s.start - p);
        const int ne = std::clamp(s.end - p, 0, m2 - 1);
        if (ne < ns) continue;
        DraftSpan moved = s;
        moved.start = ns;
        moved.end = ne;
        out.spans.append(std::move(moved));
    }
    return out;
}

Json paragraphToVisibleTextAndSpans(const docedit::AttributedText& text) { return visibleTextContent(text).toJson(); }

Json draftAttributedTextToTextAndSpans(const docedit::AttributedText& text) { return rawTextContent(text).toJson(); }

Json draftStripPrefixAndShiftSpans(int p, const Json& spans, const QString& text) {
    using namespace detail_draft_text;
    const int m = int(text.size());
    if (p <= 0) return textContent(text, spans.is_array() ? spans : Json::array());
    if (m == 0) return textContent(QString(), Json::array());
    const QString rest = p >= m ? QString() : text.mid(p);
    const int m2 = int(rest.size());
    Json out = Json::array();
    if (spans.is_array()) {
        for (const Json& s : spans) {
            if (!s.is_object()) continue;
            auto si = s.find("start");
            auto ei = s.find("end");
            if (si == s.end() || ei == s.end() || !si->is_number_integer() || !ei->is_number_integer()) continue;
            const qint64 start = si->get<qint64>();
            const qint64 end = ei->get<qint64>();
            if (end - p < 0 || m2 == 0 || std::max<qint64>(0, start - p) >= m2) continue;
            const qint64 ns = std::max<qint64>(0, start - p);
            const qint64 ne = std::clamp<qint64>(end - p, 0, m2 - 1);
            if (ne < ns) continue;
            Json copy = s;
            copy["start"] = ns;
            copy["end"] = ne;
            out.push_back(std::move(copy));
        }
    }
    return textContent(rest, std::move(out));
}

std::optional<int> detectHeadingLevelFromAttr(const docedit::AttributedText& text) {
    const int len = int(plainTextWithoutPlaceholders(text).size());
    if (len == 0) return std::nullopt;
    static const QString bodies[6] = {headingBodyAttr(1), headingBodyAttr(2), headingBodyAttr(3),
                                      headingBodyAttr(4), headingBodyAttr(5), headingBodyAttr(6)};
    for (int level = 1; level <= 6; ++level) {
        const QString& id = bodies[level - 1];
        for (const docedit::AttributionSpan& s : text.spans()) {
            if (s.attribution->id() == id && s.end >= 0 && s.start <= len - 1) return level;
        }
    }
    return std::nullopt;
}

}  // namespace doc_codec
