#include "core/doc_codec/inline_markdown_encoder.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QVector>

#include <algorithm>
#include <cmath>

namespace doc_codec {

namespace detail_inline_markdown_encoder {

using docedit::AttributedText;

struct Marker {
    int priority;
    QString text;
};

int priorityOf(const QString& kind) {
    static const QHash<QString, int> p = {
        {QStringLiteral("bold"), 20},      {QStringLiteral("italic"), 30},       {QStringLiteral("underline"), 60},
        {QStringLiteral("strike"), 50},    {QStringLiteral("superscript"), 65},  {QStringLiteral("subscript"), 66},
        {QStringLiteral("code"), 40},      {QStringLiteral("math_inline"), 25},  {QStringLiteral("link"), 10},
        {QStringLiteral("wiki"), 9},       {QStringLiteral("highlight"), 55},    {QStringLiteral("text_color"), 56},
        {QStringLiteral("font_size"), 57},
    };
    return p.value(kind, -1);
}

QString dataString(const Json& span, const char* key) {
    auto d = span.find("data");
    if (d == span.end() || !d->is_object()) return {};
    auto v = d->find(key);
    if (v == d->end() || !v->is_string()) return {};
    return json::toQ(v->get_ref<const std::string&>());
}

QString hashColor(const QString& color) { return color.startsWith(u'#') ? color : u'#' + color; }

// The shortest decimal that reads back as the same number, ".0" on whole ones.
QString formatScale(double scale) {
    QString s = QString::number(scale, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n') && !s.contains(u'i')) s += QStringLiteral(".0");
    return s;
}

Json spanRecord(const char* kind, int start, int end, Json data = nullptr) {
    Json s = Json::object();
    s["kind"] = kind;
    s["start"] = start;
    s["end"] = end;
    if (!data.is_null()) s["data"] = std::move(data);
    return s;
}

Json oneMember(const char* key, const QString& value) {
    Json d = Json::object();
    d[key] = json::toStd(value);
    return d;
}

QString normUrl(const QString& url) {
    QString u = codecTrimmed(url);
    if (u.endsWith(u'/')) u.chop(1);
    return u;
}

bool isAlreadyLegacyWebLink(const QString& t, int rawStart, int rawEnd, const QString& url) {
    const int n = int(t.size());
    if (rawStart <= 0 || rawStart >= n || rawEnd < 0 || rawEnd >= n) return false;
    if (t.at(rawStart - 1) != u'[') return false;
    if (t.indexOf(u']', rawStart) != rawEnd + 1) return false;
    if (rawEnd + 2 >= n || t.at(rawEnd + 2) != u'(') return false;
    const qsizetype close = t.indexOf(u')', rawEnd + 3);
    if (close < 0) return false;
    const QString inside = normUrl(t.mid(rawEnd + 3, close - (rawEnd + 3)));
    return !inside.isEmpty() && inside == normUrl(url);
}

bool isAlreadyLegacyWiki(const QString& t, int rawStart, int rawEnd, const QString& target) {
    const int n = int(t.size());
    if (rawStart < 0 || rawStart >= n || rawEnd < 0 || rawEnd >= n) return false;
    const qsizetype open = t.lastIndexOf(QStringLiteral("[["), rawStart);
    const qsizetype close = t.indexOf(QStringLiteral("]]"), rawEnd);
    if (open < 0 || close < 0 || close < open + 2) return false;
    const QString inner = t.mid(open + 2, close - open - 2);
    const qsizetype bar = inner.indexOf(u'|');
    const qsizetype labelStart = bar < 0 ? open + 2 : open + bar + 3;
    const QString label = bar < 0 ? inner : inner.mid(bar + 1);
    if (rawStart != labelStart || rawEnd != labelStart + label.size() - 1) return false;
    const QString targetPart = codecTrimmed(bar < 0 ? inner : inner.left(bar));
    return !targetPart.isEmpty() && targetPart == codecTrimmed(target);
}

QString replacePairs(const QString& text, const QString& pattern, const QString& open, const QString& close) {
    const QRegularExpression& re = codecPattern(pattern);
    auto it = re.globalMatch(text);
    if (!it.hasNext()) return text;
    QString out;
    qsizetype last = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += open + m.captured(1) + close;
        last = m.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out;
}

}  // namespace detail_inline_markdown_encoder

QString encodeAttributedTextToInlineMarkdown(const docedit::AttributedText& text) {
    using namespace detail_inline_markdown_encoder;
    const QString& t = text.text();
    const int n = int(t.size());
    if (n == 0 || t == kZwsp) return {};
    QVector<int> vis(n, -1);
    QString visible;
    visible.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QChar c = t.at(i);
        if (c == QChar(kZeroWidthSpace) || isStyleSentinel(c)) continue;
        vis[i] = int(visible.size());
        visible += c;
    }
    if (visible.isEmpty()) return {};

