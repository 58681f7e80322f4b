#include "core/doc_codec/draft_text.h"

#include "core/doc_codec/codec_chars.h"

#include <QtCore/QVector>

#include <functional>

namespace doc_codec {

namespace detail_draft_text {

using docedit::Attribution;
using docedit::AttributionSpan;
using docedit::AttributedText;

// One member of the span exporter family: which attribution it matches and
// the "data" it writes (null for none).
struct SpanExporter {
    const char* kind;
    std::function<bool(const Attribution&)> matches;
    std::function<Json(const Attribution&)> data;
};

bool isNamed(const Attribution& a, const QString& id) {
    return a.id() == id && dynamic_cast<const docedit::NamedAttribution*>(&a) != nullptr;
}

std::function<bool(const Attribution&)> named(const QString& id) {
    return [id](const Attribution& a) { return isNamed(a, id); };
}

template <class T>
std::function<bool(const Attribution&)> typed() {
    return [](const Attribution& a) { return dynamic_cast<const T*>(&a) != nullptr; };
}

Json valueData(const char* key, const QString& value) {
    Json d = Json::object();
    d[key] = json::toStd(value);
    return d;
}

// Index 9 (the placeholder step) has no attribution; it is a marker in the
// order lists below.
constexpr int kPlaceholderStep = -1;

const QList<SpanExporter>& exporters() {
    static const QList<SpanExporter> list = {
        {"bold", named(docedit::attr::kBold), nullptr},
        {"italic", named(docedit::attr::kItalics), nullptr},
        {"underline", named(docedit::attr::kUnderline), nullptr},
        {"strike", named(docedit::attr::kStrikethrough), nullptr},
        {"superscript", named(docedit::attr::kSuperscript), nullptr},
        {"subscript", named(docedit::attr::kSubscript), nullptr},
        {"code", named(docedit::attr::kCode), nullptr},
        {"math_inline", named(ids::kMathInline), nullptr},
        {"math_inline_new", typed<docedit::QvMathInlineAttribution>(),
         [](const Attribution& a) {
             return valueData("latex", static_cast<const docedit::QvMathInlineAttribution&>(a).latex());
         }},
        {"link", typed<docedit::LinkAttribution>(),
         [](const Attribution& a) { return valueData("url", static_cast<const docedit::LinkAttribution&>(a).url()); }},
        {"wiki", typed<docedit::WikiLinkAttribution>(),
         [](const Attribution& a) {
             return valueData("target", static_cast<const docedit::WikiLinkAttribution&>(a).target());
         }},
        {"highlight", typed<docedit::QvHighlightAttribution>(),
         [](const Attribution& a) {
             return valueData("color", static_cast<const docedit::QvHighlightAttribution&>(a).color());
         }},
        {"text_color", typed<docedit::QvTextColorAttribution>(),
         [](const Attribution& a) {
             return valueData("color", static_cast<const docedit::QvTextColorAttribution&>(a).color());
         }},
        {"font_size", typed<docedit::QvFontSizeAttribution>(),
         [](const Attribution& a) {
             Json d = Json::object();
             d["scale"] = static_cast<double>(static_cast<const docedit::QvFontSizeAttribution&>(a).scale());
             return d;
         }},
    };
    return list;
}

// Exporter indexes in writing order; the placeholder formulas come between
// the formula attributions and links.
const QList<int>& visibleOrder() {
    static const QList<int> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, kPlaceholderStep, 9, 10, 11, 12, 13};
    return order;
}
const QList<int>& rawOrder() {
    static const QList<int> order = {0, 1, 2, 3, 6, 4, 5, 7, 8, kPlaceholderStep, 9, 10, 11, 12, 13};
    return order;
}

Json spanObject(const SpanExporter& ex, const Attribution& a, int start, int end) {
    Json s = Json::object();
    s["kind"] = ex.kind;
    if (ex.data) s["data"] = ex.data(a);
    s["start"] = start;
    s["end"] = end;
    return s;
}

Json placeholderSpan(int offset, const QString& latex) {
    Json s = Json::object();
    s["kind"] = "math_inline_new";
    s["start"] = offset;
    s["end"] = offset;
    s["data"] = valueData("latex", latex);
    return s;
}

Json textContent(const QString& text, Json spans) {
    Json c = Json::object();
    c["text"] = json::toStd(text);
    c["spans"] = std::move(spans);
    return c;
}

// Spans of one exporter in ascending start, each merged span once.
template <class Fn>
void forEachSpanOf(const AttributedText& text, const SpanExporter& ex, Fn&& fn) {
    for (const AttributionSpan& s : text.spans()) {
        if (ex.matches(*s.attribution)) fn(s);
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

Json paragraphToVisibleTextAndSpans(const docedit::AttributedText& text) {
    using namespace detail_draft_text;
    const QString& t = text.text();
    const int n = int(t.size());
    if (n == 0) return textContent(QString(), Json::array());

    QVector<char> hidden(n, 0);
    for (const AttributionSpan& s : text.spans()) {
        if (!isHiddenInDraft(*s.attribution)) continue;
        for (int i = std::max(0, s.start); i <= std::min(s.end, n - 1); ++i) hidden[i] = 1;
    }
    QVector<int> visibleAt(n, -1);
    QString visible;
    visible.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (hidden[i]) continue;
        visibleAt[i] = int(visible.size());
        visible += t.at(i);
    }
    if (visible.isEmpty()) return textContent(QString(), Json::array());

    Json spans = Json::array();
    for (int index : visibleOrder()) {
        if (index == kPlaceholderStep) {
            for (auto it = text.placeholders().cbegin(); it != text.placeholders().cend(); ++it) {
                const auto* math = mathPlaceholder(it.value());
                if (!math || it.key() < 0 || it.key() >= n || visibleAt[it.key()] < 0) continue;
                spans.push_back(placeholderSpan(visibleAt[it.key()], math->latex));
            }
            continue;
        }
        const SpanExporter& ex = exporters().at(index);
        forEachSpanOf(text, ex, [&](const AttributionSpan& s) {
            if (s.end < s.start) return;
            const int from = std::max(0, s.start);
            const int to = std::min(s.end, n - 1);
            int vs = -1;
            for (int i = from; i <= to && vs < 0; ++i) vs = visibleAt[i];
            int ve = -1;
            for (int i = to; i >= from && ve < 0; --i) ve = visibleAt[i];
            if (vs < 0 || ve < 0 || ve < vs) return;
            spans.push_back(spanObject(ex, *s.attribution, vs, ve));
        });
    }
    return textContent(visible, std::move(spans));
}

Json draftAttributedTextToTextAndSpans(const docedit::AttributedText& text) {
    using namespace detail_draft_text;
    const QString& t = text.text();
    const int n = int(t.size());
    if (n == 0) return textContent(QString(), Json::array());

    Json spans = Json::array();
    for (int index : rawOrder()) {
        if (index == kPlaceholderStep) {
            for (auto it = text.placeholders().cbegin(); it != text.placeholders().cend(); ++it) {
                const auto* math = mathPlaceholder(it.value());
                if (!math || it.key() < 0 || it.key() >= n) continue;
                spans.push_back(placeholderSpan(it.key(), math->latex));
            }
            continue;
        }
        const SpanExporter& ex = exporters().at(index);
        forEachSpanOf(text, ex, [&](const AttributionSpan& s) {
            if (s.end < s.start) return;
            spans.push_back(spanObject(ex, *s.attribution, s.start, s.end));
        });
    }
    if (!containsStyleSentinel(t)) return textContent(t, std::move(spans));

    QVector<int> keptAt(n, -1);
    QString kept;
    kept.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (isStyleSentinel(t.at(i))) continue;
        keptAt[i] = int(kept.size());
        kept += t.at(i);
    }
    Json moved = Json::array();
    for (Json& s : spans) {
        const int start = std::clamp(s["start"].get<int>(), 0, n - 1);
        const int end = std::clamp(s["end"].get<int>(), 0, n - 1);
        int ns = -1;
        for (int i = start; i < n && ns < 0; ++i) ns = keptAt[i];
        int ne = -1;
        for (int i = end; i >= 0 && ne < 0; --i) ne = keptAt[i];
        if (ns < 0 || ne < 0 || ne < ns) continue;
        s["start"] = ns;
        s["end"] = ne;
        moved.push_back(std::move(s));
    }
    return textContent(kept, std::move(moved));
}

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
    for (int level = 1; level <= 6; ++level) {
        const QString id = headingBodyAttr(level);
        for (const docedit::AttributionSpan& s : text.spans()) {
            if (s.attribution->id() == id && s.end >= 0 && s.start <= len - 1) return level;
        }
    }
    return std::nullopt;
}

}  // namespace doc_codec
