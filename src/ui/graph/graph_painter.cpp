#include "ui/graph/graph_painter.h"

#include <QtCore/QCache>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace graph_painter {

QString pillDisplayTitle(const QString& title) {
    return title.size() <= 22 ? title : title.left(21) + QChar(0x2026);
}

namespace {
QFont pillFont(int weight) {
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::Weight(weight));
    return f;
}
}  // namespace

double measurePillWidth(const QString& title, double scale) {
    // Measured on screen at 11 px, then taken back into world units: the pill
    // keeps its screen size at every zoom.
    const QFontMetricsF fm(pillFont(600));
    const QString shown = fm.elidedText(pillDisplayTitle(title), Qt::ElideRight, 130);
    const double text = std::min(130.0, fm.horizontalAdvance(shown));
    return std::clamp(text + 2 * 10 + 3, 24.0, 150.0) / scale;
}

}  // namespace graph_painter

namespace tessik::detail_graph_painter {

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return c;
}

QColor lightnessShift(const QColor& c, double delta, double lo, double hi) {
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(std::max(0.0f, h), s, float(std::clamp(double(l) + delta, lo, hi)), a);
}

QColor adjustBrightness(const QColor& c, double delta) { return lightnessShift(c, delta, 0, 1); }

double luminance(const QColor& c) {
    const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
}

QPointF cubicAt(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double t) {
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// The cubic segments of the smoothed polyline below, as control points
// p0 c1 c2 p1 c1 c2 p2 …: a straight segment for two points.
QList<QPointF> smoothPolylineControls(const QList<QPointF>& p) {
    QList<QPointF> out{p.first()};
    const int n = int(p.size());
    if (n == 2) {
        out << p[0] + (p[1] - p[0]) / 3 << p[0] + 2 * (p[1] - p[0]) / 3 << p[1];
        return out;
    }
    const auto at = [&](int i) { return p[std::clamp(i, 0, n - 1)]; };
    for (int i = 0; i + 1 < n; ++i) {
        out << at(i) + (at(i + 1) - at(i - 1)) / 6 << at(i + 1) - (at(i + 2) - at(i)) / 6 << at(i + 1);
    }
    return out;
}

// Text with its halo, set once per text, font and colours and kept between
// frames: outlining and stroking the glyphs is most of a large graph's frame,
// and the same titles are drawn frame after frame. Set with the ink opaque
// and the halo at its share of the ink's alpha, so one picture serves every
// fade step through the painter's opacity.
struct HaloSprite {
    QImage image;
    QPointF origin;  // the baseline's start within the picture
};

const QString& fontKey(const QFont& font) {
    // The few fonts of a frame, without building their keys per text.
    thread_local QList<std::pair<QFont, QString>> known;
    for (const auto& [f, key] : known) {
        if (f == font) return key;
    }
    if (known.size() >= 8) known.removeFirst();
    known.append({font, font.key()});
    return known.last().second;
}

struct HaloSpriteKey {
    QString shown;
    QString font;
    QRgb ink, halo;
    int share;
    double haloWidth;
    qreal dpr;
    bool operator==(const HaloSpriteKey&) const = default;
};

size_t qHash(const HaloSpriteKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.shown, k.font, k.ink, k.halo, k.share, k.haloWidth, k.dpr);
}

// The place of the baseline's start within a halo picture.
QPointF haloOrigin(double ascent, double haloWidth) {
    const double pad = std::ceil(haloWidth) + 1;
    return QPointF(pad, pad + ascent);
}

HaloSprite renderHalo(const QString& shown, const QFont& font, QRgb ink, QRgb halo, double haloShare, double haloWidth,
                      qreal dpr) {
    const QFontMetricsF fm(font);
    const double pad = std::ceil(haloWidth) + 1;
    const QSizeF size(fm.horizontalAdvance(shown) + 2 * pad, fm.height() + 2 * pad);
    HaloSprite sprite;
    sprite.origin = haloOrigin(fm.ascent(), haloWidth);
    sprite.image = QImage(std::max(1, int(std::ceil(size.width() * dpr))), std::max(1, int(std::ceil(size.height() * dpr))),
                          QImage::Format_ARGB32_Premultiplied);
    sprite.image.setDevicePixelRatio(dpr);
    sprite.image.fill(Qt::transparent);
    {
        QPainter sp(&sprite.image);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setRenderHint(QPainter::TextAntialiasing);
        if (haloShare > 0 && haloWidth > 0) {
            QPainterPath path;
            path.addText(sprite.origin, font, shown);
            sp.strokePath(path, QPen(withAlpha(QColor::fromRgb(halo), haloShare), haloWidth, Qt::SolidLine, Qt::RoundCap,
                                     Qt::RoundJoin));
        }
        sp.setFont(font);
        sp.setPen(QColor::fromRgb(ink));
        sp.drawText(sprite.origin, shown);
    }
    return sprite;
}

const HaloSprite& haloSprite(const QString& shown, const QFont& font, QRgb ink, QRgb halo, double haloShare,
                             double haloWidth, qreal dpr) {
    // Per thread: views may paint on their windows' render threads.
    thread_local QCache<HaloSpriteKey, HaloSprite> cache(16 * 1024);  // in KiB
    const HaloSpriteKey key{shown, fontKey(font), ink, halo, qRound(haloShare * 255), haloWidth, dpr};
    if (const HaloSprite* hit = cache.object(key)) return *hit;
    auto sprite = std::make_unique<HaloSprite>(renderHalo(shown, font, ink, halo, haloShare, haloWidth, dpr));
    const qsizetype kib = sprite->image.sizeInBytes() / 1024 + 1;
    if (kib > cache.maxCost()) {
        // Larger than the whole cache: kept alone until the next one.
        thread_local HaloSprite lone;
        lone = std::move(*sprite);
        return lone;
    }
    const HaloSprite* kept = sprite.get();
    cache.insert(key, sprite.release(), kib);
    return *kept;
}

// A dot and its ring in device pixels, at full emphasis.
struct DotKey {
    QRgb fill;
    QRgb ring;
    double ringShare;  // the ring's alpha at full emphasis
    double radius;
    double ringWidth;
    QPointF centre;
    qreal dpr;
};

struct DotSprite {
    QImage image;
    QPointF topLeft;  // in device pixels
};

QRadialGradient dotGradient(const QPointF& c, double r, const QColor& fill, double e) {
    QRadialGradient g(c - QPointF(0.2 * r, 0.2 * r), r);
    g.setColorAt(0, withAlpha(lightnessShift(fill, 0.12, 0, 0.92), e));
    g.setColorAt(0.5, withAlpha(fill, e));
    g.setColorAt(1, withAlpha(lightnessShift(fill, -0.1, 0.05, 1), e));
    return g;
}

namespace {
// Sizes and the centre's place within its pixel, in quarters of a device pixel.
int quarters(double v) { return int(std::lround(v * 4)); }
}  // namespace

struct DotCacheKey {
    QRgb fill, ring;
    int ringShare, radius, ringWidth, qx, qy;
    qreal dpr;
    bool operator==(const DotCacheKey&) const = default;
};

