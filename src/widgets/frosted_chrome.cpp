#include "widgets/frosted_chrome.h"

#include "utils/color_utils.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <algorithm>
#include <cmath>
#include <vector>

std::array<double, 20> saturationMatrix(double s) {
    const double r = 0.2126 * (1 - s);
    const double g = 0.7152 * (1 - s);
    const double b = 0.0722 * (1 - s);
    return {r + s, g, b, 0, 0,  //
            r, g + s, b, 0, 0,  //
            r, g, b + s, 0, 0,  //
            0, 0, 0, 1, 0};
}

namespace {
QColor sheenOver(const QColor& fill, double highlight) {
    return highlight > 0 ? QValphaBlend(QVwithOpacity(Qt::white, 0.14 * highlight), fill) : fill;
}
QColor shadeOver(const QColor& fill, const QColor& tint, double shade) {
    return shade > 0 ? QValphaBlend(QVwithOpacity(tint, shade * 0.1), fill) : fill;
}
}  // namespace

double frostedReadableFillAlpha(const FrostStyle& style, const QColor& surface, const QColor& onSurface, bool dark) {
    // A panel without a fill shows its backdrop alone; nothing to hold up.
    if (style.fillAlpha <= 0) return style.fillAlpha;
    // The panel may lie over anything: its text must stay readable over the
    // backdrop that fights it most, white behind a dark panel, black behind a
    // light one, on every colour of its graded fill.
    const QColor worst = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor ink = QVwithOpacity(onSurface, 1.0);
    const QColor tint = dark ? QColor(Qt::black) : onSurface;
    const double highlight = style.highlight * (dark ? 0.6 : 1.0);
    auto readable = [&](double a) {
        const QColor fill = QVwithOpacity(surface, a);
        for (const QColor& c : {fill, sheenOver(fill, highlight), shadeOver(fill, tint, style.shade)}) {
            if (QVcontrastRatio(ink, QValphaBlend(c, worst)) < kFrostedTextContrast) return false;
        }
        return true;
    };
    if (style.fillAlpha >= 1.0 || readable(style.fillAlpha)) return std::min(style.fillAlpha, 1.0);
    // Ink that is unreadable even on the opaque surface gets the opaque surface.
    if (!readable(1.0)) return 1.0;
    double lo = style.fillAlpha, hi = 1.0;
    for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        (readable(mid) ? hi : lo) = mid;
    }
    // Rounded up to the 8-bit alpha the fill is painted with.
    return std::min(1.0, std::ceil(hi * 255.0) / 255.0);
}

FrostedLook resolveFrostedPanel(const FrostStyle& style, const QColor& surface, const QColor& onSurface,
                                double shadowAlpha, bool blurred) {
    FrostedLook look;
    const double luminance = QVrelativeLuminance(surface);
    // A luminance that is not a number renders light.
    look.dark = !std::isnan(luminance) && luminance < 0.5;
    look.tint = look.dark ? QColor(Qt::black) : onSurface;
    look.fill = QVwithOpacity(surface, blurred ? frostedReadableFillAlpha(style, surface, onSurface, look.dark) : 1.0);
    look.effectiveHighlight = style.highlight * (look.dark ? 0.6 : 1.0);
    look.top = sheenOver(look.fill, look.effectiveHighlight);
    look.bottom = shadeOver(look.fill, look.tint, style.shade);
    look.shadow = QVwithOpacity(look.tint, shadowAlpha);
    look.saturation = look.dark ? 1.25 : 1.4;
    return look;
}

QColor frostedChromeFill(const QColor& color, double opacity, bool blurred) {
    return QVwithOpacity(color, blurred ? opacity : 1.0);
}

// --- FrostStyles

namespace {
// Every engine has its own singleton; all of them hear about new backdrops.
QList<FrostStyles*> g_styles;
int g_backdropRevision = 0;
}  // namespace

FrostStyles::FrostStyles(QObject* parent) : QObject(parent) { g_styles.append(this); }

FrostStyles::~FrostStyles() { g_styles.removeAll(this); }

int FrostStyles::backdropRevision() const { return g_backdropRevision; }

void FrostStyles::backdropsChanged() {
    ++g_backdropRevision;
    for (FrostStyles* s : std::as_const(g_styles)) Q_EMIT s->backdropRevisionChanged();
}

FrostStyle FrostStyles::copyWith(const FrostStyle& style, double blur, double fillAlpha) const {
    return style.copyWith(blur, fillAlpha < 0 ? std::nullopt : std::optional<double>(fillAlpha));
}

