#include "export/converters/export_text_runs.h"

#include "core/doc_codec/ecma_regex.h"
#include "export/models/export_json_reads.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace tessik::detail_export_text_runs {

const QRegularExpression& inlineMarkdownPattern() {
    static const QRegularExpression re = doc_codec::ecmaRegex(
        QStringLiteral(R"(\*\*|__|\*(?!\*)|_(?!_)|~~|`|\[.+?\]\(.+?\)|\[\[.+?\]\])"));
    return re;
}

// Anchored at the offset it is matched from.
const QRegularExpression& linkPattern() {
    static const QRegularExpression re = doc_codec::ecmaRegex(QStringLiteral(R"(\[(.+?)\]\((.+?)\))"));
    return re;
}

struct Kind {
    const char* stored;
    ExportSpanType type;
    const char* dataKey;  // null: no data
};

constexpr std::array<Kind, 16> kKinds = {{
    {"bold", ExportSpanType::bold, nullptr},
    {"italic", ExportSpanType::italic, nullptr},
    {"underline", ExportSpanType::underline, nullptr},
    {"strike", ExportSpanType::strikethrough, nullptr},
    {"strikethrough", ExportSpanType::strikethrough, nullptr},
    {"code", ExportSpanType::code, nullptr},
    {"superscript", ExportSpanType::superscript, nullptr},
    {"subscript", ExportSpanType::subscript, nullptr},
    {"link", ExportSpanType::link, "url"},
    {"wiki", ExportSpanType::wikilink, "target"},
    {"wikilink", ExportSpanType::wikilink, "target"},
    {"math_inline", ExportSpanType::mathInline, "latex"},
    {"math_inline_new", ExportSpanType::mathInline, "latex"},
    {"highlight", ExportSpanType::highlight, "color"},
    {"text_color", ExportSpanType::textColor, "color"},
    {"font_size", ExportSpanType::fontSize, "scale"},
}};

ExportSpan spanOver(ExportSpanType type, qsizetype start, qsizetype length, std::optional<Json> data = std::nullopt) {
    ExportSpan s;
    s.type = type;
    s.start = int(start);
    s.end = int(start + length - 1);
    s.data = std::move(data);
    return s;
}

Json oneKey(const char* key, const QString& value) {
    Json d = Json::object();
    d[key] = json::toStd(value);
    return d;
}

// The new position of the first kept position at or after `pos` (forward)
// or the last at or before it, -1 when there is none in that direction.
int remapSpanPos(int pos, const std::vector<int>& map, bool forward) {
    const int n = int(map.size());
    if (forward) {
        for (int i = std::max(pos, 0); i < n; ++i) {
            if (map[size_t(i)] >= 0) return map[size_t(i)];
        }
    } else {
        for (int i = std::min(pos, n - 1); i >= 0; --i) {
            if (map[size_t(i)] >= 0) return map[size_t(i)];
        }
    }
    return -1;
}

}  // namespace tessik::detail_export_text_runs