size_t qHash(const DotCacheKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.fill, k.ring, k.ringShare, k.radius, k.ringWidth, k.qx, k.qy, k.dpr);
}

// Half the side of a dot's picture, less its centre pixel, in device pixels.
int dotHalf(const DotCacheKey& key) { return int(std::ceil(key.radius / 4.0 + key.ringWidth / 8.0)) + 2; }

QImage renderDot(const DotCacheKey& key, double ringShare) {
    const double R = key.radius / 4.0, RW = key.ringWidth / 4.0;
    const int half = dotHalf(key);
    QImage image(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter sp(&image);
        sp.setRenderHint(QPainter::Antialiasing);
        const QPointF c(half + key.qx / 4.0, half + key.qy / 4.0);
        const QColor fill = QColor::fromRgba(key.fill);
        sp.setPen(Qt::NoPen);
        sp.setBrush(dotGradient(c, R, fill, 1));
        sp.drawEllipse(c, R, R);
        QPainterPath band;
        band.setFillRule(Qt::OddEvenFill);
        band.addEllipse(c, R + RW / 2, R + RW / 2);
        if (R > RW / 2) band.addEllipse(c, R - RW / 2, R - RW / 2);
        sp.fillPath(band, withAlpha(QColor::fromRgb(key.ring), ringShare));
    }
    return image;
}

const DotSprite& dotSprite(const DotKey& k) {
    thread_local QCache<DotCacheKey, DotSprite> cache(8 * 1024);  // in KiB
    const double fx = k.centre.x() - std::floor(k.centre.x()), fy = k.centre.y() - std::floor(k.centre.y());
    const int qx = quarters(fx) % 4, qy = quarters(fy) % 4;
    const DotCacheKey key{k.fill, k.ring, qRound(k.ringShare * 255), quarters(k.radius), quarters(k.ringWidth), qx, qy, k.dpr};
    // Where the sprite goes: the pixel holding the centre, less the margin.
    const double R = quarters(k.radius) / 4.0, RW = quarters(k.ringWidth) / 4.0;
    const int half = int(std::ceil(R + RW / 2)) + 2;
    const QPointF cell(std::floor(k.centre.x() + 0.125) - half, std::floor(k.centre.y() + 0.125) - half);
    thread_local DotSprite placed;
    if (const DotSprite* hit = cache.object(key)) {
        placed.image = hit->image;
        placed.topLeft = cell;
        return placed;
    }
    auto sprite = std::make_unique<DotSprite>();
    sprite->image = renderDot(key, k.ringShare);
    sprite->image.setDevicePixelRatio(k.dpr);
    placed.image = sprite->image;
    placed.topLeft = cell;
    const qsizetype kib = sprite->image.sizeInBytes() / 1024 + 1;
    if (kib <= cache.maxCost()) cache.insert(key, sprite.release(), kib);
    return placed;
}

// What setting a text in a box gives: the elided text, its advance and the
// font's ascent. Kept between frames with the sprite: shaping every title
// of a large graph again each frame took longer than drawing them.
struct SetTextKey {
    QString text;
    QString font;
    double boxWidth;
    bool operator==(const SetTextKey&) const = default;
};

size_t qHash(const SetTextKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.boxWidth); }

struct SetText {
    QString shown;
    double advance = 0;
    double ascent = 0;
};

const SetText& setText(const QString& text, const QFont& font, double boxWidth) {
    thread_local QCache<SetTextKey, SetText> cache(20000);
    SetTextKey key{text, fontKey(font), boxWidth};
    if (const SetText* hit = cache.object(key)) return *hit;
    const QFontMetricsF fm(font);
    auto set = std::make_unique<SetText>();
    set->shown = fm.elidedText(text, Qt::ElideRight, boxWidth);
    set->advance = fm.horizontalAdvance(set->shown);
    set->ascent = fm.ascent();
    const SetText* kept = set.get();
    cache.insert(std::move(key), set.release());
    return *kept;
}

void drawHaloText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& ink,
                  const QColor& halo, double haloWidth) {
    if (ink.alpha() == 0) return;
    const SetText& set = setText(text, font, box.width());
    const double x = box.center().x() - set.advance / 2;
    const double y = box.top() + set.ascent;
    const double share = halo.alpha() > 0 && haloWidth > 0 ? std::min(1.0, double(halo.alphaF()) / ink.alphaF()) : 0;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const HaloSprite& sprite = haloSprite(set.shown, font, ink.rgb(), halo.rgb(), share, haloWidth, dpr);
    const qreal opacity = p.opacity();
    p.setOpacity(opacity * ink.alphaF());
    p.drawImage(QPointF(x, y) - sprite.origin, sprite.image);
    p.setOpacity(opacity);
}

}  // namespace tessik::detail_graph_painter

GraphPainter::GraphPainter(GraphPaintInput input) : in_(std::move(input)) {
    colors_ = in_.dark ? Colors{QColor(0x78909C), QColor(0x4FC3F7), QColor(0xFB923C), QColor(0x475569), QColor(0x64748B)}
                       : Colors{QColor(0x3D4B5C), QColor(0x3949AB), QColor(0xF59E0B), QColor(0x94A3B8), QColor(0x64748B)};
}

bool GraphPainter::shouldRepaint(const GraphPainter& old) const {
    const GraphPaintInput& o = old.in_;
    if (in_.data != o.data || in_.scale != o.scale || in_.offset != o.offset || in_.hoveredNodeId != o.hoveredNodeId ||
        in_.labelMode != o.labelMode || in_.labelMinLinks != o.labelMinLinks || in_.nodeColorMode != o.nodeColorMode ||
        in_.nodeShape != o.nodeShape || in_.edgeStyle != o.edgeStyle || in_.bundleRoutes != o.bundleRoutes ||
        in_.hoverNeighborIds != o.hoverNeighborIds || in_.hoverProgress != o.hoverProgress ||
        in_.searchQuery != o.searchQuery || in_.searchMatchIds != o.searchMatchIds ||
        in_.activeMatchId != o.activeMatchId || in_.dimmedNodeIds != o.dimmedNodeIds) {
        return true;
    }
    return in_.pinnedNodeIds != o.pinnedNodeIds;
}

double GraphPainter::emphasis(const GraphNode& n) const {
    const double t = in_.hoverProgress;
    if (t <= 0 || !in_.hoveredNodeId) return 1;
    if (n.id == *in_.hoveredNodeId || in_.hoverNeighborIds.contains(n.id)) return 1;
    if (n.isCurrent || in_.searchMatchIds.contains(n.id)) return 1 - 0.6 * t;
    return 1 - 0.85 * t;
}

double GraphPainter::boundaryDist(const GraphNode& n, double dx, double dy) const {
    const auto it = pillRects_.constFind(n.id);
    if (in_.nodeShape != GraphNodeShape::pill || it == pillRects_.constEnd()) return n.radius;
    const double inf = std::numeric_limits<double>::infinity();
    const double ax = std::abs(dx) < 1e-6 ? inf : it->width() / 2 / std::abs(dx);
    const double ay = std::abs(dy) < 1e-6 ? inf : it->height() / 2 / std::abs(dy);
    const double d = std::min(ax, ay);
    return std::isfinite(d) ? d : n.radius;
}

