#include "export/renderers/pdf_text_spans.h"

#include "utils/json.h"

#include <algorithm>

namespace pdf_text_spans {

namespace tessik_pdf_text_spans_detail {

std::optional<QString> dataText(const ExportSpan& span, const char* key) {
    if (!span.data || !span.data->is_object()) return std::nullopt;
    auto it = span.data->find(key);
    if (it == span.data->end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<double> dataNumber(const ExportSpan& span, const char* key) {
    if (!span.data || !span.data->is_object()) return std::nullopt;
    auto it = span.data->find(key);
    if (it == span.data->end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

struct Resolved {
    QList<QList<const ExportSpan*>> sets;
    QList<const ExportSpan*> formula;  // per position
    QList<const ExportSpan*> link;     // per position, spans with a "url"
};

Resolved resolve(const ExportTextRun& run, bool links) {
    const int n = int(run.text.size());
    Resolved r;
    r.sets.resize(n);
    r.formula.fill(nullptr, n);
    r.link.fill(nullptr, n);
    for (const ExportSpan& s : run.spans) {
        const int from = std::clamp(s.start, 0, n);
        const int to = std::clamp(s.end + 1, 0, n);
        const bool formula = s.type == ExportSpanType::mathInline && dataText(s, "latex");
        for (int i = from; i < to; ++i) {
            if (formula) {
                r.formula[i] = &s;
                continue;
            }
            r.sets[i].append(&s);
            if (links && s.type == ExportSpanType::link && dataText(s, "url")) r.link[i] = &s;
        }
    }
    return r;
}

QString dataKey(const ExportSpan* s) { return s->data ? json::dumpString(*s->data) : QString(); }


}  // namespace tessik_pdf_text_spans_detail

QString sanitize(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x200B || u == 0x200C || u == 0x200D || u == 0xFEFF || u == 0x00AD) continue;
        out.append(c);
    }
    return out;
}

std::optional<QColor> parseColor(const QString& text) {
    if (text.size() != 7 || !text.startsWith(u'#')) return std::nullopt;
    bool ok = false;
    const uint v = text.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    for (QChar c : text.mid(1))
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c)) return std::nullopt;
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool isOpeningMark(char32_t c) { return QStringLiteral("（「『【《〔｛").contains(QChar(char16_t(c))) && c < 0x10000; }

bool isClosingMark(char32_t c) {
    return c < 0x10000 && QStringLiteral("。，、；：！？）」』】》〕｝．…％").contains(QChar(char16_t(c)));
}

QList<Piece> cjkBreakSpans(const QString& text, const SpanStyle& style) {
    QList<Piece> out;
    if (text.isEmpty()) return out;
    SpanStyle cjkStyle = style;
    cjkStyle.cjk = true;
    struct Segment {
        QString text;
        bool cjk;
    };
    QList<Segment> segments;
    QString buffer, pending;
    auto flush = [&] {
        if (!buffer.isEmpty()) segments.append({buffer, false});
        buffer.clear();
    };
    for (int i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        int len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        }
        const QString ch = text.mid(i, len);
        i += len;
        if (isOpeningMark(c)) {
            pending += ch;
        } else if (isClosingMark(c)) {
            if (!segments.isEmpty() && segments.last().cjk && buffer.isEmpty() && pending.isEmpty()) {
                segments.last().text += ch;
            } else {
                buffer += pending;
                pending.clear();
                buffer += ch;
            }
        } else if (isCjk(c)) {
            flush();
            segments.append({pending + ch, true});
            pending.clear();
        } else {
            buffer += pending;
            pending.clear();
            buffer += ch;
        }
    }
    buffer += pending;
    flush();
    for (const Segment& s : segments) {
        Piece p;
        p.text = s.text;
        p.style = s.cjk ? cjkStyle : style;
        p.unit = s.cjk;
        out.append(p);
    }
    return out;
}

bool sameSpanSet(const QList<const ExportSpan*>& a, const QList<const ExportSpan*>& b) {
    namespace d = tessik_pdf_text_spans_detail;
    if (a.size() != b.size()) return false;
    if (a.isEmpty()) return true;
    QStringList ka, kb;
    for (const ExportSpan* s : a) ka.append(QString::number(int(s->type)) + u'|' + d::dataKey(s));
    for (const ExportSpan* s : b) kb.append(QString::number(int(s->type)) + u'|' + d::dataKey(s));
    ka.sort();
    kb.sort();
    return ka == kb;
}

SpanStyle mergedStyle(const QList<const ExportSpan*>& spans, const PdfFontSet& fonts, const ExportTheme& theme, bool lineThrough,
                      double size) {
    namespace d = tessik_pdf_text_spans_detail;
    SpanStyle st;
    st.face = fonts.bodyRegular;
    st.size = size;
    st.lineThrough = lineThrough;
    if (spans.isEmpty()) return st;
    bool bold = false, italic = false, underline = false, strike = lineThrough, code = false, small = false;
    std::optional<QColor> color, background;
    double scaled = size;
    for (const ExportSpan* s : spans) {
        switch (s->type) {
        case ExportSpanType::bold: bold = true; break;
        case ExportSpanType::italic: italic = true; break;
        case ExportSpanType::underline: underline = true; break;
        case ExportSpanType::strikethrough: strike = true; break;
        case ExportSpanType::code:
            code = true;
            if (!background) background = QColor(0xF0, 0xF0, 0xF0);
            break;
        case ExportSpanType::superscript:
        case ExportSpanType::subscript: small = true; break;
        case ExportSpanType::link:
        case ExportSpanType::wikilink:
            color = theme.colors.link;
            underline = true;
            break;
        case ExportSpanType::mathInline: break;
        case ExportSpanType::highlight:
            if (!background) {
                const std::optional<QString> c = d::dataText(*s, "color");
                std::optional<QColor> parsed = c ? parseColor(c->startsWith(u'#') ? *c : u'#' + *c) : std::nullopt;
                background = parsed.value_or(QColor(0xFF, 0xF3, 0xCD));
            }
            break;
        case ExportSpanType::textColor: {
            const std::optional<QString> c = d::dataText(*s, "color");
            if (c)
                if (std::optional<QColor> parsed = parseColor(c->startsWith(u'#') ? *c : u'#' + *c)) color = parsed;
            break;
        }
        case ExportSpanType::fontSize: scaled = size * d::dataNumber(*s, "scale").value_or(1); break;
        }
    }
    st.size = small ? 0.7 * size : scaled;
    if (code) st.size *= 0.9;
    if (code) st.face = bold ? fonts.codeBold : fonts.codeRegular;
    else if (bold && italic) st.face = fonts.bodyBoldItalic;
    else if (bold) st.face = fonts.bodyBold;
    else if (italic) st.face = fonts.bodyItalic;
    else st.face = fonts.bodyRegular;
    st.italic = italic;
    st.underline = underline;
    st.lineThrough = strike;
    st.color = color;
    st.background = background;
    return st;
}

ParagraphText buildTextSpan(const ExportTextRun& run, const PdfFontSet& fonts, const ExportTheme& theme, double size, bool strike) {
    namespace d = tessik_pdf_text_spans_detail;
    ParagraphText out;
    if (run.spans.isEmpty()) {
        SpanStyle st;
        st.face = fonts.bodyRegular;
        st.size = size;
        st.lineThrough = strike;
        out.lineSpacing = theme.baseLineHeight;
        out.pieces = cjkBreakSpans(sanitize(run.text), st);
        return out;
    }
    const d::Resolved r = d::resolve(run, false);
    const int n = int(run.text.size());
    for (int i = 0; i < n;) {
        if (const ExportSpan* f = r.formula[i]) {
            SpanStyle st;
            st.face = fonts.codeRegular;
            st.size = 0.9 * size;
            st.color = QColor(0x61, 0x61, 0x61);
            Piece p;
            p.text = u'$' + d::dataText(*f, "latex").value_or(QString()) + u'$';
            p.style = st;
            out.pieces.append(p);
            i = std::clamp(f->end + 1, i + 1, n);
            continue;
        }
        int j = i + 1;
        while (j < n && !r.formula[j] && sameSpanSet(r.sets[j], r.sets[i])) ++j;
        const QString text = sanitize(run.text.mid(i, j - i));
        if (!text.isEmpty()) out.pieces.append(cjkBreakSpans(text, mergedStyle(r.sets[i], fonts, theme, strike, size)));
        i = j;
    }
    return out;
}

ParagraphText buildBoldTextSpan(const ExportTextRun& run, const PdfFontSet& fonts, const ExportTheme& theme, double size) {
    if (run.spans.isEmpty()) {
        SpanStyle st;
        st.face = fonts.bodyBold;
        st.size = size;
        return {cjkBreakSpans(sanitize(run.text), st), std::nullopt};
    }
    ExportTextRun bold = run;
    bold.spans.prepend(ExportSpan{ExportSpanType::bold, 0, int(run.text.size()) - 1, std::nullopt});
    return buildTextSpan(bold, fonts, theme, size, false);
}

QList<Piece> buildRichContent(const ExportTextRun& run, const PdfFontSet& fonts, const ExportTheme& theme, double size, bool strike) {
    namespace d = tessik_pdf_text_spans_detail;
    QList<Piece> out;
    const int n = int(run.text.size());
    if (n == 0) return out;
    const d::Resolved r = d::resolve(run, true);
    for (int i = 0; i < n;) {
        if (const ExportSpan* f = r.formula[i]) {
            Piece p;
            p.formula = d::dataText(*f, "latex").value_or(QString()).trimmed();
            p.style.size = size;
            out.append(p);
            i = std::clamp(f->end + 1, i + 1, n);
            continue;
        }
        int j = i + 1;
        while (j < n && !r.formula[j] && sameSpanSet(r.sets[j], r.sets[i]) && r.link[j] == r.link[i]) ++j;
        const QString text = sanitize(run.text.mid(i, j - i));
        if (!text.isEmpty()) {
            SpanStyle st = mergedStyle(r.sets[i], fonts, theme, strike, size);
            const bool code = std::any_of(r.sets[i].begin(), r.sets[i].end(), [](const ExportSpan* s) { return s->type == ExportSpanType::code; });
            if (code) st.background.reset();
            // Units here too: a long CJK stretch with a link would otherwise
            // have no place to break.
            for (Piece p : cjkBreakSpans(text, st)) {
                p.codeBox = code;
                if (r.link[i]) p.linkUrl = d::dataText(*r.link[i], "url").value_or(QString());
                out.append(p);
            }
        }
        i = j;
    }
    return out;
}

bool hasLinks(const ExportTextRun& run) {
    namespace d = tessik_pdf_text_spans_detail;
    return std::any_of(run.spans.begin(), run.spans.end(),
                       [](const ExportSpan& s) { return s.type == ExportSpanType::link && d::dataText(s, "url"); });
}
bool hasHighlight(const ExportTextRun& run) {
    return std::any_of(run.spans.begin(), run.spans.end(), [](const ExportSpan& s) { return s.type == ExportSpanType::highlight; });
}
bool hasInlineMath(const ExportTextRun& run) {
    namespace d = tessik_pdf_text_spans_detail;
    return std::any_of(run.spans.begin(), run.spans.end(),
                       [](const ExportSpan& s) { return s.type == ExportSpanType::mathInline && d::dataText(s, "latex"); });
}
bool needsMixedWay(const ExportTextRun& run) { return hasLinks(run) || hasHighlight(run) || hasInlineMath(run); }

pdf_layout::RichText toRichText(const QList<Piece>& pieces, const PdfFontSet& fonts, const FormulaLookup& formulas,
                                std::optional<double> lineSpacing, std::optional<double> indent) {
    using namespace pdf_layout;
    RichText rt;
    rt.lineSpacing = lineSpacing.value_or(0);
    if (indent && *indent > 0) {
        InlinePiece box;
        box.box = QSizeF(*indent, 0.1);
        rt.pieces.append(box);
    }
    for (const Piece& p : pieces) {
        if (p.formula) {
            const double h = 1.2 * p.style.size;
            if (formulas)
                if (std::optional<InlineFormula> f = formulas(*p.formula, h)) {
                    InlinePiece box;
                    box.box = QSizeF(f->size.width() + 2, f->size.height());
                    auto draw = f->draw;
                    box.paintBox = [draw](QPainter& painter, const QRectF& r) { draw(painter, r.adjusted(1, 0, -1, 0)); };
                    box.unit = true;
                    rt.pieces.append(box);
                    continue;
                }
            InlinePiece text;
            text.text = u'$' + *p.formula + u'$';
            text.style.font = fonts.qfont(fonts.codeRegular, 0.9 * p.style.size);
            text.style.color = QColor(0x61, 0x61, 0x61);
            rt.pieces.append(text);
            continue;
        }
        InlinePiece ip;
        ip.text = p.text;
        PdfFont face = p.style.face;
        face.italic = face.italic || p.style.italic;
        ip.style.font = fonts.qfont(face, p.style.size);
        ip.style.color = p.style.color;
        ip.style.underline = p.style.underline;
        ip.style.lineThrough = p.style.lineThrough;
        ip.style.background = p.style.background;
        ip.unit = p.unit;
        ip.linkUrl = p.linkUrl;
        ip.codeBox = p.codeBox;
        rt.pieces.append(ip);
    }
    return rt;
}

}  // namespace pdf_text_spans
