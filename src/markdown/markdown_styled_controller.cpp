#include "markdown/markdown_styled_controller.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mdsource {

namespace detail_md_style {

const QString kFence = QStringLiteral("^\\s*```([A-Za-z0-9_\\-\\+\\.]*)");
const QString kCallout = QStringLiteral("^\\s*>\\s*\\[\\!(NOTE|TIP|INFO|WARNING|DANGER)\\]");
const QString kCodeComment = QStringLiteral("//[^\\n]*");
const QString kCodeDouble = QStringLiteral("\"[^\\n\"]*\"");
const QString kCodeSingle = QStringLiteral("'[^\\n']*'");
const QString kCodeKeyword =
    QStringLiteral("\\b(class|return|if|else|void|int|double|bool|var|final|const|import|from|as)\\b");
const QString kCodeNumber = QStringLiteral("\\b\\d+\\b");
const QString kInlineCode = QStringLiteral("`([^`\\n]+?)`");
const QString kBold = QStringLiteral("\\*\\*([^*\\n]+?)\\*\\*");
const QString kItalic = QStringLiteral("(?<!\\*)\\*([^*\\n]+?)\\*(?!\\*)");
const QString kStrike = QStringLiteral("~~([^~\\n]+?)~~");
const QString kLink = QStringLiteral("\\[([^\\]\\n]+?)\\]\\(([^)\\s]+)\\)");
const QString kImage = QStringLiteral("!\\[.*?\\]\\(.*?\\)");
const QString kMath = QStringLiteral("\\$[^$\\n]+\\$");

struct Compiled {
    QRegularExpression fence = doc_codec::ecmaRegex(kFence);
    QRegularExpression callout = doc_codec::ecmaRegex(kCallout, true);
    QRegularExpression code[5] = {doc_codec::ecmaRegex(kCodeComment), doc_codec::ecmaRegex(kCodeDouble),
                                  doc_codec::ecmaRegex(kCodeSingle), doc_codec::ecmaRegex(kCodeKeyword),
                                  doc_codec::ecmaRegex(kCodeNumber)};
    QRegularExpression inlines[7] = {doc_codec::ecmaRegex(kInlineCode), doc_codec::ecmaRegex(kBold),
                                     doc_codec::ecmaRegex(kItalic),     doc_codec::ecmaRegex(kStrike),
                                     doc_codec::ecmaRegex(kLink),       doc_codec::ecmaRegex(kImage),
                                     doc_codec::ecmaRegex(kMath)};
};

const Compiled& compiled() {
    static const Compiled c;
    return c;
}

// Places ranges that touch no character already placed; offsets of the
// ranges are shifted by `shift` (a line's or a block's start in the text).
class Painter {
public:
    Painter(QList<RangeStyle>* out, int size, int shift) : out_(out), mask_(size_t(size), false), shift_(shift) {}