void GraphPainter::preparePills() const {
    pillRects_.clear();
    if (in_.nodeShape != GraphNodeShape::pill || !in_.data) return;
    const double h = 24 / in_.scale;
    for (const GraphNode& n : in_.data->nodes()) {
        const double w = graph_painter::measurePillWidth(n.title, in_.scale);
        pillRects_.insert(n.id, QRectF(n.x - w / 2, n.y - h / 2, w, h));
    }
}

void GraphPainter::paint(QPainter& p) const {
    if (!in_.data || in_.data->isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(in_.offset);
    p.scale(in_.scale, in_.scale);
    preparePills();
    if (in_.withEdges) drawEdges(p);
    drawNodes(p);
    p.restore();
    if (in_.withSprites && in_.nodeShape == GraphNodeShape::dot && in_.scale > 0.5) drawLabels(p);
}

namespace tessik::detail_graph_painter {

// The edges of a frame as straight antialiased chords, set straight into a
// layer the size of the picture, in bands on the global pool's threads, and
// laid over the picture at once. Through QPainter every edge took a gradient
// pen and a stroke of its own, and the raster engine handed each batch of a
// thin line's one-pixel spans to the pool and waited for it: a large graph's
// edges took most of its frame, more than their pixels.
class EdgeRaster {
public:
    explicit EdgeRaster(const QTransform& toDevice) : toDevice_(toDevice), scale_(std::sqrt(std::abs(toDevice.determinant()))) {}

    void add(const GraphEdgeLine& line) {
        const QPointF* pts = line.points;
        const int count = line.count;
        const double deviceWidth = line.width * scale_;
        const auto alphaAt = [&](const QPointF& pt) { return line.alphaAt(pt) / 255; };
        const QRgb opaque = line.color | 0xff000000u;
        QPointF prev = toDevice_.map(pts[0]);
        double prevAlpha = alphaAt(pts[0]);
        for (int i = 0; i + 1 < count; ++i) {
            const QPointF next = toDevice_.map(pts[i + 1]);
            const double nextAlpha = alphaAt(pts[i + 1]);
            const bool finite = std::isfinite(next.x()) && std::isfinite(next.y()) && std::isfinite(prev.x()) && std::isfinite(prev.y());
            if (finite && (prevAlpha > 0 || nextAlpha > 0)) chords_.push_back(Chord{prev, next, deviceWidth, opaque, prevAlpha, nextAlpha});
            prev = next;
            prevAlpha = nextAlpha;
        }
    }

    // Another raster's chords after this one's, in their order.
    void append(EdgeRaster&& other) {
        if (chords_.empty()) {
            chords_ = std::move(other.chords_);
            return;
        }
        chords_.insert(chords_.end(), other.chords_.begin(), other.chords_.end());
    }

    void draw(QPainter& p) const {
        if (chords_.empty()) return;
        // The picture in device pixels: the painter's window under its
        // device transform without the world part.
        const QRectF window(p.window());
        const QRectF device = (p.worldTransform().inverted() * p.deviceTransform()).mapRect(window);
        const QSize size(int(std::ceil(device.width())), int(std::ceil(device.height())));
        if (size.isEmpty() || size.width() > 16384 || size.height() > 16384) return;
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        const int bands = std::clamp(QThread::idealThreadCount(), 1, 8);
        const int bandHeight = (size.height() + bands - 1) / bands;
        // Taken once here: the threads write their own rows of it.
        const Pixels pixels{reinterpret_cast<quint32*>(layer.bits()), layer.bytesPerLine() / 4, size.width(), device.topLeft()};
        QSemaphore done;
        int count = 0;
        for (int y0 = 0; y0 < size.height(); y0 += bandHeight, ++count) {
            const int y1 = std::min(size.height(), y0 + bandHeight);
            const auto job = [this, pixels, &done, y0, y1] {
                for (const Chord& c : chords_) stroke(pixels, y0, y1, c);
                done.release();
            };
            // A band the busy pool cannot take now is drawn here.
            if (!QThreadPool::globalInstance()->tryStart(job)) job();
        }
        done.acquire(count);
        p.save();
        p.resetTransform();
        p.drawImage(window, layer);
        p.restore();
    }

private:
    struct Pixels {
        quint32* bits;
        qsizetype stride;  // in pixels
        int width;
        QPointF origin;  // the device point of the first pixel
    };
    struct Chord {
        QPointF a, b;
        double width;  // device pixels
        QRgb color;    // opaque
        // The gradient's alpha (0 … 1) at a and at b; linear between.
        double alphaA, alphaB;
    };

    // x · a / 255 for the four channels at once.
    static quint32 byteMul(quint32 x, quint32 a) {
        quint32 t = (x & 0xff00ff) * a;
        t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        x = ((x >> 8) & 0xff00ff) * a;
        x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        return x | t;
    }

    static void blend(quint32* px, quint32 color, double coverage) {
        const int c = int(coverage * 255 + 0.5);
        if (c >= 255) {
            *px = color;
            return;
        }
        if (c <= 0) return;
        const quint32 s = byteMul(color, quint32(std::min(c, 255)));
        *px = s + byteMul(*px, 255 - qAlpha(s));
    }

    // One chord as a band of its width: along its longer axis, each pixel
    // column (or row) gets the part of the band's cross-section that falls
    // in each of its pixels, and the columns at the ends the part of them
    // the chord spans. Only the rows y0 … y1 − 1 are touched.
    static void stroke(const Pixels& layer, int y0, int y1, const Chord& chord) {
        Chord c = chord;
        c.a -= layer.origin;
        c.b -= layer.origin;
        const double w = std::max(c.width, 0.05);
        const double reach = w / 2 + 1;
        if (std::max(c.a.y(), c.b.y()) + reach < y0 || std::min(c.a.y(), c.b.y()) - reach > y1) return;
        const int width = layer.width;
        const double dx = c.b.x() - c.a.x(), dy = c.b.y() - c.a.y();
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        // Along u (the major axis) the minor coordinate v and the alpha go
        // linearly from the chord's end a.
        const double ua = xMajor ? c.a.x() : c.a.y(), va = xMajor ? c.a.y() : c.a.x();
        const double du = xMajor ? dx : dy, dv = xMajor ? dy : dx;
        const double u0 = std::min(ua, ua + du), u1 = std::max(ua, ua + du);
        const double slope = std::abs(du) > 1e-12 ? dv / du : 0;
        const double alphaSlope = std::abs(du) > 1e-12 ? (c.alphaB - c.alphaA) / du : 0;
        const double half = w / 2 * std::sqrt(1 + slope * slope);
        // Far outside the picture only the part on it counts; kept in int range.
        const auto cell = [](double v) { return int(std::floor(std::clamp(v, -2.0, 20000.0))); };
        int uStart = cell(u0), uEnd = cell(u1);
        int vLow = 0, vHigh = width;
        if (xMajor) {
            uStart = std::max(uStart, 0);
            uEnd = std::min(uEnd, width - 1);
            vLow = y0;
            vHigh = y1;
            // Only the columns whose band reaches these rows.
            if (std::abs(slope) > 1e-12) {
                const double ka = ua + (y0 - half - 1 - va) / slope, kb = ua + (y1 + half + 1 - va) / slope;
                uStart = std::max(uStart, cell(std::min(ka, kb)));
                uEnd = std::min(uEnd, cell(std::max(ka, kb)));
            }
        } else {
            uStart = std::max(uStart, y0);
            uEnd = std::min(uEnd, y1 - 1);
        }
        const bool dot = u1 - u0 < 1e-9;
        for (int u = uStart; u <= uEnd; ++u) {
            const double along = dot ? 1.0 : std::min(double(u + 1), u1) - std::max(double(u), u0);
            if (along <= 0) continue;
            const double uc = std::clamp(u + 0.5, u0, u1);
            const double vc = va + (uc - ua) * slope;
            const double alpha = (c.alphaA + (uc - ua) * alphaSlope) * along;
            if (alpha <= 0) continue;
            const double top = vc - half, bottom = vc + half;
            const int vFirst = std::max(vLow, cell(top));
            const int vLast = std::min(vHigh - 1, cell(bottom));
            for (int v = vFirst; v <= vLast; ++v) {
                const double cover = std::min(double(v + 1), bottom) - std::max(double(v), top);
                if (cover <= 0) continue;
                const int x = xMajor ? u : v, y = xMajor ? v : u;
                blend(layer.bits + qsizetype(y) * layer.stride + x, c.color, std::min(1.0, cover) * alpha);
            }
        }
    }

    QTransform toDevice_;
    double scale_;
    std::vector<Chord> chords_;
};

}  // namespace tessik::detail_graph_painter

namespace tessik::detail_graph_painter {
// Chords for a cubic in world units: enough that they stay within a third
// of a device pixel of the curve.
int cubicPieces(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double deviceScale) {
    const QPointF d1 = a - 2 * b + c, d2 = b - 2 * c + d;
    const double bend = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y())) * deviceScale;
    return int(std::clamp(std::ceil(std::sqrt(0.75 * bend / 0.35)), 1.0, 64.0));
}
}  // namespace tessik::detail_graph_painter