bool FrostStyles::effectsSupported(QQuickItem* item) const {
    // An item outside any window gets the answer of the process's windows,
    // which all share one scene graph backend.
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow* w : windows) {
            if ((window = qobject_cast<QQuickWindow*>(w))) break;
        }
    }
    if (!window) return false;
    QSGRendererInterface* ri = window->rendererInterface();
    return ri && ri->graphicsApi() != QSGRendererInterface::Software;
}

QQuickItem* FrostStyles::backdropFor(QQuickItem* panel) const {
    if (!panel || !panel->window()) return nullptr;
    auto* attached = qobject_cast<FrostBackdrop*>(qmlAttachedPropertiesObject<FrostBackdrop>(panel->window(), false));
    if (!attached || !attached->source()) return nullptr;
    for (QQuickItem* p = panel; p; p = p->parentItem()) {
        if (p == attached->source()) return nullptr;
    }
    return attached->source();
}

void FrostBackdrop::setSource(QQuickItem* item) {
    if (source_ == item) return;
    source_ = item;
    Q_EMIT sourceChanged();
    FrostStyles::backdropsChanged();
}

// --- FrostedPanelStyle

void FrostedPanelStyle::resolve() {
    look_ = resolveFrostedPanel(style_, surface_, onSurface_, shadowAlpha_, blurred_);
    Q_EMIT changed();
}

void FrostedPanelStyle::setStyle(const FrostStyle& s) {
    if (style_ == s) return;
    style_ = s;
    resolve();
}

void FrostedPanelStyle::setSurface(const QColor& c) {
    if (surface_ == c) return;
    surface_ = c;
    resolve();
}

void FrostedPanelStyle::setOnSurface(const QColor& c) {
    if (onSurface_ == c) return;
    onSurface_ = c;
    resolve();
}

void FrostedPanelStyle::setShadowAlpha(double a) {
    if (shadowAlpha_ == a) return;
    shadowAlpha_ = a;
    resolve();
}

void FrostedPanelStyle::setBlurred(bool b) {
    if (blurred_ == b) return;
    blurred_ = b;
    resolve();
}

QMatrix4x4 FrostedPanelStyle::colorMatrix() const {
    const auto m = saturationMatrix(look_.saturation);
    QMatrix4x4 out;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) out(row, col) = static_cast<float>(m[row * 5 + col]);
    }
    return out;
}

QVector4D FrostedPanelStyle::colorOffset() const {
    const auto m = saturationMatrix(look_.saturation);
    return QVector4D(m[4], m[9], m[14], m[19]);
}

// --- shapes

QPainterPath roundedPath(const QRectF& rect, qreal tl, qreal tr, qreal br, qreal bl) {
    const qreal limit = std::min(rect.width(), rect.height()) / 2.0;
    tl = std::clamp(tl, 0.0, limit);
    tr = std::clamp(tr, 0.0, limit);
    br = std::clamp(br, 0.0, limit);
    bl = std::clamp(bl, 0.0, limit);
    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0) path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0) path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0) path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0) path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QSGNode* ShownPaintedItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    // Qt Quick updates the nodes of hidden items too; the painting waits.
    if (!isVisible()) {
        paintWhenShown_ = true;
        return old;
    }
    return QQuickPaintedItem::updatePaintNode(old, data);
}

void ShownPaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue && paintWhenShown_) {
        paintWhenShown_ = false;
        update();
    }
}

RoundedBox::RoundedBox(QQuickItem* parent) : ShownPaintedItem(parent) { setAntialiasing(true); }

void RoundedBox::changedShape() {
    update();
    Q_EMIT shapeChanged();
}

void RoundedBox::setTopLeftRadius(qreal r) { topLeft_ = r, changedShape(); }
void RoundedBox::setTopRightRadius(qreal r) { topRight_ = r, changedShape(); }
void RoundedBox::setBottomRightRadius(qreal r) { bottomRight_ = r, changedShape(); }
void RoundedBox::setBottomLeftRadius(qreal r) { bottomLeft_ = r, changedShape(); }
void RoundedBox::setColor(const QColor& c) { color_ = c, changedShape(); }
void RoundedBox::setTopColor(const QColor& c) { top_ = c, changedShape(); }
void RoundedBox::setBottomColor(const QColor& c) { bottom_ = c, changedShape(); }
void RoundedBox::setBorderColor(const QColor& c) { borderColor_ = c, changedShape(); }
void RoundedBox::setBorderWidth(qreal w) { borderWidth_ = w, changedShape(); }