    // Unconditional placement of the line pass (ranges never overlap there).
    void paint(int start, int end, const MdTextStyle& style) {
        start = std::clamp(start, 0, int(mask_.size()));
        end = std::clamp(end, 0, int(mask_.size()));
        if (end <= start) return;
        for (int i = start; i < end; ++i) mask_[size_t(i)] = true;
        out_->append({start + shift_, end + shift_, style});
    }
    bool free(int start, int end) const {
        for (int i = start; i < end; ++i)
            if (mask_[size_t(i)]) return false;
        return true;
    }
    void paintIfFree(int start, int end, const MdTextStyle& style) {
        if (end > start && free(start, end)) paint(start, end, style);
    }
    // Marks characters styled elsewhere (a code block's own ranges).
    void mark(int start, int end) {
        for (int i = std::max(0, start); i < std::min(end, int(mask_.size())); ++i) mask_[size_t(i)] = true;
    }
    bool isSet(int i) const { return mask_[size_t(i)]; }

private:
    QList<RangeStyle>* out_;
    std::vector<bool> mask_;
    int shift_;
};

bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

MdTextStyle headingStyle(const MdPalette& p, int level) {
    MdTextStyle s = p.plain();
    if (level <= 1) {
        s.color = p.strong;
        s.weight = 900;
    } else if (level == 2) {
        s.color = lerpColor(p.base, p.strong, 0.8);
        s.weight = 800;
    } else if (level == 3) {
        s.color = lerpColor(p.base, p.strong, 0.5);
        s.weight = 700;
    } else {
        s.color = lerpColor(p.base, p.strong, 0.2);
        s.weight = 600;
    }
    return s;
}

// Line pass items 3 to 6 for a line outside a fence (offsets in the line).
void styleMarkdownLine(const QString& line, const MdPalette& p, Painter& paint) {
    const int n = int(line.size());
    int k = 0;
    while (k < n && isSpaceOrTab(line.at(k))) ++k;

    if (k < n && line.at(k) == u'|') {
        MdTextStyle cell = p.table();
        cell.color = p.base;
        MdTextStyle pipe = p.table();
        pipe.color = p.muted;
        int runStart = 0;
        for (int i = 0; i <= n; ++i) {
            if (i == n || line.at(i) == u'|') {
                paint.paint(runStart, i, cell);
                if (i < n) paint.paint(i, i + 1, pipe);
                runStart = i + 1;
            }
        }
        return;
    }
    if (compiled().callout.match(line).hasMatch()) {
        MdTextStyle s = p.plain();
        s.color = p.strong;
        s.weight = 900;
        paint.paint(0, n, s);
        return;
    }
    if (isHrLine(line)) {
        MdTextStyle s = p.with(p.muted);
        s.letterSpacing = 2.0;
        paint.paint(0, n, s);
        return;
    }

    if (const int q = quotePrefixLen(line); q > 0) {
        paint.paint(0, q, p.with(withAlpha(p.base, 0.5)));
        MdTextStyle rest = p.with(withAlpha(p.base, 0.8));
        rest.italic = true;
        paint.paint(q, n, rest);
    }

    int m = 0;
    while (k + m < n && (line.at(k + m) == u'#' || line.at(k + m) == QChar(0xFF03))) ++m;
    if (m >= 1) {
        if (k + m < n && line.at(k + m) == u' ') {
            paint.paint(0, k + m + 1, p.with(p.muted));
            paint.paint(k + m + 1, n, headingStyle(p, m));
        }
        return;
    }
    if (n - k < 2) return;
    const QChar c = line.at(k);
    if ((c == u'-' || c == u'*') && k + 3 < n && line.at(k + 1) == u' ' && line.at(k + 2) == u'[') {
        if (n >= k + 5 && line.at(k + 4) == u']') {
            MdTextStyle marker = p.with(p.pick("#EF6C00", "#FFB74D"));
            marker.monospace = true;
            paint.paint(0, k + 5, marker);
            const QChar mark = line.at(k + 3);
            if (mark == u'x' || mark == u'X') {
                MdTextStyle done = p.with(withAlpha(p.base, 0.5));
                done.strike = true;
                paint.paint(k + 5, n, done);
            }
        }
        return;
    }
    if ((c == u'-' || c == u'*' || c == u'+') && line.at(k + 1) == u' ') {
        const int depth = k / 2;
        if (k > 0) paint.paint(0, k, p.with(withAlpha(p.base, 0.1)));
        MdTextStyle marker = p.plain();
        if (depth == 0) {
            marker.color = p.strong;
            marker.weight = 900;
        } else if (depth == 1) {
            marker.weight = 600;
        } else {
            marker.color = withAlpha(p.base, 0.7);
            marker.weight = 400;
        }
        paint.paint(k, k + 1, marker);
    }
}

// The code patterns over a block body (or one line of it), then the plain
// fence style over what none of them took.
void highlightCode(const QString& body, const MdPalette& p, QList<RangeStyle>* out, int shift) {
    if (body.isEmpty()) return;
    static const std::pair<const char*, const char*> colours[5] = {
        {"#6A737D", "#5C6370"}, {"#22863A", "#98C379"}, {"#22863A", "#98C379"}, {"#D03910", "#C678DD"},
        {"#005CC5", "#D19A66"}};
    Painter local(out, int(body.size()), shift);
    const MdTextStyle fence = p.fence();
    for (int i = 0; i < 5; ++i) {
        MdTextStyle s = fence;
        s.color = p.pick(colours[i].first, colours[i].second);
        auto it = compiled().code[i].globalMatch(body);
        while (it.hasNext()) {
            const auto m = it.next();
            local.paintIfFree(int(m.capturedStart()), int(m.capturedEnd()), s);
        }
    }
    int run = -1;
    for (int i = 0; i <= int(body.size()); ++i) {
        const bool plain = i < int(body.size()) && !local.isSet(i);
        if (plain && run < 0) run = i;
        if (!plain && run >= 0) {
            out->append({run + shift, i + shift, fence});
            run = -1;
        }
    }
}

MdTextStyle inlineStyle(const MdPalette& p, int which) {
    MdTextStyle s = p.plain();
    switch (which) {
        case 0: return p.inlineCode();
        case 1:
            s.weight = 700;
            s.color = p.strong;
            return s;
        case 2: s.italic = true; return s;
        case 3:
            s.strike = true;
            s.color = p.muted;
            return s;
        case 4:
        case 5: return p.link();
        default: return p.with(p.pick("#00796B", "#A7FFEB"));
    }
}

void inlinePass(const QString& text, const MdPalette& p, Painter& paint) {
    for (int i = 0; i < 7; ++i) {
        const MdTextStyle s = inlineStyle(p, i);
        auto it = compiled().inlines[i].globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            paint.paintIfFree(int(m.capturedStart()), int(m.capturedEnd()), s);
        }
    }
}