double GraphEdgeLine::alphaAt(const QPointF& pt) const {
    const QPointF axis = end - start;
    const double axisLen2 = QPointF::dotProduct(axis, axis);
    const double t = axisLen2 > 0 ? std::clamp(QPointF::dotProduct(pt - start, axis) / axisLen2, 0.0, 1.0) : 0.0;
    return std::clamp(alphaStart + (alphaEnd - alphaStart) * t, 0.0, 255.0);
}

void GraphPainter::drawEdges(QPainter& p) const {
    namespace d = tessik::detail_graph_painter;
    // Only edges that reach the picture are drawn.
    const QRectF visible = p.worldTransform().inverted().mapRect(QRectF(p.window()));
    const QTransform device = p.deviceTransform();
    const double deviceScale = std::sqrt(std::abs(device.determinant()));
    prepareEdges();
    // The chords of a large graph's edges are worked out in runs on the
    // global pool's threads, then joined in the edges' order: one thread
    // tracing every curve was most of the raster's time.
    const qsizetype edges = qsizetype(in_.data->edges().size());
    const int count = edges < 2000 ? 1 : std::clamp(QThread::idealThreadCount(), 1, 8);
    const d::EdgeRaster none(device);
    std::vector<d::EdgeRaster> parts(size_t(count), none);
    const qsizetype step = (edges + count - 1) / count;
    QSemaphore done;
    for (int k = 0; k < count; ++k) {
        d::EdgeRaster& part = parts[size_t(k)];
        const qsizetype from = k * step, to = std::min(edges, from + step);
        const auto job = [this, &part, &done, visible, deviceScale, from, to] {
            forEachEdge(visible, deviceScale, [&](const GraphEdgeLine& line) { part.add(line); }, from, to);
            done.release();
        };
        // A run the busy pool cannot take now is traced here.
        if (k + 1 == count || !QThreadPool::globalInstance()->tryStart(job)) job();
    }
    done.acquire(count);
    for (int k = 1; k < count; ++k) parts.front().append(std::move(parts[size_t(k)]));
    parts.front().draw(p);
}

void GraphPainter::prepareEdges() const {
    pairs_.clear();
    if (!in_.data) return;
    const GraphData& g = *in_.data;
    const GraphNode* base = g.nodes().data();
    pairs_.reserve(qsizetype(g.edges().size()));
    for (const GraphEdge& e : g.edges()) {
        if (e.source && e.target) pairs_.insert(quint64(quint32(e.source - base)) << 32 | quint64(quint32(e.target - base)));
    }
}