void RoundedBox::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width(), height());
    const QPainterPath path = roundedPath(r, topLeft_, topRight_, bottomRight_, bottomLeft_);
    if (top_.isValid() && bottom_.isValid()) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, top_);
        g.setColorAt(middleStop_, color_);
        g.setColorAt(1, bottom_);
        painter->fillPath(path, g);
    } else if (color_.alpha() > 0) {
        painter->fillPath(path, color_);
    }
    if (borderWidth_ > 0 && borderColor_.isValid() && borderColor_.alpha() > 0) {
        // Stroke inside the edge so the border keeps the outer shape.
        const qreal h = borderWidth_ / 2;
        const QPainterPath inner = roundedPath(r.adjusted(h, h, -h, -h), std::max(0.0, topLeft_ - h),
                                               std::max(0.0, topRight_ - h), std::max(0.0, bottomRight_ - h),
                                               std::max(0.0, bottomLeft_ - h));
        painter->strokePath(inner, QPen(borderColor_, borderWidth_));
    }
}

GlassEdge::GlassEdge(QQuickItem* parent) : ShownPaintedItem(parent) { setAntialiasing(true); }

void GlassEdge::setStrength(qreal s) {
    // Repaint only when what is drawn changes.
    if (strength_ == s) return;
    strength_ = s;
    update();
    Q_EMIT changed();
}

void GlassEdge::setRadius(int corner, qreal r) {
    if (radii_[corner] == r) return;
    radii_[corner] = r;
    update();
    Q_EMIT changed();
}

void GlassEdge::paint(QPainter* painter) {
    ++paintCount_;
    Q_EMIT painted();
    if (strength_ <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width(), height());
    const qreal inset = 0.6;
    const QPainterPath path =
        roundedPath(area.adjusted(inset, inset, -inset, -inset), std::max(0.0, radii_[0] - inset),
                    std::max(0.0, radii_[1] - inset), std::max(0.0, radii_[2] - inset), std::max(0.0, radii_[3] - inset));
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, QVwithOpacity(Qt::white, 0.55 * strength_));
    g.setColorAt(0.4, QVwithOpacity(Qt::white, 0.14 * strength_));
    g.setColorAt(1, QVwithOpacity(Qt::white, 0.02 * strength_));
    painter->strokePath(path, QPen(QBrush(g), 1.2));
}

BoxShadow::BoxShadow(QQuickItem* parent) : ShownPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &BoxShadow::changed, this, [this] { update(); });
}

QSGNode* BoxShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    // A shadow of no alpha paints nothing: until it has some it gets no
    // texture, which the window would fill and draw all the same.
    if (!old && color_.alpha() == 0) return nullptr;
    return ShownPaintedItem::updatePaintNode(old, data);
}

qreal BoxShadow::boxMargin() const { return std::ceil(blurRadius_ * 1.5 + spread_ + std::max(std::abs(offsetX_), std::abs(offsetY_))); }

namespace {

// Three box blurs approximate a Gaussian; enough for a shadow's soft edge.
// The passes run on a plain alpha buffer, row by row (the vertical pass keeps
// one running sum per column), so a window-sized shadow blurs in a few
// milliseconds on the first frame.
void boxBlurAlpha(QImage& img, int radius) {
    if (radius <= 0) return;
    const int w = img.width();
    const int h = img.height();
    const int d = 2 * radius + 1;
    // sum / d for every sum a window of alphas can reach, looked up.
    std::vector<uchar> divided(size_t(255) * d + 1);
    for (size_t i = 0; i < divided.size(); ++i) divided[i] = uchar(int(i) / d);
    std::vector<uchar> a(size_t(w) * size_t(h));
    std::vector<uchar> b(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uchar* out = a.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) out[x] = uchar(qAlpha(row[x]));
    }
    std::vector<int> sums(w);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            const uchar* line = a.data() + size_t(y) * w;
            uchar* out = b.data() + size_t(y) * w;
            int sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += line[std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                out[x] = divided[size_t(sum)];
                sum += line[std::min(x + radius + 1, w - 1)] - line[std::max(x - radius, 0)];
            }
        }
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = -radius; y <= radius; ++y) {
            const uchar* line = b.data() + size_t(std::clamp(y, 0, h - 1)) * w;
            for (int x = 0; x < w; ++x) sums[x] += line[x];
        }
        for (int y = 0; y < h; ++y) {
            uchar* out = a.data() + size_t(y) * w;
            const uchar* add = b.data() + size_t(std::min(y + radius + 1, h - 1)) * w;
            const uchar* drop = b.data() + size_t(std::max(y - radius, 0)) * w;
            for (int x = 0; x < w; ++x) {
                out[x] = divided[size_t(sums[x])];
                sums[x] += add[x] - drop[x];
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        const uchar* in = a.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) row[x] = qRgba(0, 0, 0, in[x]);
    }
}

}  // namespace

