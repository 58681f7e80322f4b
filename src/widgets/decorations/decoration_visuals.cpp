#include "widgets/decorations/decoration_visuals.h"

#include "core/decoration/sticker_pack_registry.h"
#include "utils/color_utils.h"
#include "widgets/decorations/photo_filters.h"
#include "widgets/decorations/stamp_painter.h"
#include "widgets/decorations/user_sticker_images.h"
#include "widgets/material_icons.h"

#include <QtCore/QCache>
#include <QtCore/QMutex>
#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QImageReader>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessik::detail_decoration_visuals {

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), a.alphaF());
}

QColor paperInk(const QString& paperHex) { return QVgetHighContrastInkColor(QVcolorFromHex(paperHex)); }

// Device pixels per unit of the painter, so offscreen layers stay sharp.
double deviceScale(const QPainter& p) {
    const double k = std::sqrt(std::abs(p.worldTransform().determinant()));
    return std::max(1.0, k) * (p.device() ? p.device()->devicePixelRatioF() : 1.0);
}

// Three box blurs approximate a Gaussian of this sigma.
void blurAlpha(QImage& img, double sigma) {
    if (sigma <= 0.3) return;
    const int r = std::max(1, int(std::lround(sigma * 0.94)));
    const int w = img.width(), h = img.height();
    std::vector<int> a(size_t(w) * h), tmp(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) a[size_t(y) * w + x] = qAlpha(row[x]);
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            int sum = 0;
            for (int x = -r; x <= r; ++x) sum += a[size_t(y) * w + std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[size_t(y) * w + x] = sum / (2 * r + 1);
                sum += a[size_t(y) * w + std::min(x + r + 1, w - 1)] - a[size_t(y) * w + std::max(x - r, 0)];
            }
        }
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int y = -r; y <= r; ++y) sum += tmp[size_t(std::clamp(y, 0, h - 1)) * w + x];
            for (int y = 0; y < h; ++y) {
                a[size_t(y) * w + x] = sum / (2 * r + 1);
                sum += tmp[size_t(std::min(y + r + 1, h - 1)) * w + x] - tmp[size_t(std::max(y - r, 0)) * w + x];
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgba(0, 0, 0, a[size_t(y) * w + x]);
    }
}

// Blurred shadows of the same shape, size and device scale look alike: a
// frame of fifty decorations would otherwise spend most of its time blurring.
struct ShadowCache {
    QMutex mutex;
    QCache<QString, QImage> images{24 * 1024 * 1024};
};

ShadowCache& shadowCache() {
    static ShadowCache cache;
    return cache;
}

// A soft shadow of `shape` in black at `opacity`, moved by `offset`. `key`
// names the shape's look (empty: not cached).
void paintShadow(QPainter& p, const QPainterPath& shape, double opacity, QPointF offset, double blurRadius,
                 const QString& key = {}) {
    const double k = deviceScale(p);
    const double sigma = blurRadius * 0.57735 + 0.5;
    const QRectF area = shape.boundingRect().translated(offset).adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma);
    const QString cacheKey = key.isEmpty() ? QString()
                                           : key + QStringLiteral("|%1|%2|%3|%4x%5").arg(k).arg(sigma).arg(opacity)
                                                 .arg(area.width()).arg(area.height());
    if (!cacheKey.isEmpty()) {
        ShadowCache& cache = shadowCache();
        QMutexLocker lock(&cache.mutex);
        if (const QImage* hit = cache.images.object(cacheKey)) {
            p.drawImage(area, *hit);
            return;
        }
    }
    QImage img(QSize(int(std::ceil(area.width() * k)), int(std::ceil(area.height() * k))), QImage::Format_ARGB32);
    if (img.isNull()) return;
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.scale(k, k);
        ip.translate(-area.topLeft() + offset);
        ip.fillPath(shape, QColor(0, 0, 0, int(std::lround(opacity * 255))));
    }
    blurAlpha(img, sigma * k);
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    p.drawImage(area, img);
    if (!cacheKey.isEmpty()) {
        ShadowCache& cache = shadowCache();
        QMutexLocker lock(&cache.mutex);
        cache.images.insert(cacheKey, new QImage(img), int(std::min<qsizetype>(img.sizeInBytes(), 1 << 30)));
    }
}