void GraphPainter::forEachEdge(const QRectF& visible, double deviceScale,
                               const std::function<void(const GraphEdgeLine&)>& visit, qsizetype from, qsizetype to) const {
    namespace d = tessik::detail_graph_painter;
    if (!in_.data) return;
    const GraphData& g = *in_.data;
    // Reverse pairs by node, not by key text: the same ids, without building
    // two strings for every edge of every frame.
    const GraphNode* base = g.nodes().data();
    const auto pairKey = [base](const GraphNode* a, const GraphNode* b) {
        return quint64(quint32(a - base)) << 32 | quint64(quint32(b - base));
    };
    const QSet<quint64>& pairs = pairs_;
    const double t = in_.hoverProgress;
    const bool highlight = t > 0 && in_.hoveredNodeId;
    const bool curvedShape = in_.edgeStyle == GraphEdgeStyle::curved ||
                             (in_.edgeStyle == GraphEdgeStyle::followShape && in_.nodeShape == GraphNodeShape::pill);
    // Kept for the frame: one list of points serves every edge.
    thread_local QList<QPointF> pts, control;
    to = to < 0 ? qsizetype(g.edges().size()) : std::min(to, qsizetype(g.edges().size()));
    for (qsizetype index = from; index < to; ++index) {
        const GraphEdge& e = g.edges()[size_t(index)];
        if (!e.source || !e.target) continue;
        const QPointF s(e.source->x, e.source->y), tg(e.target->x, e.target->y);
        const double dist = std::hypot(tg.x() - s.x(), tg.y() - s.y());
        if (dist < 0.001) continue;
        const QPointF u = (tg - s) / dist;
        const QPointF start = s + u * boundaryDist(*e.source, u.x(), u.y());
        const QPointF end = tg - u * boundaryDist(*e.target, u.x(), u.y());
        const bool srcMatch = in_.searchMatchIds.contains(e.sourceId), tgtMatch = in_.searchMatchIds.contains(e.targetId);
        const double L = searching() && !srcMatch && !tgtMatch ? 0.2 : 1;

        QColor color;
        double width, opacity;
        if (e.source->isCurrent || e.target->isCurrent) {
            color = colors_.edgeCurrent, width = 1.2, opacity = L;
        } else if (searching() && (srcMatch || tgtMatch)) {
            color = colors_.match, width = 1.2, opacity = 0.6;
        } else if (in_.nodeColorMode == NodeColorMode::uniform) {
            color = colors_.node, width = 0.7, opacity = 0.5 * L;
        } else if (e.sameGroup) {
            color = e.source->color.value_or(colors_.edgeCurrent), width = 0.8, opacity = 0.5 * L;
        } else {
            color = colors_.edge, width = 0.4, opacity = 0.25 * L;
        }
        if (highlight) {
            const QString& h = *in_.hoveredNodeId;
            const bool touchesHover = e.sourceId == h || e.targetId == h;
            const bool otherEndNeighbour = (e.sourceId == h && in_.hoverNeighborIds.contains(e.targetId)) ||
                                           (e.targetId == h && in_.hoverNeighborIds.contains(e.sourceId));
            if (touchesHover && otherEndNeighbour) {
                color = colors_.current;
                opacity += (0.9 - opacity) * t;
                width += (1.8 - width) * t;
            } else if (!touchesHover && !in_.hoverNeighborIds.contains(e.sourceId) &&
                       !in_.hoverNeighborIds.contains(e.targetId)) {
                opacity += (0.06 - opacity) * t;
            }
        }
        if (!in_.dimmedNodeIds.isEmpty() && in_.dimmedNodeIds.contains(e.sourceId) &&
            in_.dimmedNodeIds.contains(e.targetId)) {
            opacity = 0.03;
        }

        const bool reverse = pairs.contains(pairKey(e.target, e.source));
        const QPointF n(-u.y(), u.x());
        const double w = e.sourceId < e.targetId ? 1.0 : -1.0;
        QPointF c1, c2;
        if (curvedShape) {
            const double k = std::clamp((dist - 80) / 400, 0.0, 1.0);
            const double bow = 0.13 + 0.05 * k + (reverse ? 0.06 : 0);
            const double h = dist * bow / 0.75;
            c1 = start + (end - start) / 3 + n * h * w;
            c2 = start + 2 * (end - start) / 3 + n * h * w;
        } else {
            const double k = std::clamp((dist - 100) / 200, 0.0, 1.0);
            const double bow = 0.03 + 0.05 * k + (reverse ? 0.05 : 0);
            const QPointF q = (start + end) / 2 + n * (dist * bow * w);
            c1 = start + 2.0 / 3 * (q - start);
            c2 = end + 2.0 / 3 * (q - end);
        }
        const QList<QPointF>* route = nullptr;
        if (in_.bundleRoutes) {
            const auto it = in_.bundleRoutes->constFind(e.key());
            if (it != in_.bundleRoutes->constEnd() && it->size() >= 3) route = &*it;
        }
        // The curve's control points: the cubic, or the bundled route smoothed.
        control.clear();
        control << start << c1 << c2 << end;
        if (route) {
            const QList<QPointF>& r = *route;
            const int N = int(r.size());
            QList<QPointF> via{start};
            for (int j = 1; j <= N - 2; ++j) {
                const double sj = double(j) / (N - 1);
                const QPointF dev = r[j] - (r.first() * (1 - sj) + r.last() * sj);
                const double weight = std::min(std::clamp(sj / 0.35, 0.0, 1.0), std::clamp((1 - sj) / 0.35, 0.0, 1.0));
                via << d::cubicAt(start, c1, c2, end, sj) + dev * weight;
            }
            via << end;
            control = d::smoothPolylineControls(via);
        }
        double left = control.first().x(), right = left, top = control.first().y(), bottom = top;
        for (const QPointF& c : control) {
            left = std::min(left, c.x()), right = std::max(right, c.x());
            top = std::min(top, c.y()), bottom = std::max(bottom, c.y());
        }
        if (right + width < visible.left() || left - width > visible.right() || bottom + width < visible.top() ||
            top - width > visible.bottom()) {
            continue;
        }
        // The stroke fades towards the target: from the colour at
        // round(opacity × 255) to round(opacity × 0.35 × 255).
        const double a0 = std::round(std::clamp(opacity, 0.0, 1.0) * 255);
        const double a1 = std::round(std::clamp(opacity, 0.0, 1.0) * 0.35 * 255);
        pts.clear();
        pts << control.first();
        for (qsizetype k = 0; k + 3 < control.size(); k += 3) {
            const int pieces = d::cubicPieces(control[k], control[k + 1], control[k + 2], control[k + 3], deviceScale);
            for (int i = 1; i <= pieces; ++i) {
                pts << d::cubicAt(control[k], control[k + 1], control[k + 2], control[k + 3], double(i) / pieces);
            }
        }
        visit(GraphEdgeLine{pts.constData(), int(pts.size()), start, end, color.rgb(), width, a0, a1});
    }
}

void GraphPainter::forEachNode(const std::function<void(const NodeLook&)>& visit) const {
    std::vector<const GraphNode*> order;
    order.reserve(in_.data->nodes().size());
    for (const GraphNode& n : in_.data->nodes()) order.push_back(&n);
    const auto rank = [&](const GraphNode* n) {
        if (n->isCurrent) return 2;
        return in_.hoveredNodeId && n->id == *in_.hoveredNodeId ? 1 : 0;
    };
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return rank(a) < rank(b); });
    for (const GraphNode* np : order) {
        const GraphNode& n = *np;
        const bool hovered = in_.hoveredNodeId && n.id == *in_.hoveredNodeId;
        const bool active = in_.activeMatchId && n.id == *in_.activeMatchId;
        const bool match = in_.searchMatchIds.contains(n.id);
        const double searchF = searching() && !match ? 0.3 : 1;
        const double dimF = in_.dimmedNodeIds.contains(n.id) ? 0.08 : 1;
        const double em = emphasis(n);
        QColor fill;
        if (n.isCurrent) fill = colors_.current;
        else if (active || match) fill = colors_.match;
        else if (in_.nodeColorMode == NodeColorMode::uniform) fill = colors_.node;
        else fill = n.color.value_or(colors_.node);
        visit(NodeLook{&n, fill, n.isCurrent || match ? em : em * searchF * dimF, hovered || active ? 1.1 : 1, hovered,
                       active, match, in_.pinnedNodeIds.contains(n.id)});
    }
}

std::pair<QColor, double> GraphPainter::dotRing(const NodeLook& look) const {
    namespace d = tessik::detail_graph_painter;
    const double e = look.emphasis;
    if (look.active) return {d::withAlpha(colors_.match, 0.8 * e), 2};
    if (look.node->isCurrent) return {d::withAlpha(colors_.current, 0.8 * e), 2};
    // A frame has few fills: their shades are worked out once each.
    const auto shade = [&](double delta) {
        const quint64 key = quint64(look.fill.rgba()) << 8 | quint64(delta > 0 ? 1 : 2);
        auto it = shades_.constFind(key);
        if (it == shades_.constEnd()) it = shades_.insert(key, d::adjustBrightness(look.fill, delta));
        return *it;
    };
    if (look.hovered) return {d::withAlpha(shade(0.1), 0.7 * e), 2};
    return {d::withAlpha(shade(-0.2), 0.4 * e), 1};
}