    auto visStart = [&](int pos) {
        pos = std::clamp(pos, 0, n - 1);
        for (int i = pos; i < n; ++i) {
            if (vis[i] >= 0) return vis[i];
        }
        return -1;
    };
    auto visEnd = [&](int pos) {
        if (pos < 0) return -1;
        pos = std::min(pos, n - 1);
        for (int i = pos; i >= 0; --i) {
            if (vis[i] >= 0) return vis[i];
        }
        return -1;
    };
    Json spans = Json::array();
    auto add = [&](const char* kind, int rawStart, int rawEnd, Json data = nullptr) {
        const int s = visStart(rawStart);
        const int e = visEnd(rawEnd);
        if (s < 0 || e < 0 || e < s) return;
        spans.push_back(spanRecord(kind, s, e, std::move(data)));
    };
    auto isNamed = [](const docedit::Attribution& a, const QString& id) {
        return a.id() == id && dynamic_cast<const docedit::NamedAttribution*>(&a);
    };

    const std::pair<const char*, QString> namedKinds[] = {
        {"bold", docedit::attr::kBold},           {"italic", docedit::attr::kItalics},
        {"underline", docedit::attr::kUnderline}, {"strike", docedit::attr::kStrikethrough},
        {"superscript", docedit::attr::kSuperscript}, {"subscript", docedit::attr::kSubscript},
        {"code", docedit::attr::kCode},
    };
    for (const auto& [kind, id] : namedKinds) {
        for (const auto& s : text.spans()) {
            if (isNamed(*s.attribution, id)) add(kind, s.start, s.end);
        }
    }

    bool mathFromSentinels = false;
    int open = -1;
    for (int i = 0; i < n; ++i) {
        if (t.at(i) != QChar(kSentinelMath)) continue;
        if (open < 0) {
            open = i;
            continue;
        }
        if (i - open > 1) {
            const qsizetype before = spans.size();
            add("math_inline", open + 1, i - 1);
            mathFromSentinels = mathFromSentinels || qsizetype(spans.size()) > before;
        }
        open = -1;
    }
    if (!mathFromSentinels) {
        for (const auto& s : text.spans()) {
            if (isNamed(*s.attribution, ids::kMathInline)) add("math_inline", s.start, s.end);
        }
    }

    for (int i = 0; i < n; ++i) {
        if (t.at(i) != QChar(kObjectReplacement) || vis[i] < 0) continue;
        for (const auto& a : text.attributionsAt(i)) {
            if (auto* m = dynamic_cast<const docedit::QvMathInlineAttribution*>(a.get())) {
                spans.push_back(spanRecord("math_inline_new", vis[i], vis[i], oneMember("latex", m->latex())));
            }
        }
    }
    for (auto it = text.placeholders().cbegin(); it != text.placeholders().cend(); ++it) {
        auto* m = dynamic_cast<const docedit::InlineMathPlaceholder*>(it.value().get());
        if (!m || it.key() < 0 || it.key() >= n || vis[it.key()] < 0) continue;
        spans.push_back(spanRecord("math_inline_new", vis[it.key()], vis[it.key()], oneMember("latex", m->latex)));
    }