namespace export_text_runs {

namespace d = tessik::detail_export_text_runs;

std::optional<ExportSpan> convertSpan(const Json& span) {
    std::optional<QString> kind = export_json::text(span, "kind");
    if (!kind) kind = export_json::text(span, "type");
    if (!kind) return std::nullopt;
    const int start = export_json::integer(span, "start").value_or(0);
    const int end = export_json::integer(span, "end").value_or(0);
    const Json* data = export_json::object(span, "data");
    if (end < start) return std::nullopt;
    for (const d::Kind& k : d::kKinds) {
        if (*kind != QLatin1String(k.stored)) continue;
        ExportSpan s;
        s.type = k.type;
        s.start = start;
        s.end = end;
        if (k.dataKey) {
            Json out = Json::object();
            const Json* value = data ? export_json::present(*data, k.dataKey) : nullptr;
            if (!value) value = export_json::present(span, k.dataKey);
            if (value) out[k.dataKey] = *value;
            s.data = std::move(out);
        }
        return s;
    }
    return std::nullopt;
}

QList<ExportSpan> convertSpans(const Json& spans) {
    QList<ExportSpan> out;
    if (!spans.is_array()) return out;
    for (const Json& s : spans) {
        if (!s.is_object()) continue;
        if (std::optional<ExportSpan> converted = convertSpan(s)) out.append(std::move(*converted));
    }
    return out;
}

QList<ExportSpan> clampSpans(QList<ExportSpan> spans, qsizetype textLength) {
    QList<ExportSpan> out;
    out.reserve(spans.size());
    for (ExportSpan& s : spans) {
        s.start = std::max(s.start, 0);
        s.end = int(std::min<qsizetype>(s.end, textLength - 1));
        if (s.end < s.start) continue;
        out.append(std::move(s));
    }
    return out;
}

std::optional<TextAndSpans> parseInlineMarkdown(const QString& s) {
    if (!d::inlineMarkdownPattern().match(s).hasMatch()) return std::nullopt;
    const qsizetype n = s.size();
    QString out;
    out.reserve(n);
    QList<ExportSpan> spans;
    qsizetype i = 0;
    auto styled = [&](qsizetype from, qsizetype to, ExportSpanType type, std::optional<Json> data = std::nullopt) {
        const qsizetype start = out.size();
        out += QStringView(s).mid(from, to - from);
        spans.append(d::spanOver(type, start, to - from, std::move(data)));
    };
    while (i < n) {
        const QChar c = s.at(i);
        if (i + 1 < n) {
            const QStringView two = QStringView(s).mid(i, 2);
            if (two == u"**" || two == u"__") {
                const qsizetype e = s.indexOf(two, i + 2);
                if (e > i + 2) {
                    styled(i + 2, e, ExportSpanType::bold);
                    i = e + 2;
                    continue;
                }
            }
            if (two == u"~~") {
                const qsizetype b = s.indexOf(QStringLiteral("~~"), i + 2);
                if (b > i + 2) {
                    styled(i + 2, b, ExportSpanType::strikethrough);
                    i = b + 2;
                    continue;
                }
            }
        }
        if (c == u'`') {
            const qsizetype e = s.indexOf(u'`', i + 1);
            if (e > i + 1) {
                styled(i + 1, e, ExportSpanType::code);
                i = e + 1;
                continue;
            }
        }
        if (c == u'[') {
            const QRegularExpressionMatch m =
                d::linkPattern().match(s, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const qsizetype start = out.size();
                const QString label = m.captured(1);
                out += label;
                spans.append(d::spanOver(ExportSpanType::link, start, label.size(), d::oneKey("url", m.captured(2))));
                i += m.capturedLength(0);
                continue;
            }
            if (i + 1 < n && s.at(i + 1) == u'[') {
                const qsizetype j = s.indexOf(QStringLiteral("]]"), i + 2);
                if (j > i + 2) {
                    const QString target = s.mid(i + 2, j - (i + 2));
                    styled(i + 2, j, ExportSpanType::wikilink, d::oneKey("target", target));
                    i = j + 2;
                    continue;
                }
            }
        }
        if (c == u'*' || c == u'_') {
            const bool doubled = i + 1 < n && s.at(i + 1) == c;
            const qsizetype m = doubled ? -1 : s.indexOf(c, i + 1);
            if (m > i + 1 && !(m + 1 < n && s.at(m + 1) == c)) {
                styled(i + 1, m, ExportSpanType::italic);
                i = m + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    if (spans.isEmpty()) return std::nullopt;
    return TextAndSpans(out, spans);
}

std::optional<TextAndSpans> stripRawLinkSyntax(const QString& t, const QList<ExportSpan>& spans) {
    std::vector<bool> removed(size_t(t.size()), false);
    bool any = false;
    QRegularExpressionMatchIterator it = d::linkPattern().globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype p = m.capturedStart(0);
        const qsizetype labelLength = m.capturedLength(1);
        const qsizetype whole = m.capturedLength(0);
        bool covered = false;
        for (const ExportSpan& s : spans) {
            if (s.type == ExportSpanType::link && s.start <= p + 1 && s.end >= p + labelLength) {
                covered = true;
                break;
            }
        }
        if (!covered) continue;
        any = true;
        removed[size_t(p)] = true;
        for (qsizetype k = p + 1 + labelLength; k < p + whole; ++k) removed[size_t(k)] = true;
    }
    if (!any) return std::nullopt;
    QString text;
    text.reserve(t.size());
    std::vector<int> map(size_t(t.size()), -1);
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (removed[size_t(k)]) continue;
        map[size_t(k)] = int(text.size());
        text += t.at(k);
    }
    QList<ExportSpan> out;
    out.reserve(spans.size());
    for (const ExportSpan& s : spans) {
        const int start = d::remapSpanPos(s.start, map, true);
        const int end = d::remapSpanPos(s.end, map, false);
        if (start < 0 || end < 0 || end < start) continue;
        ExportSpan moved = s;
        moved.start = start;
        moved.end = end;
        out.append(std::move(moved));
    }
    return TextAndSpans(text, out);
}

ExportTextRun parseTextRun(const Json& content, bool inlineMarkdown) {
    ExportTextRun run;
    run.text = export_json::text(content, "text").value_or(QString());
    if (const Json* spans = export_json::present(content, "spans")) run.spans = convertSpans(*spans);
    if (inlineMarkdown && run.spans.isEmpty() && !run.text.isEmpty()) {
        if (std::optional<TextAndSpans> parsed = parseInlineMarkdown(run.text)) {
            run.text = std::move(parsed->first);
            run.spans = std::move(parsed->second);
            return run;
        }
    }
    // Stored positions are not checked when they are written; held to the
    // text here, a span outside it no longer fails the note's conversion.
    run.spans = clampSpans(std::move(run.spans), run.text.size());
    if (!run.spans.isEmpty() && run.text.contains(QLatin1String("]("))) {
        if (std::optional<TextAndSpans> stripped = stripRawLinkSyntax(run.text, run.spans)) {
            run.text = std::move(stripped->first);
            run.spans = std::move(stripped->second);
        }
    }
    return run;
}

}  // namespace export_text_runs