void GraphPainter::drawNodes(QPainter& p) const {
    namespace d = tessik::detail_graph_painter;
    // Sprites need the world to map to the device by a uniform scale and a shift.
    const QTransform world = p.worldTransform();
    const QTransform full = p.combinedTransform();
    const bool sprites = full == world && full.type() <= QTransform::TxScale && qFuzzyCompare(full.m11(), full.m22()) &&
                         full.m11() > 0;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const double deviceScale = full.m11() * dpr;
    const qreal opacity = p.opacity();
    bool atDevice = false;
    forEachNode([&](const NodeLook& look) {
        const GraphNode& n = *look.node;
        const double e = look.emphasis;
        const QColor& fill = look.fill;
        if (in_.nodeShape == GraphNodeShape::pill) {
            const auto it = pillRects_.constFind(n.id);
            if (it == pillRects_.constEnd()) return;
            const QRectF r = *it;
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, d::withAlpha(d::lightnessShift(fill, 0.06, 0, 0.95), e));
            g.setColorAt(1, d::withAlpha(d::lightnessShift(fill, -0.04, 0.05, 1), e));
            QColor border;
            double bw;
            if (look.active || look.match) border = d::withAlpha(colors_.match, 0.95 * e), bw = 2;
            else if (n.isCurrent) border = d::withAlpha(colors_.current, 0.95 * e), bw = 2;
            else if (look.hovered) border = d::withAlpha(d::adjustBrightness(fill, 0.12), 0.85 * e), bw = 2;
            else border = d::withAlpha(d::adjustBrightness(fill, -0.2), 0.45 * e), bw = 1;
            p.setPen(QPen(border, bw / in_.scale));
            p.setBrush(g);
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            // The title is set on screen at 11 px.
            p.save();
            const QTransform world = p.transform();
            p.resetTransform();
            const QRectF sr = world.mapRect(r);
            const auto [ink, halo] = labelInk(fill, e);
            d::drawHaloText(p, QRectF(sr.left() + 10, sr.center().y() - 7, sr.width() - 20, 14),
                            graph_painter::pillDisplayTitle(n.title),
                            graph_painter::pillFont(n.isCurrent || look.active ? 600 : 500), ink, halo, 1.2);
            p.restore();
            if (look.pinned) drawPinBadge(p, QPointF(r.right() - 3.6 / in_.scale, r.top() + 3.6 / in_.scale));
            return;
        }
        if (!in_.withSprites) return;
        const double r = n.radius * look.size;
        const QPointF c(n.x, n.y);
        const auto [ring, rw] = dotRing(look);
        if (sprites) {
            // The dot is the same picture for every node of a colour and size:
            // drawn once into a sprite at full emphasis and placed through
            // the painter's opacity.
            const QPointF dc = full.map(c) * dpr;
            const double R = r * deviceScale, RW = rw * deviceScale;
            const d::DotKey key{fill.rgba(), ring.rgb(), e > 0 ? ring.alphaF() / e : 0, R, RW, dc, dpr};
            const d::DotSprite& dot = d::dotSprite(key);
            if (!atDevice) {
                p.setWorldTransform(QTransform());
                atDevice = true;
            }
            p.setOpacity(opacity * std::clamp(e, 0.0, 1.0));
            p.drawImage(dot.topLeft / dpr, dot.image);
            p.setOpacity(opacity);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(d::dotGradient(c, r, fill, e));
            p.drawEllipse(c, r, r);
            // The ring as a filled band centred on the rim: what a pen of that
            // width draws, without offsetting curves for thousands of dots.
            QPainterPath band;
            band.setFillRule(Qt::OddEvenFill);
            band.addEllipse(c, r + rw / 2, r + rw / 2);
            if (r > rw / 2) band.addEllipse(c, r - rw / 2, r - rw / 2);
            p.fillPath(band, ring);
        }
        if (atDevice && look.pinned) {
            p.setWorldTransform(world);
            atDevice = false;
        }
        if (look.pinned) drawPinBadge(p, QPointF(n.x + 0.72 * r, n.y - 0.72 * r));
    });
    if (atDevice) p.setWorldTransform(world);
}

void GraphPainter::drawPinBadge(QPainter& p, const QPointF& c) const {
    const double s = in_.scale;
    p.setPen(Qt::NoPen);
    QColor outer(0xF5F5F5);
    outer.setAlphaF(0.92f);
    p.setBrush(outer);
    p.drawEllipse(c, 1 / s + 3.6 / s, 1 / s + 3.6 / s);
    p.setBrush(QColor(0x5B7553));
    p.drawEllipse(c, 3.6 / s, 3.6 / s);
    QColor ring(0x2C2C2C);
    ring.setAlphaF(0.55f);
    p.setPen(QPen(ring, 0.8 / s));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 3.6 / s, 3.6 / s);
}

std::pair<QColor, QColor> GraphPainter::labelInk(const QColor& background, double alpha) {
    namespace d = tessik::detail_graph_painter;
    const double a = std::clamp(alpha, 0.0, 1.0);
    const bool light = d::luminance(background) > 0.5;
    return {d::withAlpha(light ? QColor(0x1A1A1A) : QColor(0xF5F5F5), a),
            d::withAlpha(light ? QColor(Qt::white) : QColor(Qt::black), 0.6 * a)};
}

namespace {

// The eight places a label may take around a node, in the order tried.
template <typename Hit>
QPointF firstFreeLabelPlace(const GraphNode& node, const QPointF& c, Hit&& hit) {
    const double r = node.radius;
    const QPointF candidates[] = {{0, r + 4},      {0, -r - 14},      {r + 4, r + 4}, {-r - 4, r + 4},
                                  {r + 4, -r - 14}, {-r - 4, -r - 14}, {r + 4, 0},     {-r - 54, 0}};
    for (const QPointF& off : candidates) {
        if (!hit(c + off)) return off;
    }
    return {0, r + 8};
}

bool labelBoxHits(const QPointF& pt, const QRectF& o) {
    return pt.x() + 55 > o.left() && pt.x() - 55 < o.right() && pt.y() + 6.5 > o.top() && pt.y() - 6.5 < o.bottom();
}

// The rectangles labels took so far, bucketed by area so a candidate is
// tested against its neighbours only: the same answer as testing the whole
// list, which grows with every label of a large graph. The buckets are a
// flat grid over the area the labels can reach, each a chain through one
// list of entries, so placing thousands of labels allocates nothing per
// label.
class LabelOccupancy {
public:
    // `area` holds every point that will be tested or added.
    explicit LabelOccupancy(QRectF area) {
        // A node placed at no finite point leaves one cell, which still
        // tests every rectangle.
        if (!std::isfinite(area.left()) || !std::isfinite(area.top()) || !std::isfinite(area.width()) ||
            !std::isfinite(area.height())) {
            area = QRectF(0, 0, 1, 1);
        }
        const double w = std::max(area.width(), 1.0), h = std::max(area.height(), 1.0);
        // At most 256 cells a side: a wider area takes larger cells.
        cell_ = std::max({kCell, w / 256, h / 256});
        origin_ = area.topLeft();
        columns_ = std::max(1, int(std::ceil(w / cell_)) + 1);
        rows_ = std::max(1, int(std::ceil(h / cell_)) + 1);
        heads_.assign(size_t(columns_) * size_t(rows_), -1);
    }
    void add(const QRectF& r) {
        const int index = int(rects_.size());
        rects_.push_back(r);
        forCells(r, [&](size_t c) {
            entries_.push_back({index, heads_[c]});
            heads_[c] = int(entries_.size()) - 1;
        });
    }
    bool hits(const QPointF& pt) const {
        bool hit = false;
        forCells(QRectF(pt.x() - 55, pt.y() - 6.5, 110, 13), [&](size_t c) {
            for (int e = heads_[c]; e >= 0 && !hit; e = entries_[size_t(e)].next) {
                hit = labelBoxHits(pt, rects_[size_t(entries_[size_t(e)].rect)]);
            }
        });
        return hit;
    }

private:
    static constexpr double kCell = 128;
    struct Entry {
        int rect;
        int next;
    };
    template <typename F>
    void forCells(const QRectF& r, F&& f) const {
        // Beyond the area (not expected) the edge cells stand in: the
        // rectangles are still tested one by one.
        const auto at = [](double q, int count) { return q >= 0 ? (q < count ? int(q) : count - 1) : 0; };
        const auto col = [&](double v) { return at((v - origin_.x()) / cell_, columns_); };
        const auto row = [&](double v) { return at((v - origin_.y()) / cell_, rows_); };
        const int x0 = col(r.left()), x1 = col(r.right()), y0 = row(r.top()), y1 = row(r.bottom());
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) f(size_t(y) * size_t(columns_) + size_t(x));
        }
    }
    double cell_ = kCell;
    QPointF origin_;
    int columns_ = 1, rows_ = 1;
    std::vector<int> heads_;
    std::vector<Entry> entries_;
    std::vector<QRectF> rects_;
};

}  // namespace