    for (const auto& s : text.spans()) {
        if (auto* link = dynamic_cast<const docedit::LinkAttribution*>(s.attribution.get())) {
            if (!isAlreadyLegacyWebLink(t, s.start, s.end, link->url())) add("link", s.start, s.end, oneMember("url", link->url()));
        } else if (auto* wiki = dynamic_cast<const docedit::WikiLinkAttribution*>(s.attribution.get())) {
            if (!isAlreadyLegacyWiki(t, s.start, s.end, wiki->target())) {
                add("wiki", s.start, s.end, oneMember("target", wiki->target()));
            }
        }
    }
    for (const auto& s : text.spans()) {
        if (auto* h = dynamic_cast<const docedit::QvHighlightAttribution*>(s.attribution.get())) {
            add("highlight", s.start, s.end, oneMember("color", h->color()));
        }
    }
    for (const auto& s : text.spans()) {
        if (auto* c = dynamic_cast<const docedit::QvTextColorAttribution*>(s.attribution.get())) {
            add("text_color", s.start, s.end, oneMember("color", c->color()));
        }
    }
    for (const auto& s : text.spans()) {
        if (auto* f = dynamic_cast<const docedit::QvFontSizeAttribution*>(s.attribution.get())) {
            Json d = Json::object();
            d["scale"] = f->scale();
            add("font_size", s.start, s.end, std::move(d));
        }
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Json& a, const Json& b) {
        const int as = a["start"].get<int>();
        const int bs = b["start"].get<int>();
        return as != bs ? as < bs : a["end"].get<int>() < b["end"].get<int>();
    });
    return textAndSpansToInlineMarkdown(visible, spans);
}

QString textAndSpansToInlineMarkdown(const QString& visibleText, const Json& spans) {
    using namespace detail_inline_markdown_encoder;
    const int len = int(visibleText.size());
    if (len == 0 || !spans.is_array() || spans.empty()) return visibleText;
    QHash<int, QString> replacement;
    QVector<QList<Marker>> opens(len + 1);
    QVector<QList<Marker>> closes(len + 1);
    for (const Json& s : spans) {
        if (!s.is_object()) continue;
        auto k = s.find("kind");
        auto st = s.find("start");
        auto en = s.find("end");
        if (k == s.end() || !k->is_string() || st == s.end() || !st->is_number_integer() || en == s.end() ||
            !en->is_number_integer()) {
            continue;
        }
        const QString kind = json::toQ(k->get<std::string>());
        const qint64 start = st->get<qint64>();
        qint64 end = en->get<qint64>();
        if (kind == u"math_inline_new") {
            const QString latex = dataString(s, "latex");
            if (start >= 0 && start < len && !latex.isEmpty()) {
                replacement.insert(int(start), u'$' + latex + u'$');
            }
            continue;
        }
        if (start < 0 || start >= len || end < start) continue;
        end = std::min<qint64>(end, len - 1);
        const int priority = priorityOf(kind);
        if (priority < 0) continue;
        QString openText;
        QString closeText;
        if (kind == u"bold") {
            openText = closeText = QStringLiteral("**");
        } else if (kind == u"italic") {
            openText = closeText = QStringLiteral("*");
        } else if (kind == u"underline") {
            openText = QStringLiteral("<u>");
            closeText = QStringLiteral("</u>");
        } else if (kind == u"strike") {
            openText = closeText = QStringLiteral("~~");
        } else if (kind == u"superscript") {
            openText = QStringLiteral("<sup>");
            closeText = QStringLiteral("</sup>");
        } else if (kind == u"subscript") {
            openText = QStringLiteral("<sub>");
            closeText = QStringLiteral("</sub>");
        } else if (kind == u"code") {
            openText = closeText = QStringLiteral("`");
        } else if (kind == u"math_inline") {
            openText = closeText = QStringLiteral("$");
        } else if (kind == u"link") {
            const QString url = dataString(s, "url");
            if (url.isEmpty()) continue;
            openText = QStringLiteral("[");
            closeText = QStringLiteral("](") + url + u')';
        } else if (kind == u"wiki") {
            const QString target = dataString(s, "target");
            if (target.isEmpty()) continue;
            const QString covered = visibleText.mid(int(start), int(end - start + 1));
            openText = covered == target ? QStringLiteral("[[") : QStringLiteral("[[") + target + u'|';
            closeText = QStringLiteral("]]");
        } else if (kind == u"highlight" || kind == u"text_color") {
            const QString color = dataString(s, "color");
            if (color.isEmpty()) continue;
            if (kind == u"highlight") {
                openText = QStringLiteral("<mark style=\"background:") + hashColor(color) + QStringLiteral("\">");
                closeText = QStringLiteral("</mark>");
            } else {
                openText = QStringLiteral("<span style=\"color:") + hashColor(color) + QStringLiteral("\">");
                closeText = QStringLiteral("</span>");
            }
        } else if (kind == u"font_size") {
            auto d = s.find("data");
            if (d == s.end() || !d->is_object()) continue;
            auto sc = d->find("scale");
            if (sc == d->end() || !sc->is_number()) continue;
            const double scale = sc->get<double>();
            if (std::abs(scale - 1.0) <= 0.01) continue;
            openText = QStringLiteral("<span style=\"font-size:") + formatScale(scale) + QStringLiteral("em\">");
            closeText = QStringLiteral("</span>");
        }
        opens[int(start)].append({priority, openText});
        closes[int(end) + 1].append({priority, closeText});
    }
    QString out;
    out.reserve(len * 2);
    for (int pos = 0; pos <= len; ++pos) {
        QList<Marker>& c = closes[pos];
        std::stable_sort(c.begin(), c.end(), [](const Marker& a, const Marker& b) { return a.priority > b.priority; });
        for (const Marker& m : c) out += m.text;
        if (pos == len) break;
        QList<Marker>& o = opens[pos];
        std::stable_sort(o.begin(), o.end(), [](const Marker& a, const Marker& b) { return a.priority < b.priority; });
        for (const Marker& m : o) out += m.text;
        const QChar ch = visibleText.at(pos);
        if (ch == QChar(kObjectReplacement)) {
            if (auto it = replacement.constFind(pos); it != replacement.cend()) out += *it;
        } else {
            out += ch;
        }
    }
    return out;
}