namespace detail_box_shadow {

// The passes of boxBlurAlpha a blur radius takes: a blur radius r is drawn as
// a Gaussian of sigma about r / 2.
int passRadius(qreal blurRadius) { return static_cast<int>(std::round((blurRadius * 0.57735 + 0.5) * 0.9)); }

// One axis of a shadow made from a smaller image: the image is `cut` pixels
// shorter than the item, and its pixels from `from - 1` to `from + 2` are
// alike along the axis.
struct Slices {
    int cut = 0;
    int from = 0;
};

Slices slicesAlong(qreal boxStart, qreal boxEnd, qreal radius, int passRadius) {
    // Between the rounded corners the box's edge is straight, so the mask's
    // pixels there are alike along it, and so are those whose three blur
    // windows reach no further.
    const int first = int(std::ceil(boxStart + radius)) + 1 + 3 * passRadius;
    const int last = int(std::floor(boxEnd - radius)) - 2 - 3 * passRadius;
    constexpr int kKept = 4;
    if (last - first + 1 <= kKept) return {};
    return {last - first + 1 - kKept, first + 1};
}

// The image `cut` pixels longer along each axis, its pixel `from` repeated
// over the cut: copied, not scaled, so every pixel is as the whole image has it.
QImage stretched(const QImage& image, Slices across, Slices down) {
    QImage out(image.width() + across.cut, image.height() + down.cut, image.format());
    const int tail = image.width() - across.from;
    for (int y = 0; y < out.height(); ++y) {
        const int from = y < down.from ? y : (y < down.from + down.cut ? down.from : y - down.cut);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (y > down.from && y < down.from + down.cut) {
            std::copy_n(reinterpret_cast<const QRgb*>(out.constScanLine(y - 1)), out.width(), row);
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(from));
        std::copy_n(in, across.from, row);
        std::fill_n(row + across.from, across.cut, in[across.from]);
        std::copy_n(in + across.from, tail, row + across.from + across.cut);
    }
    return out;
}

}  // namespace detail_box_shadow

QImage BoxShadow::image(const QSizeF& size) const {
    const qreal m = boxMargin();
    const QRectF box = QRectF(m, m, size.width() - 2 * m, size.height() - 2 * m)
                           .translated(offsetX_, offsetY_)
                           .adjusted(-spread_, -spread_, spread_, spread_);
    QImage mask(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))),
                QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(box, tl_, tr_, br_, bl_), Qt::black);
    }
    boxBlurAlpha(mask, detail_box_shadow::passRadius(blurRadius_));
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color_);
    }
    return tinted;
}

void BoxShadow::paint(QPainter* painter) {
    namespace d = detail_box_shadow;
    if (color_.alpha() == 0 || width() <= 0 || height() <= 0) return;
    // A panel's shadow is as large as the panel and is drawn again at every
    // step of its size: it is blurred no larger than its corners need, and its
    // straight middle repeated (the pixels come out the same).
    const qreal m = boxMargin();
    const QRectF box = QRectF(m, m, width() - 2 * m, height() - 2 * m)
                           .translated(offsetX_, offsetY_)
                           .adjusted(-spread_, -spread_, spread_, spread_);
    // The largest corner as the path draws it: the smaller image keeps both
    // sides at least twice that long, so no corner is cut down there.
    const qreal radius =
        std::clamp(std::max({tl_, tr_, br_, bl_}), 0.0, std::max(0.0, std::min(box.width(), box.height()) / 2.0));
    const int blur = d::passRadius(blurRadius_);
    const d::Slices across = d::slicesAlong(box.left(), box.right(), radius, blur);
    const d::Slices down = d::slicesAlong(box.top(), box.bottom(), radius, blur);
    const QImage shadow = image(QSizeF(width() - across.cut, height() - down.cut));
    painter->drawImage(0, 0, across.cut == 0 && down.cut == 0 ? shadow : d::stretched(shadow, across, down));
}