void lockedOutline(QPainter& p, const QRectF& box, double s, const QColor& ink, double a, double width, double radius) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(alpha(ink, a), width));
    p.drawRoundedRect(box.adjusted(-2 * s, -2 * s, 2 * s, 2 * s), radius, radius);
    p.restore();
}

void fallbackSquare(QPainter& p, const QRectF& box, const QColor& fallback, UserStickerLoadState state, bool undecodable) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(fallback, 0.85));
    p.drawRoundedRect(box, 6, 6);
    const char* icon = nullptr;
    if (!undecodable) {
        if (state == UserStickerLoadState::waitingForSync) icon = "cloud_download";
        else if (state == UserStickerLoadState::permanentlyMissing) icon = "cloud_off";
        else if (state == UserStickerLoadState::npLocked) icon = "lock";
    }
    if (icon) {
        const QString glyph = material_icons::glyph(QString::fromLatin1(icon));
        if (!glyph.isEmpty()) {
            QFont f(material_icons::fontFamily());
            f.setPixelSize(12);
            p.setFont(f);
            p.setPen(QColor(255, 255, 255, 217));
            p.drawText(QRectF(box.right() - 16, box.bottom() - 16, 12, 12), Qt::AlignCenter, glyph);
        }
    }
    p.restore();
}

void drawFitted(QPainter& p, const QImage& img, const QRectF& box) {
    if (img.isNull() || box.isEmpty()) return;
    QSizeF size = img.size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, img);
    p.restore();
}

struct UserImage {
    QString resourceId;
    QString sha256;
    QString noteId;
    std::optional<QString> tint;
    std::optional<QString> filter;
    QColor fallback;
};

void paintUserImage(QPainter& p, const QRectF& box, const UserImage& u) {
    const UserStickerImages::Entry e = UserStickerImages::instance().lookup(u.resourceId, u.sha256, u.noteId);
    switch (e.state) {
        case UserStickerLoadState::loading: return;  // an empty box until the bytes arrive
        case UserStickerLoadState::loaded:
            if (e.undecodable || e.image.isNull()) {
                fallbackSquare(p, box, u.fallback, e.state, true);
                return;
            }
            drawFitted(p, u.filter ? maybePolaroidFilter(*u.filter, e.image) : applyStickerHueShift(e.image, u.tint), box);
            return;
        default: fallbackSquare(p, box, u.fallback, e.state, false);
    }
}

std::optional<QString> text(const Decoration& d, const char* key) { return d.extraText(key); }

QString stickyText(const std::optional<QString>& t) { return t && !t->isEmpty() ? *t : QStringLiteral("…"); }

// An asset sticker's shipped image, decoded once per process. Export and
// print draw visuals off the interface thread too.
QImage assetImage(const QString& resourceId) {
    static QMutex mutex;
    static QHash<QString, QImage> images;
    QMutexLocker lock(&mutex);
    if (const auto it = images.constFind(resourceId); it != images.constEnd()) return *it;
    QImage image;
    if (const std::optional<QString> path = sticker_packs::assetPathForStickerResourceId(resourceId)) {
        // The extension names no format: the decoder reads it from the bytes.
        QImageReader reader(sticker_packs::assetFilePath(*path));
        reader.setDecideFormatFromContent(true);
        image = reader.read();
    }
    images.insert(resourceId, image);
    return image;
}

}  // namespace tessik::detail_decoration_visuals

namespace dv = tessik::detail_decoration_visuals;

DecorationVisual::DecorationVisual(QSizeF size, QRectF bounds, std::function<void(QPainter&)> paintBox)
    : size_(size), bounds_(bounds), paint_(std::move(paintBox)) {}

QRectF DecorationVisual::bounds() const {
    if (rotation_ == 0) return bounds_;
    const QPointF c(size_.width() / 2, size_.height() / 2);
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotateRadians(rotation_);
    t.translate(-c.x(), -c.y());
    return t.mapRect(bounds_);
}

DecorationVisual DecorationVisual::withOpacity(double opacity) const {
    DecorationVisual v = *this;
    v.opacity_ = opacity_ * std::clamp(opacity, 0.0, 1.0);
    return v;
}