MdTextStyle fenceLineStyle(const MdPalette& p) {
    MdTextStyle s = p.fence();
    s.color = p.muted;
    return s;
}

}  // namespace detail_md_style

using namespace detail_md_style;

QColor withAlpha(const QColor& c, double alpha) {
    QColor out = c;
    out.setAlphaF(float(alpha));
    return out;
}

QColor lerpColor(const QColor& a, const QColor& b, double x) {
    auto mix = [x](int u, int v) { return int(std::lround(u + (v - u) * x)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

double relativeLuminance(const QColor& c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

MdPalette::MdPalette(const QColor& baseColor)
    : base(baseColor.isValid() ? baseColor : QColor(Qt::black)),
      lightPage(relativeLuminance(base) < 0.5),
      strong(lightPage ? QColor(0x1F2937) : QColor(0xE5E7EB)),
      muted(withAlpha(base, 0.4)) {}

QColor MdPalette::pick(const char* light, const char* dark) const {
    return QColor(QLatin1String(lightPage ? light : dark));
}

MdTextStyle MdPalette::plain() const {
    MdTextStyle s;
    s.color = base;
    return s;
}

MdTextStyle MdPalette::with(const QColor& color) const {
    MdTextStyle s;
    s.color = color;
    return s;
}

MdTextStyle MdPalette::inlineCode() const {
    MdTextStyle s = plain();
    s.monospace = true;
    s.background = withAlpha(base, 0.06);
    s.weight = 600;
    return s;
}

MdTextStyle MdPalette::fence() const {
    MdTextStyle s = with(pick("#4B5563", "#9CA3AF"));
    s.monospace = true;
    s.background = QColor(Qt::transparent);
    s.lineHeight = 1.5;
    return s;
}

MdTextStyle MdPalette::table() const {
    MdTextStyle s = plain();
    s.monospace = true;
    s.lineHeight = 1.2;
    return s;
}

MdTextStyle MdPalette::link() const {
    const QColor c = pick("#312E81", "#93C5FD");
    MdTextStyle s = with(c);
    s.underline = true;
    s.underlineColor = withAlpha(c, 0.4);
    return s;
}

std::optional<std::optional<QString>> parseFenceLine(const QString& line) {
    const auto m = compiled().fence.match(line);
    if (!m.hasMatch()) return std::nullopt;
    const QString lang = m.captured(1).trimmed();
    if (lang.isEmpty()) return std::optional<QString>();
    return std::optional<QString>(lang);
}

bool isHrLine(const QString& line) {
    int dashes = 0;
    for (const QChar c : line) {
        if (c == u'-') {
            ++dashes;
        } else if (c != u' ') {
            return false;
        }
    }
    return dashes >= 3;
}

int quotePrefixLen(const QString& line) {
    int i = 0;
    while (i < line.size() && line.at(i) == u' ') ++i;
    return i < line.size() && line.at(i) == u'>' ? i + 1 : 0;
}

QList<RangeStyle> styleRanges(const QString& text, const QColor& baseColor, QList<FenceBlock>* fencesOut) {
    const MdPalette p(baseColor);
    const int len = int(text.size());
    QList<RangeStyle> ranges;
    Painter paint(&ranges, len, 0);
    QList<FenceBlock> fences;
    bool inside = false;
    int pendingStart = 0;
    std::optional<QString> pendingLang;

    int lineStart = 0;
    while (lineStart <= len) {
        int lineEnd = int(text.indexOf(u'\n', lineStart));
        if (lineEnd < 0) lineEnd = len;
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        if (const auto fence = parseFenceLine(line)) {
            ranges.append({lineStart, lineEnd, fenceLineStyle(p)});
            paint.mark(lineStart, lineEnd);
            if (!inside) {
                pendingLang = *fence ? std::optional<QString>(fence->value().toLower().trimmed()) : std::nullopt;
                pendingStart = lineEnd < len ? lineEnd + 1 : len;
                inside = true;
            } else {
                fences.append({std::clamp(pendingStart, 0, len), std::clamp(lineStart, 0, len), pendingLang});
                inside = false;
            }
        } else if (!inside) {
            Painter linePaint(&ranges, lineEnd - lineStart, lineStart);
            styleMarkdownLine(line, p, linePaint);
            for (auto it = ranges.end(); it != ranges.begin();) {
                --it;
                if (it->start < lineStart) break;
                paint.mark(it->start, it->end);
            }
        }
        if (lineEnd >= len) break;
        lineStart = lineEnd + 1;
    }
    if (inside) fences.append({std::clamp(pendingStart, 0, len), len, pendingLang});

    for (const FenceBlock& b : fences) {
        const qsizetype before = ranges.size();
        highlightCode(text.mid(b.start, b.end - b.start), p, &ranges, b.start);
        for (qsizetype i = before; i < ranges.size(); ++i) paint.mark(ranges[i].start, ranges[i].end);
    }
    inlinePass(text, p, paint);
    if (fencesOut) *fencesOut = fences;
    return ranges;
}

QList<RangeStyle> styleLine(const QString& line, bool insideBefore, const MdPalette& p, bool* insideAfter) {
    QList<RangeStyle> ranges;
    const int n = int(line.size());
    *insideAfter = insideBefore;
    if (parseFenceLine(line)) {
        ranges.append({0, n, fenceLineStyle(p)});
        *insideAfter = !insideBefore;
        return ranges;
    }
    if (insideBefore) {
        highlightCode(line, p, &ranges, 0);
        return ranges;
    }
    Painter paint(&ranges, n, 0);
    styleMarkdownLine(line, p, paint);
    inlinePass(line, p, paint);
    return ranges;
}

QList<StyledPiece> MarkdownStyledController::buildPieces(const QColor& baseColor, bool withComposing) const {
    const QString& text = value_.text;
    const MdPalette p(baseColor);
    const MdTextStyle plain = p.plain();
    QList<StyledPiece> out;
    auto pushPlain = [&](int from, int to) {
        const MdTextValue& v = value_;
        if (withComposing && v.composingValid()) {
            const int cs = std::min(v.composeStart, v.composeEnd);
            const int ce = std::max(v.composeStart, v.composeEnd);
            if (cs >= from && ce <= to) {
                MdTextStyle under = plain;
                under.underline = true;
                if (cs > from) out.append({text.mid(from, cs - from), plain});
                out.append({text.mid(cs, ce - cs), under});
                if (to > ce) out.append({text.mid(ce, to - ce), plain});
                return;
            }
        }
        out.append({text.mid(from, to - from), plain});
    };
    if (text.isEmpty()) {
        out.append({QString(), plain});
        return out;
    }
    QList<RangeStyle> ranges = styleRanges(text, baseColor);
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const RangeStyle& a, const RangeStyle& b) { return a.start < b.start; });
    int cursor = 0;
    for (const RangeStyle& r : ranges) {
        if (cursor < r.start) pushPlain(cursor, r.start);
        out.append({text.mid(r.start, r.end - r.start), r.style});
        cursor = r.end;
    }
    if (cursor < int(text.size())) pushPlain(cursor, int(text.size()));
    return out;
}

const QList<doc_codec::NamedPattern>& sourceStylePatterns() {
    static const QList<doc_codec::NamedPattern> patterns = {
        {QStringLiteral("fence"), kFence},          {QStringLiteral("callout"), kCallout, true},
        {QStringLiteral("codeComment"), kCodeComment}, {QStringLiteral("codeDouble"), kCodeDouble},
        {QStringLiteral("codeSingle"), kCodeSingle}, {QStringLiteral("codeKeyword"), kCodeKeyword},
        {QStringLiteral("codeNumber"), kCodeNumber}, {QStringLiteral("inlineCode"), kInlineCode},
        {QStringLiteral("bold"), kBold},            {QStringLiteral("italic"), kItalic},
        {QStringLiteral("strike"), kStrike},        {QStringLiteral("link"), kLink},
        {QStringLiteral("image"), kImage},          {QStringLiteral("math"), kMath},
    };
    return patterns;
}

}  // namespace mdsource
