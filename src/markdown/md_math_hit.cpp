#include "markdown/md_math_hit.h"

#include "core/doc_codec/ecma_regex.h"

#include <algorithm>

namespace mdsource {

namespace detail_md_math {

// The last start of `d` at or before p, or -1.
int lastAtOrBefore(const QString& text, const QString& d, int p) {
    if (p < 0) return -1;
    return int(text.lastIndexOf(d, p));
}

std::optional<std::pair<int, int>> rangeAround(const QString& text, int p, const QString& open, const QString& close) {
    int i = lastAtOrBefore(text, open, p);
    if (i < 0) return std::nullopt;
    if (i > 0 && text.at(i - 1) == u'\\') {
        i = lastAtOrBefore(text, open, i - 1);
        if (i < 0) return std::nullopt;
    }
    const int s = i + int(open.size());
    const int j = int(text.indexOf(close, s));
    if (j < 0) return std::nullopt;
    if (p >= i && j + int(close.size()) >= p) return std::pair{s, j};
    return std::nullopt;
}

}  // namespace detail_md_math

using namespace detail_md_math;

std::optional<std::pair<int, int>> findDelimitedRange(const QString& text, int offset, const QString& delim) {
    return rangeAround(text, offset, delim, delim);
}

std::optional<std::pair<int, int>> findPairedRange(const QString& text, int offset, const QString& open,
                                                   const QString& close) {
    return rangeAround(text, offset, open, close);
}

std::optional<MathHit> hitMathAt(const QString& text, int offset) {
    if (text.isEmpty()) return std::nullopt;
    const int p = std::clamp(offset, 0, int(text.size()));
    struct Kind {
        QString open;
        QString close;
        bool display;
    };
    static const Kind kinds[] = {{QStringLiteral("$$"), QStringLiteral("$$"), true},
                                 {QStringLiteral("\\["), QStringLiteral("\\]"), true},
                                 {QStringLiteral("$"), QStringLiteral("$"), false},
                                 {QStringLiteral("\\("), QStringLiteral("\\)"), false}};
    for (const Kind& k : kinds) {
        const auto r = rangeAround(text, p, k.open, k.close);
        if (!r) continue;
        const QString tex = doc_codec::codecTrimmed(text.mid(r->first, r->second - r->first));
        if (tex.isEmpty()) return std::nullopt;
        return MathHit{r->first, r->second, tex, k.display};
    }
    return std::nullopt;
}

QPointF placeLatexCard(double W, double H, QPointF top, QPointF bottom) {
    const double w = 0.5 * W;
    const bool above = top.y() - 200 - 48 >= 8;
    const QPointF anchor = (above ? top : bottom) + QPointF(4, 0);
    const double x = std::clamp(anchor.x() - w / 2, 8.0, std::max(8.0, W - w - 8));
    const double y = std::clamp(above ? anchor.y() - 120 - 48 : anchor.y() + 48, 8.0, std::max(8.0, H - 100 - 8));
    return {x, y};
}

QPointF clampPinnedLatexCard(double W, double H, QPointF pinned) {
    const double w = 0.5 * W;
    return {std::clamp(pinned.x(), 8.0, std::max(8.0, W - w - 8)),
            std::clamp(pinned.y(), 8.0, std::max(8.0, H - 300 - 8))};
}

double latexZoomStep(double zoom, double dy) { return std::clamp(zoom + (dy > 0 ? 0.12 : -0.12), 0.6, 3.0); }

QPointF placeContextMenu(double W, double H, QPointF at) {
    double x = at.x();
    double y = at.y();
    if (x + 260 + 8 > W) x = W - 260 - 8;
    if (x < 8) x = 8;
    if (y + 380 + 8 > H) y = H - 380 - 8;
    if (y < 8) y = 8;
    return {x, y};
}

ToolbarPlacement placeSelectionToolbar(double Sw, double Sh, double l, double t, double r, double b) {
    ToolbarPlacement out;
    out.width = std::min(Sw - 20, 560.0);
    out.left = std::clamp((l + r) / 2 - out.width / 2, 10.0, std::max(10.0, Sw - out.width - 10));
    double top = t - 44 - 50;
    if (top < 10) top = b + 50;
    out.top = std::clamp(top, 10.0, std::max(10.0, Sh - 44 - 10));
    return out;
}

}  // namespace mdsource