DecorationVisual DecorationVisual::rotatedBy(double radians) const {
    DecorationVisual v = *this;
    v.rotation_ += radians;
    return v;
}

void DecorationVisual::paint(QPainter& p) const {
    if (!paint_) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (rotation_ != 0) {
        const QPointF c(size_.width() / 2, size_.height() / 2);
        p.translate(c);
        p.rotate(rotation_ * 180 / M_PI);
        p.translate(-c);
    }
    if (opacity_ < 1) {
        // One layer, so overlapping parts (a card and its photo) fade together.
        const QRectF area = bounds_;
        const double k = dv::deviceScale(p);
        QImage layer(QSize(int(std::ceil(area.width() * k)), int(std::ceil(area.height() * k))),
                     QImage::Format_ARGB32_Premultiplied);
        if (!layer.isNull()) {
            layer.fill(Qt::transparent);
            {
                QPainter lp(&layer);
                lp.setRenderHint(QPainter::Antialiasing);
                lp.setRenderHint(QPainter::TextAntialiasing);
                lp.scale(k, k);
                lp.translate(-area.topLeft());
                paint_(lp);
            }
            p.setOpacity(p.opacity() * opacity_);
            p.drawImage(area, layer);
        }
    } else {
        paint_(p);
    }
    p.restore();
}

QImage DecorationVisual::toImage(double pixelRatio) const {
    const QRectF b = bounds();
    QImage img(QSize(std::max(1, int(std::ceil(b.width() * pixelRatio))), std::max(1, int(std::ceil(b.height() * pixelRatio)))),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(pixelRatio, pixelRatio);
    p.translate(-b.topLeft());
    paint(p);
    return img;
}

QColor decorationKindColor(DecorationKind kind) {
    switch (kind) {
        case DecorationKind::sticker: return QColor::fromRgba(0xFFE63946);
        case DecorationKind::tape: return QColor::fromRgba(0xFFF4A261);
        case DecorationKind::stamp: return QColor::fromRgba(0xFF2A9D8F);
        case DecorationKind::stickyNote: return QColor::fromRgba(0xFFE9C46A);
    }
    return QColor::fromRgba(0xFFE63946);
}

double stickerVisualTilt(const QString& resourceId) {
    const quint32 h = stableTextHash(resourceId);
    return (double(h & 0xFF) / 255.0 - 0.5) * 0.104;
}

std::optional<QString> defaultStampLabel(const QString& id) {
    static const QHash<QString, QString> labels = {
        {"stamp-done", "DONE"},      {"stamp-urgent", "URG!"},     {"stamp-info", "INFO"},
        {"stamp-warning", "WARN"},   {"stamp-label", "TAG"},       {"stamp-new", "NEW"},
        {"stamp-verified", "OK"},    {"stamp-pending", "WAIT"},    {"stamp-paid", "PAID"},
        {"stamp-locked", "LOCK"},    {"stamp-cn-cang", "藏"},      {"stamp-cn-yue", "阅"},
        {"stamp-cn-yiyue", "已阅"},  {"stamp-cn-yuanchuang", "原创"}, {"stamp-cn-yin", "印"},
    };
    auto it = labels.constFind(id);
    if (it == labels.constEnd()) return std::nullopt;
    return *it;
}

std::optional<char32_t> stickerIconCodePoint(const QString& id) {
    // Stand-in for the sticker catalogue's icons until the sticker panel lands.
    static const QHash<QString, QString> names = {
        {"sticker-heart", "favorite"},        {"sticker-star", "star"},
        {"sticker-thumb-up", "thumb_up"},     {"sticker-lightbulb", "lightbulb"},
        {"sticker-bookmark", "bookmark"},     {"sticker-fire", "local_fire_department"},
        {"sticker-celebration", "celebration"}, {"sticker-trophy", "emoji_events"},
        {"sticker-sparkle", "auto_awesome"},  {"sticker-flag", "flag"},
        {"sticker-check", "check_circle"},    {"sticker-cross", "cancel"},
    };
    auto it = names.constFind(id);
    if (it == names.constEnd()) return std::nullopt;
    const char32_t cp = material_icons::codePoint(*it);
    if (cp == 0) return std::nullopt;
    return cp;
}

QColor tapeColorOf(const std::optional<QString>& tint, const std::optional<QString>& tapeColor) {
    if (auto c = decorationColorFromHex(tint)) return *c;
    if (auto c = decorationColorFromHex(tapeColor)) return *c;
    return QColor::fromRgba(0xFFFFE082);
}

void paintTapeRibbon(QPainter& p, const QSizeF& box, const QColor& color, const QString& pattern) {
    const double w = box.width(), h = box.height();
    p.save();
    p.fillRect(QRectF(0, 0, w, h), color);
    if (pattern == QLatin1String("stripe")) {
        p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 107), 2.4));
        for (double x = -h; x < w + h; x += 8) p.drawLine(QPointF(x, h), QPointF(x + h, 0));
    }
    p.restore();
}