QString restoreStyling(const QString& text) {
    using namespace detail_inline_markdown_encoder;
    QString t = text;
    t = replacePairs(t, QStringLiteral("restore_italic"), QStringLiteral("*"), QStringLiteral("*"));
    t = replacePairs(t, QStringLiteral("restore_bold"), QStringLiteral("**"), QStringLiteral("**"));
    t = replacePairs(t, QStringLiteral("restore_strike"), QStringLiteral("~~"), QStringLiteral("~~"));
    t = replacePairs(t, QStringLiteral("restore_underline"), QStringLiteral("<u>"), QStringLiteral("</u>"));
    t = replacePairs(t, QStringLiteral("restore_sup"), QStringLiteral("<sup>"), QStringLiteral("</sup>"));
    t = replacePairs(t, QStringLiteral("restore_sub"), QStringLiteral("<sub>"), QStringLiteral("</sub>"));
    return t;
}

QString toMarkdownLine(const QString& line) {
    if (codecPattern(QStringLiteral("md_line_fence")).match(line).hasMatch()) return line;
    if (codecPattern(QStringLiteral("md_line_rule")).match(codecTrimmed(line)).hasMatch()) return QStringLiteral("---");
    if (auto m = codecPattern(QStringLiteral("md_line_quote")).match(line); m.hasMatch()) {
        return restoreStyling(m.captured(4));
    }
    qsizetype lead = 0;
    while (lead < line.size() && isCodecSpace(line.at(lead))) ++lead;
    if (auto m = codecPattern(QStringLiteral("md_line_heading")).match(line.mid(lead)); m.hasMatch()) {
        return QString(lead, u' ') + QString(m.captured(1).size(), u'#') + u' ' + restoreStyling(m.captured(2));
    }
    if (auto m = codecPattern(QStringLiteral("md_line_task")).match(line); m.hasMatch()) {
        const bool checked = m.captured(2) == QString(QChar(0x2611));
        return m.captured(1) + QStringLiteral("- ") + (checked ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + u' ' +
               restoreStyling(m.captured(3));
    }
    if (auto m = codecPattern(QStringLiteral("md_line_bullet")).match(line); m.hasMatch()) {
        return m.captured(1) + QStringLiteral("- ") + restoreStyling(m.captured(3));
    }
    if (auto m = codecPattern(QStringLiteral("md_line_ordered")).match(line); m.hasMatch()) {
        return m.captured(1) + m.captured(2) + QStringLiteral(". ") + restoreStyling(m.captured(3));
    }
    return restoreStyling(line);
}

QString escCell(const QString& cell) {
    QString t = cell;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\n', u' ');
    return t.replace(codecPattern(QStringLiteral("cell_bar")), QStringLiteral("\\|"));
}

bool isBlockquoteAttribution(const docedit::Attribution& a) {
    return a.id() == ids::kBlockquote && dynamic_cast<const docedit::NamedAttribution*>(&a) != nullptr;
}

}  // namespace doc_codec