QPointF GraphPainter::labelPosition(const GraphNode& node, const QPointF& c, const QList<QRectF>& occupied) {
    return firstFreeLabelPlace(node, c, [&](const QPointF& pt) {
        return std::any_of(occupied.begin(), occupied.end(), [&](const QRectF& o) { return labelBoxHits(pt, o); });
    });
}

void GraphPainter::forEachLabel(const QRectF& window, const std::function<void(const LabelLook&)>& visit) const {
    namespace d = tessik::detail_graph_painter;
    if (in_.labelMode == LabelMode::none && in_.searchQuery.isEmpty()) return;
    const double t = in_.hoverProgress;
    const bool highlight = t > 0 && in_.hoveredNodeId;
    struct Candidate {
        const GraphNode* node;
        int priority;
    };
    QList<Candidate> candidates;
    for (const GraphNode& n : in_.data->nodes()) {
        const bool hovered = in_.hoveredNodeId && n.id == *in_.hoveredNodeId;
        const bool match = searching() && in_.searchMatchIds.contains(n.id);
        const bool neighbour = highlight && in_.hoverNeighborIds.contains(n.id);
        bool take = match;
        if (!take) {
            switch (in_.labelMode) {
            case LabelMode::all: take = true; break;
            case LabelMode::none: break;
            case LabelMode::important:
                take = n.isCurrent || hovered || n.degree() >= in_.labelMinLinks || neighbour;
                break;
            }
        }
        if (!take) continue;
        int priority = n.degree();
        if (hovered) priority = 100;
        else if (n.isCurrent) priority = 90;
        else if (in_.activeMatchId && n.id == *in_.activeMatchId) priority = 85;
        else if (in_.searchMatchIds.contains(n.id)) priority = 80;
        else if (neighbour) priority = 70;
        candidates << Candidate{&n, priority};
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.priority > b.priority; });

    QFont font;
    font.setPixelSize(12);
    QFont strong = font;
    strong.setWeight(QFont::Medium);
    const double lineHeight = QFontMetricsF(font).height();
    const double s = in_.scale;
    // Every label box and candidate point lies within reach of its node.
    QRectF area;
    for (const Candidate& cand : candidates) area |= QRectF(cand.node->x - 1, cand.node->y - 1, 2, 2);
    double reach = 0;
    for (const Candidate& cand : candidates) reach = std::max(reach, cand.node->radius);
    LabelOccupancy occupied(area.adjusted(-reach - 220, -reach - lineHeight / s - 40, reach + 220, reach + lineHeight / s + 40));
    // Every label takes its place, so the ones on screen sit where they
    // would; only those on screen are drawn.
    const QRectF screen = window.adjusted(-120, -40, 120, 40);
    // The ink and halo of text over the surface (labelInk()), opaque.
    const auto [ink, halo] = labelInk(in_.surface, 1);
    for (const Candidate& cand : candidates) {
        const GraphNode& n = *cand.node;
        const double x = emphasis(n);
        if (x < 0.2) continue;
        const QPointF c(n.x, n.y);
        const QPointF off = firstFreeLabelPlace(n, c, [&](const QPointF& pt) { return occupied.hits(pt); });
        const bool hovered = in_.hoveredNodeId && n.id == *in_.hoveredNodeId;
        const bool active = in_.activeMatchId && n.id == *in_.activeMatchId;
        const bool match = in_.searchMatchIds.contains(n.id);
        const bool neighbour = in_.hoverNeighborIds.contains(n.id);
        double alpha;
        if (active || match) alpha = 1;
        else if (searching()) alpha = 0.25 * x;
        else if (n.isCurrent || hovered || neighbour) alpha = x;
        else alpha = 0.85 * x;
        // Positions are in world units; the text itself is set on screen.
        const QPointF anchor = (c + off) * s + in_.offset;
        const double boxWidth = 90 * s;
        const double w = std::max(90.0 + 6, 50.0);
        const double h = lineHeight / s + 4;
        const QPointF mid = c + off + QPointF(0, 4);
        occupied.add(QRectF(mid.x() - w / 2, mid.y() - h / 2, w, h));
        if (!screen.intersects(QRectF(anchor.x() - boxWidth / 2 - 3 * s, anchor.y() - 1, boxWidth + 6 * s, lineHeight + 2))) continue;
        LabelLook look;
        if (active || match) {
            look.back = QRectF(anchor.x() - (boxWidth + 6 * s) / 2, anchor.y() - 1, boxWidth + 6 * s, lineHeight + 2);
            look.backColor = colors_.match;
            look.backColor.setAlphaF(float(0.2 * x));
        }
        look.ink = d::withAlpha(ink, alpha);
        look.halo = d::withAlpha(halo, 0.6 * alpha);
        look.box = QRectF(anchor.x() - boxWidth / 2, anchor.y(), boxWidth, lineHeight);
        look.text = graph_painter::pillDisplayTitle(n.title);
        look.font = n.isCurrent || hovered || active || match ? &strong : &font;
        visit(look);
    }
}

void GraphPainter::drawLabels(QPainter& p) const {
    namespace d = tessik::detail_graph_painter;
    forEachLabel(QRectF(p.window()), [&](const LabelLook& look) {
        if (!look.back.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(look.backColor);
            p.drawRoundedRect(look.back, 2, 2);
        }
        d::drawHaloText(p, look.box, look.text, *look.font, look.ink, look.halo, 1.2);
    });
}

size_t qHash(const GraphSpriteKey& k, size_t seed) {
    return qHashMulti(seed, int(k.kind), k.text, k.first, k.second, k.share, k.size, k.stroke, k.height, k.qx, k.qy, k.dpr);
}