void paintLegacyCanvasHint(QPainter& p, const QSizeF& box) {
    const double w = box.width(), h = box.height();
    if (w - 4 <= 0 || h - 4 <= 0) return;
    QPen pen(QColor::fromRgba(0xFFE67A00), 1.5, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
    // Dash pattern lengths are in pen widths: 6 on, 4 off.
    pen.setDashPattern({6 / 1.5, 4 / 1.5});
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 4, 4);
    p.restore();
}

void paintStickyNote(QPainter& p, double s, const std::optional<QString>& text, const std::optional<QString>& bg,
                     const std::optional<QString>& fg, bool locked) {
    const QRectF box(0, 0, 120 * s, 120 * s);
    QPainterPath shape;
    shape.addRoundedRect(box, 4 * s, 4 * s);
    dv::paintShadow(p, shape, 0.15, QPointF(2 * s, 2 * s), 8 * s, QStringLiteral("sticky"));
    p.save();
    p.fillPath(shape, decorationColorFromHex(bg).value_or(QColor::fromRgba(0xFFFFEB3B)));
    if (locked) p.strokePath(shape, QPen(QColor(0, 0, 0, 102), 1.5));

    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(std::max(0.5, 14 * s * 72.0 / 96.0));
    QTextLayout layout(dv::stickyText(text), f);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    const double width = std::max(1.0, box.width() - 24 * s);
    const double lineHeight = 14 * s * 1.4;
    layout.beginLayout();
    double y = 12 * s;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Half the extra leading above, as a line height does.
        line.setPosition(QPointF(12 * s, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    p.setPen(decorationColorFromHex(fg).value_or(QColor::fromRgba(0xFF212121)));
    layout.draw(&p, QPointF(0, 0));  // text that does not fit runs on, unclipped
    p.restore();
}

QSizeF decorationBaseSizeForExport(const Decoration& d) {
    if (d.kind == DecorationKind::stickyNote) return QSizeF(120, 120);
    const std::optional<QString> render = d.extraText("render");
    if (render == QStringLiteral("tape")) return QSizeF(93.6, 19.8);
    if (render == QStringLiteral("polaroid") && d.kind == DecorationKind::sticker && isUserStickerId(d.resourceId)) {
        return polaroidCardSize(d.resourceId, 96);
    }
    return QSizeF(36, 36);
}

DecorationVisual buildDecorationVisualForExport(const Decoration& d, const QString& paperColorHex, double fontScale,
                                                const QString& noteId) {
    const double s = d.transform.scale * fontScale;
    const bool locked = d.locked;
    const QColor ink = dv::paperInk(paperColorHex);
    DecorationVisual v;

    if (d.kind == DecorationKind::stickyNote) {
        const QSizeF size(120 * s, 120 * s);
        const auto text = dv::text(d, "text"), bg = dv::text(d, "bg_color"), fg = dv::text(d, "text_color");
        // Text may run below the note, unclipped: leave it room.
        v = DecorationVisual(size, QRectF(-8 * s, -8 * s, 136 * s, 200 * s),
                             [=](QPainter& p) { paintStickyNote(p, s, text, bg, fg, locked); });
    } else {
        std::optional<QString> render = dv::text(d, "render");
        static const QStringList renders = {"stamp", "tape", "polaroid", "asset"};
        if (render && !renders.contains(*render)) render.reset();
        const auto tint = dv::text(d, "tint_color");
        const QString id = d.resourceId;
        const QString sha = dv::text(d, "sha256").value_or(QString());
        const QColor kindColor = decorationKindColor(d.kind);
        const double pad = 2 * s + 1;

        if (render == QStringLiteral("stamp")) {
            StampInputs in;
            in.ink = decorationColorFromHex(tint).value_or(ink);
            const std::optional<QString> stored = dv::text(d, "text");
            in.label = stored && !stored->trimmed().isEmpty() ? stored : defaultStampLabel(id);
            if (!in.label) {
                if (auto cp = stickerIconCodePoint(id)) {
                    in.iconCodePoint = uint(*cp);
                    in.iconFamily = material_icons::fontFamily();
                }
            }
            in.shape = dv::text(d, "stamp_shape");
            in.font = dv::text(d, "stamp_font");
            in.textPosition = dv::text(d, "stamp_text_pos");
            in.inkStyle = dv::text(d, "stamp_ink");
            const QSizeF size(36 * s, 36 * s);
            v = DecorationVisual(size, QRectF(QPointF(0, 0), size).adjusted(-pad, -pad, pad, pad), [=](QPainter& p) {
                paintStamp(p, size, in);
                if (locked) dv::lockedOutline(p, QRectF(QPointF(0, 0), size), s, ink, 0.4, 1.5, 6 * s);
            });
        } else if (render == QStringLiteral("tape")) {
            const QSizeF size(93.6 * s, 19.8 * s);
            const QColor color = tapeColorOf(tint, dv::text(d, "tape_color"));
            const QString pattern = dv::text(d, "tape_pattern").value_or(QStringLiteral("solid"));
            v = DecorationVisual(size, QRectF(QPointF(0, 0), size).adjusted(-pad, -pad, pad, pad), [=](QPainter& p) {
                paintTapeRibbon(p, size, color, pattern);
                if (locked) dv::lockedOutline(p, QRectF(QPointF(0, 0), size), s, ink, 0.4, 1.5, 4 * s);
            });
        } else if (render == QStringLiteral("polaroid") && d.kind == DecorationKind::sticker && isUserStickerId(id)) {
            const QSizeF card = polaroidCardSize(id, 96 * s);
            const double W = card.width(), H = card.height(), m = 0.045 * W, b = 0.22 * W;
            const QString caption = dv::text(d, "text").value_or(QString()).trimmed();
            const dv::UserImage photo{id, sha, noteId, std::nullopt, d.photoFilter(), QColor::fromRgba(0xFFE63946)};
            const double tilt = stickerVisualTilt(id);
            const double reach = std::max(W, H) * 0.06 + 6 * s + pad;
            v = DecorationVisual(card, QRectF(QPointF(0, 0), card).adjusted(-reach, -reach, reach, reach + 3 * s),
                                 [=](QPainter& p) {
                const QRectF box(0, 0, W, H);
                p.save();
                p.translate(box.center());
                p.rotate(tilt * 180 / M_PI);
                p.translate(-box.center());
                QPainterPath shape;
                shape.addRoundedRect(box, 2 * s, 2 * s);
                dv::paintShadow(p, shape, 0.22, QPointF(0.5 * s, 2.2 * s), 5 * s, QStringLiteral("card"));
                p.fillPath(shape, QColor::fromRgba(0xFFFCFCFA));
                dv::paintUserImage(p, QRectF(m, m, W - 2 * m, H - m - b), photo);
                if (!caption.isEmpty()) {
                    QFont f;
                    f.setFamilies({QStringLiteral("serif"), QStringLiteral("Noto Serif CJK SC")});
                    f.setItalic(true);
                    f.setPointSizeF(std::max(0.5, 0.42 * b * 72.0 / 96.0));
                    p.setFont(f);
                    p.setPen(dv::alpha(QColor::fromRgba(0xFF3A352F), 0.85));
                    const QRectF band(m, H - b, W - 2 * m, b);
                    p.drawText(band, Qt::AlignCenter, QFontMetricsF(f).elidedText(caption, Qt::ElideRight, band.width()));
                }
                p.restore();
                if (locked) dv::lockedOutline(p, box, s, ink, 0.4, 1.5, 6 * s);
            });
        } else if (d.kind == DecorationKind::sticker && isUserStickerId(id)) {
            const QSizeF size(36 * s, 36 * s);
            const std::optional<QString> filter = d.photoFilter();
            const bool filtered = filter && *filter != QLatin1String("none") && polaroidColorFilter(filter);
            const dv::UserImage image{id, sha, noteId, filtered ? std::nullopt : tint, filtered ? filter : std::nullopt,
                                      kindColor};
            v = DecorationVisual(size, QRectF(QPointF(0, 0), size).adjusted(-pad, -pad, pad, pad), [=](QPainter& p) {
                dv::paintUserImage(p, QRectF(QPointF(0, 0), size), image);
                if (locked) dv::lockedOutline(p, QRectF(QPointF(0, 0), size), s, ink, 0.4, 1.5, 6 * s);
            });
        } else if (render == QStringLiteral("asset") && d.kind == DecorationKind::sticker) {
            // An id no asset pack knows, or an image that does not decode, is an empty box.
            const QSizeF size(36 * s, 36 * s);
            const QImage image = dv::assetImage(id);
            v = DecorationVisual(size, QRectF(QPointF(0, 0), size), [=](QPainter& p) {
                if (image.isNull()) return;
                const QSizeF fit = QSizeF(image.size()).scaled(size, Qt::KeepAspectRatio);
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(QRectF(QPointF((size.width() - fit.width()) / 2, (size.height() - fit.height()) / 2), fit), image);
                p.restore();
                if (locked) dv::lockedOutline(p, QRectF(QPointF(0, 0), size), s, ink, 0.4, 1.5, 6 * s);
            });
        } else if (const std::optional<char32_t> icon = stickerIconCodePoint(id); !icon) {
            const QSizeF size(36 * s, 36 * s);
            v = DecorationVisual(size, QRectF(QPointF(0, 0), size).adjusted(-1, -1, 1, 1), [=](QPainter& p) {
                const QRectF sq(6 * s, 6 * s, 24 * s, 24 * s);
                p.save();
                p.setBrush(kindColor);
                p.setPen(locked ? QPen(Qt::black, 2) : QPen(QColor(0, 0, 0, 0x66), 1));
                p.drawRoundedRect(sq, 4 * s, 4 * s);
                p.restore();
            });
        } else {
            const QSizeF size(36 * s, 36 * s);
            const QColor c = decorationColorFromHex(tint).value_or(ink);
            const char32_t cp = *icon;
            const double tilt = stickerVisualTilt(id);
            v = DecorationVisual(size, QRectF(QPointF(0, 0), size).adjusted(-pad - 4 * s, -pad - 4 * s, pad + 4 * s, pad + 6 * s),
                                 [=](QPainter& p) {
                const QRectF box(QPointF(0, 0), size);
                p.save();
                p.translate(box.center());
                p.rotate(tilt * 180 / M_PI);
                p.translate(-box.center());
                QFont f(material_icons::fontFamily());
                f.setPointSizeF(std::max(0.5, 28 * s * 1.18 * 72.0 / 96.0));
                const QString glyph = QString::fromUcs4(&cp, 1);
                QPainterPath path;
                path.addText(0, 0, f, glyph);
                const QRectF gb = path.boundingRect();
                const QFontMetricsF fm(f);
                const double adv = fm.horizontalAdvance(glyph);
                // Centre the glyph's em box, as an icon widget does.
                path.translate(box.center().x() - adv / 2, box.center().y() + (fm.ascent() - fm.descent()) / 2);
                (void)gb;
                dv::paintShadow(p, path, 0.3, QPointF(0.6 * s, 1.6 * s), 3 * s, QStringLiteral("icon:%1").arg(uint(cp)));
                const QRectF pb = path.boundingRect();
                QLinearGradient grad(QPointF(0, pb.top()), QPointF(0, pb.bottom()));
                grad.setColorAt(0, dv::mix(c, Qt::white, 0.2));
                grad.setColorAt(0.55, c);
                grad.setColorAt(1, dv::mix(c, Qt::black, 0.14));
                p.fillPath(path, grad);
                if (locked) dv::lockedOutline(p, box, s, ink, 0.45, 1.2, 6 * s);
                p.restore();
            });
        }
    }
    if (d.transform.opacity < 1) v = v.withOpacity(d.transform.opacity);
    if (d.transform.rotation != 0) v = v.rotatedBy(d.transform.rotation);
    return v;
}