namespace {

// A device coordinate as its pixel and the quarter within it.
int pixelOf(double v, int& quarter) {
    const long long all = std::llround(v * 4);
    const long long cell = all >= 0 ? all / 4 : -((-all + 3) / 4);
    quarter = int(all - 4 * cell);
    return int(std::clamp<long long>(cell, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

// A pin badge's outer radius in item units.
constexpr double kPinOuter = 4.6;

int pinHalf(qreal dpr) { return int(std::ceil(kPinOuter * dpr)) + 2; }

}  // namespace

void GraphPainter::forEachSprite(const QSizeF& size, qreal dpr, const std::function<void(const GraphSprite&)>& visit) const {
    namespace d = tessik::detail_graph_painter;
    if (!in_.data || in_.data->isEmpty() || in_.nodeShape != GraphNodeShape::dot || in_.scale <= 0 || dpr <= 0) return;
    const double s = in_.scale, deviceScale = s * dpr;
    const QRectF device(0, 0, size.width() * dpr, size.height() * dpr);
    forEachNode([&](const NodeLook& look) {
        const GraphNode& n = *look.node;
        const double r = n.radius * look.size;
        const QPointF dc = (QPointF(n.x, n.y) * s + in_.offset) * dpr;
        const auto [ring, rw] = dotRing(look);
        const double R = r * deviceScale, RW = rw * deviceScale;
        // The dot, its ring and its badge lie within this of the centre.
        const double reach = R + RW / 2 + 2 * kPinOuter * dpr + 2;
        if (!std::isfinite(dc.x()) || !std::isfinite(dc.y()) || dc.x() + reach < device.left() ||
            dc.x() - reach > device.right() || dc.y() + reach < device.top() || dc.y() - reach > device.bottom()) {
            return;
        }
        const double e = look.emphasis;
        if (e > 0) {
            GraphSpriteKey key;
            key.kind = GraphSpriteKey::dot;
            key.first = look.fill.rgba();
            key.second = ring.rgb();
            key.share = qRound(ring.alphaF() / e * 255);
            key.size = d::quarters(R);
            key.stroke = d::quarters(RW);
            key.qx = d::quarters(dc.x() - std::floor(dc.x())) % 4;
            key.qy = d::quarters(dc.y() - std::floor(dc.y())) % 4;
            key.dpr = dpr;
            const d::DotCacheKey cached{key.first, key.second, key.share, key.size, key.stroke, key.qx, key.qy, dpr};
            const int half = d::dotHalf(cached);
            const QPointF cell(std::floor(dc.x() + 0.125) - half, std::floor(dc.y() + 0.125) - half);
            visit(GraphSprite{std::move(key), cell / dpr, std::min(e, 1.0)});
        }
        if (look.pinned) {
            const QPointF pc = (QPointF(n.x + 0.72 * r, n.y - 0.72 * r) * s + in_.offset) * dpr;
            GraphSpriteKey key;
            key.kind = GraphSpriteKey::pin;
            key.dpr = dpr;
            const int half = pinHalf(dpr);
            const QPointF cell(pixelOf(pc.x(), key.qx) - half, pixelOf(pc.y(), key.qy) - half);
            visit(GraphSprite{std::move(key), cell / dpr, 1});
        }
    });
    if (s <= 0.5) return;
    forEachLabel(QRectF(QPointF(0, 0), size), [&](const LabelLook& look) {
        if (!look.back.isEmpty() && look.backColor.alpha() > 0) {
            // The backing's colour at its strongest, faded by the opacity.
            QColor strongest = look.backColor;
            strongest.setAlphaF(0.2f);
            GraphSpriteKey key;
            key.kind = GraphSpriteKey::labelBack;
            key.first = strongest.rgba();
            key.dpr = dpr;
            const QRectF r(look.back.topLeft() * dpr, look.back.size() * dpr);
            const QPointF cell(pixelOf(r.left(), key.qx), pixelOf(r.top(), key.qy));
            key.size = d::quarters(r.width());
            key.height = d::quarters(r.height());
            visit(GraphSprite{std::move(key), cell / dpr, std::min(1.0, look.backColor.alphaF() / 0.2)});
        }
        if (look.ink.alpha() == 0) return;
        const d::SetText& set = d::setText(look.text, *look.font, look.box.width());
        const double haloWidth = 1.2;
        const QPointF origin = d::haloOrigin(set.ascent, haloWidth);
        const QPointF at = QPointF(look.box.center().x() - set.advance / 2, look.box.top() + set.ascent) - origin;
        GraphSpriteKey key;
        key.kind = GraphSpriteKey::label;
        key.text = set.shown;
        key.first = look.ink.rgb();
        key.second = look.halo.rgb();
        key.share = look.halo.alpha() > 0 ? qRound(std::min(1.0, double(look.halo.alphaF()) / look.ink.alphaF()) * 255) : 0;
        key.size = look.font->pixelSize();
        key.height = look.font->weight();
        key.stroke = qRound(haloWidth * 100);
        key.dpr = dpr;
        const QPointF cell(std::round(at.x() * dpr), std::round(at.y() * dpr));
        visit(GraphSprite{std::move(key), cell / dpr, look.ink.alphaF()});
    });
}

QImage GraphPainter::spritePicture(const GraphSpriteKey& key) {
    namespace d = tessik::detail_graph_painter;
    const qreal dpr = key.dpr > 0 ? key.dpr : 1;
    QImage image;
    switch (key.kind) {
    case GraphSpriteKey::dot:
        image = d::renderDot(d::DotCacheKey{key.first, key.second, key.share, key.size, key.stroke, key.qx, key.qy, dpr},
                             key.share / 255.0);
        break;
    case GraphSpriteKey::pin: {
        // The badge drawPinBadge() paints, at its screen size.
        const int half = pinHalf(dpr);
        image = QImage(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(half + key.qx / 4.0, half + key.qy / 4.0);
        p.setPen(Qt::NoPen);
        QColor outer(0xF5F5F5);
        outer.setAlphaF(0.92f);
        p.setBrush(outer);
        p.drawEllipse(c, kPinOuter * dpr, kPinOuter * dpr);
        p.setBrush(QColor(0x5B7553));
        p.drawEllipse(c, 3.6 * dpr, 3.6 * dpr);
        QColor ring(0x2C2C2C);
        ring.setAlphaF(0.55f);
        p.setPen(QPen(ring, 0.8 * dpr));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 3.6 * dpr, 3.6 * dpr);
        break;
    }
    case GraphSpriteKey::labelBack: {
        const QRectF r(key.qx / 4.0, key.qy / 4.0, key.size / 4.0, key.height / 4.0);
        image = QImage(std::max(1, int(std::ceil(r.right())) + 1), std::max(1, int(std::ceil(r.bottom())) + 1),
                       QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(key.first));
        p.drawRoundedRect(r, 2 * dpr, 2 * dpr);
        break;
    }
    case GraphSpriteKey::label: {
        QFont font;
        font.setPixelSize(std::max(1, key.size));
        font.setWeight(QFont::Weight(key.height));
        image = d::renderHalo(key.text, font, key.first, key.second, key.share / 255.0, key.stroke / 100.0, dpr).image;
        break;
    }
    }
    image.setDevicePixelRatio(dpr);
    return image;
}
