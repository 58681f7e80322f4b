#include "widgets/canvas/canvas_node_renderers.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/canvas/canvas_shape.h"

#include <QtCore/QUrl>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

// --- colour rules ------------------------------------------------------------

std::optional<QColor> canvasParseHex(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString t = *text;
    if (const qsizetype hash = t.indexOf(u'#'); hash >= 0) t.remove(hash, 1);
    if (t.size() != 6 && t.size() != 8) return std::nullopt;
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgba(t.size() == 6 ? (0xFF000000u | v) : v);
}

bool canvasIsDark(const QColor& c) {
    const double l = QVrelativeLuminance(c);
    return (l + 0.05) * (l + 0.05) <= 0.15;
}

QColor canvasTextColorFor(const QColor& background) {
    return canvasIsDark(background) ? QColor(0xF5, 0xF5, 0xF5) : QColor(0x1A, 0x1A, 0x1A);
}

QColor canvasPaperCardBg(const QColor& paper) {
    QColor hsl = paper.toHsl();
    const double l = hsl.lightnessF();
    const double next = std::clamp(l >= 0.5 ? l - 0.05 : l + 0.08, 0.02, 0.99);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(next), paper.alphaF());
}

QColor canvasSubtleInk(const QColor& background) {
    return canvasIsDark(background) ? QVwithOpacity(Qt::white, 0.12) : QVwithOpacity(Qt::black, 0.08);
}

QColor canvasAccentFor(const QColor& c) {
    const QColor hsl = c.toHsl();
    const double h = hsl.hslHueF() < 0 ? 0 : hsl.hslHueF() * 360;
    const double s = hsl.hslSaturationF();
    const bool blue = s > 0.05 && h >= 180 && h <= 260;
    return QColor::fromHslF(217.0 / 360, blue ? 0.35f : 0.85f, canvasIsDark(c) ? 0.68f : 0.55f, 1);
}

QColor canvasBorderInk(const QColor& background, bool hovered, bool selected) {
    const QColor a = canvasAccentFor(background);
    if (selected) return a;
    return QVwithOpacity(a, hovered ? 0.3 : 0.12);
}

namespace tessik::detail_canvas_renderers {

struct Shadow {
    QColor color;
    QPointF offset;
    double blur = 0;
};

QList<Shadow> cardShadow(const QColor& accent, bool hovered, bool selected) {
    if (selected) return {{QVwithOpacity(accent, 0.22), QPointF(0, 0), 10}, {QVwithOpacity(Qt::black, 0.06), QPointF(0, 1), 4}};
    if (hovered) return {{QVwithOpacity(Qt::black, 0.06), QPointF(0, 2), 6}};
    return {{QVwithOpacity(Qt::black, 0.06), QPointF(0, 1.5), 5}};
}

// A soft shadow without a blur pass: the outline once more, offset and
// translucent, cheap enough for every node of a large board at every frame.
void paintShadow(QPainter& p, const QPainterPath& outline, const QList<Shadow>& shadows) {
    p.save();
    p.setPen(Qt::NoPen);
    for (const Shadow& s : shadows) {
        QColor c = s.color;
        c.setAlphaF(std::min(1.0, c.alphaF() * (1 + s.blur / 10)));
        p.setBrush(c);
        p.drawPath(outline.translated(s.offset + QPointF(0, s.blur / 8)));
    }
    p.restore();
}

bool isBoxShape(const QString& shape) {
    return shape == u"rounded" || shape == u"rect" || shape == u"capsule";
}

// The outline, fill, border and shadow of a node; returns the content area.
QRectF paintShapedContainer(QPainter& p, const CanvasNode& node, const QRectF& box, const QColor& background,
                            bool hovered, bool selected, std::optional<QMarginsF> padding = std::nullopt) {
    const QString shape = node.shape.value_or(QStringLiteral("rounded"));
    const QString border = node.borderStyle.value_or(QStringLiteral("solid"));
    const QColor borderColor = canvasBorderInk(background, hovered, selected);
    const double borderWidth = selected ? 1.5 : 1.2;
    const QList<Shadow> shadows = cardShadow(canvasAccentFor(background), hovered, selected);
    const QMarginsF inset = padding.value_or(CanvasShapePath::shapeInset(node.shape));
    QPainterPath outline;
    if (isBoxShape(shape)) {
        const double r = std::min({shape == u"rect" ? 2.0 : shape == u"capsule" ? 999.0 : 8.0, box.width() / 2,
                                   box.height() / 2});
        outline.addRoundedRect(box, r, r);
        paintShadow(p, outline, shadows);
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawPath(outline);
        if (border == u"dashed") {
            // Dashes run along the content area, inside the padding.
            QPainterPath inner;
            const QRectF ir = box.marginsRemoved(inset);
            inner.addRoundedRect(ir, std::min(r, ir.height() / 2), std::min(r, ir.height() / 2));
            p.setPen(QPen(borderColor, borderWidth));
            p.setBrush(Qt::NoBrush);
            p.drawPath(dashPath(inner));
        } else if (border != u"none") {
            p.setPen(QPen(borderColor, borderWidth));
            p.setBrush(Qt::NoBrush);
            p.drawPath(outline);
        }
    } else {
        outline = CanvasShapePath::getPath(node.shape, QRectF(QPointF(0, 0), box.size())).translated(box.topLeft());
        paintShadow(p, outline, shadows);
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawPath(outline);
        if (border != u"none") {
            p.setPen(QPen(borderColor, borderWidth));
            p.setBrush(Qt::NoBrush);
            p.drawPath(border == u"dashed" ? dashPath(outline) : outline);
        }
    }
    return box.marginsRemoved(inset);
}

QColor backgroundOf(const CanvasNode& node, const CanvasContext& ctx) {
    return canvasParseHex(node.color).value_or(canvasPaperCardBg(ctx.paperColor));
}

QString firstLine(const QString& text) {
    const qsizetype nl = text.indexOf(u'\n');
    return nl < 0 ? text : text.left(nl);
}

void drawElided(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& color,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    p.drawText(r, int(align) | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, r.width()));
}

// QTextLayout breaks lines only at the line separator, not at a typed
// newline.
QString withLineSeparators(QString text) {
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

double laidOutHeight(const QString& text, const QFont& font, double width, double lineHeight, int* lines = nullptr) {
    QTextLayout layout(withLineSeparators(text), font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    if (lines) *lines = count;
    return count * lineHeight * font.pixelSize();
}

// Wrapped text, centred, cut after maxLines with an ellipsis.
void drawWrapped(QPainter& p, const QRectF& r, const QString& plain, const QFont& font, const QColor& color,
                 double lineHeight, int maxLines, bool centred) {
    const QString text = withLineSeparators(plain);
    QTextLayout layout(text, font);
    QTextOption option(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    const double step = lineHeight * font.pixelSize();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(r.width());
        lines.append(line);
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    const double total = lines.size() * step;
    double y = centred ? r.top() + (r.height() - total) / 2 : r.top();
    p.setPen(color);
    p.setFont(font);
    const QFontMetricsF fm(font);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QTextLine& line = lines[i];
        const double baseline = y + (step - fm.height()) / 2;
        if (i == lines.size() - 1 && more) {
            const QString rest = text.mid(line.textStart());
            const QString elided = fm.elidedText(rest.simplified(), Qt::ElideRight, r.width());
            const double w = fm.horizontalAdvance(elided);
            p.drawText(QPointF(centred ? r.left() + (r.width() - w) / 2 : r.left(), baseline + fm.ascent()), elided);
        } else {
            // The layout has placed the line within the width by its alignment.
            line.draw(&p, QPointF(r.left(), baseline - line.y()));
        }
        y += step;
    }
}

}  // namespace tessik::detail_canvas_renderers

QFont CanvasContext::font(double size, int weight) const {
    QFont f;
    if (fontFamily && !fontFamily->isEmpty()) f.setFamily(*fontFamily);
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// --- text fitting --------------------------------------------------------------

CanvasTextFit fitCanvasText(const QString& text, const QFont& base, const QSizeF& available, double lowest) {
    using namespace tessik::detail_canvas_renderers;
    const double baseSize = base.pixelSize();
    CanvasTextFit fit{baseSize, 999};
    if (!(available.width() > 0) || !(available.height() > 0) || !std::isfinite(available.width()) ||
        !std::isfinite(available.height()))
        return fit;
    const auto heightAt = [&](double size) {
        QFont f = base;
        f.setPixelSize(std::max(1, int(std::lround(size))));
        return laidOutHeight(text, f, available.width(), 1.45);
    };
    if (heightAt(baseSize) > available.height() + 0.5) {
        double low = lowest, high = baseSize;
        for (int i = 0; i < 8; ++i) {
            const double mid = (low + high) / 2;
            if (heightAt(mid) > available.height() + 0.5)
                high = mid;
            else
                low = mid;
        }
        fit.size = low;
    }
    // Fonts take whole pixel sizes: the lines are counted at the size drawn,
    // with the half pixel of slack the fit allowed, or a fitted second line
    // would be cut.
    const double drawn = std::max(1.0, double(std::lround(fit.size)));
    fit.maxLines = std::clamp(int((available.height() + 0.5) / (1.45 * drawn)), 1, 999);
    return fit;
}

// --- renderers -------------------------------------------------------------------

void TextNodeRenderer::paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& ctx) const {
    using namespace tessik::detail_canvas_renderers;
    const QColor bg = backgroundOf(node, ctx);
    const QColor fg = canvasTextColorFor(bg);
    const bool selected = ctx.isSelected(node.id);
    const bool hovered = ctx.isHovered(node.id);
    const QString text = node.text.value_or(QString());
    if (node.collapsed) {
        const QRectF area = paintShapedContainer(p, node, box, bg, hovered, selected, QMarginsF(6, 4, 6, 4));
        QString line = firstLine(text);
        if (node.emojiBadge) line = *node.emojiBadge + u' ' + line;
        drawElided(p, area.adjusted(20, 0, 0, 0), line, ctx.font(ctx.fontSize - 1, 500), fg);
        return;
    }
    const QRectF area = paintShapedContainer(p, node, box, bg, hovered, selected, QMarginsF(8, 6, 8, 6));
    p.save();
    p.setClipRect(box);
    if (ctx.isEditing(node.id)) {
        const QFont f = ctx.font(ctx.fontSize, 500);
        drawWrapped(p, area, text.isEmpty() ? QStringLiteral(" ") : text, f, fg, 1.5, 999, true);
        if (ctx.caretVisible) {
            const QString shown = withLineSeparators(text.isEmpty() ? QStringLiteral(" ") : text);
            const int caret = text.isEmpty() ? 0 : std::clamp(ctx.caretPosition.value_or(int(text.size())), 0, int(text.size()));
            QTextLayout layout(shown, f);
            QTextOption option(Qt::AlignHCenter);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            QList<QTextLine> lines;
            while (true) {
                QTextLine l = layout.createLine();
                if (!l.isValid()) break;
                l.setLineWidth(area.width());
                lines.append(l);
            }
            layout.endLayout();
            const double step = 1.5 * f.pixelSize();
            const double top = area.top() + (area.height() - lines.size() * step) / 2;
            // The line holding the caret: a caret at a line's end belongs to it.
            qsizetype at = lines.size() - 1;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (caret < lines[i].textStart() + lines[i].textLength() ||
                    (i == lines.size() - 1 && caret <= lines[i].textStart() + lines[i].textLength())) {
                    at = i;
                    break;
                }
            }
            const double x = text.isEmpty() ? area.center().x() : area.left() + lines[at].cursorToX(caret);
            const double y = top + at * step;
            p.setPen(QPen(QVwithOpacity(fg, 0.6), 2));
            p.drawLine(QPointF(x + 1, y + 2), QPointF(x + 1, y + step - 2));
        }
    } else {
        const bool empty = text.isEmpty();
        QString shown = empty ? QStringLiteral(" ") : text;
        if (node.emojiBadge) shown = *node.emojiBadge + u' ' + shown;
        const CanvasTextFit fit = ctx.views ? ctx.views->textFit(shown, ctx.font(ctx.fontSize), area.size())
                                            : fitCanvasText(shown, ctx.font(ctx.fontSize), area.size());
        drawWrapped(p, area, shown, ctx.font(fit.size), empty ? QVwithOpacity(fg, 0.35) : fg, 1.45, fit.maxLines, true);
    }
    p.restore();
}

void NoteRefNodeRenderer::paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& ctx) const {
    using namespace tessik::detail_canvas_renderers;
    const QString title = node.targetTitle && !node.targetTitle->isEmpty() ? *node.targetTitle
                          : node.targetNoteId && !node.targetNoteId->isEmpty()
                              ? *node.targetNoteId
                              : bilingual(QStringLiteral("Untitled"), QStringLiteral("未命名"));
    const std::optional<QColor> own = canvasParseHex(node.color);
    const QColor bg = own.value_or(canvasPaperCardBg(ctx.paperColor));
    const QColor fg = canvasTextColorFor(bg);
    const QColor muted = QVwithOpacity(fg, 0.55);
    QColor stripe = QColor(0x5B, 0x9B, 0xD5);
    if (own) {
        const QColor hsl = own->toHsl();
        stripe = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), canvasIsDark(*own) ? 0.7f : 0.35f);
    }
    const bool selected = ctx.isSelected(node.id);
    const bool expanded = ctx.expandedNoteRefIds.contains(node.id);
    std::optional<QString> preview;
    if (expanded && node.targetNoteId && ctx.notePreview) preview = ctx.notePreview(*node.targetNoteId);
    const bool collapsed = node.collapsed;
    const QRectF area = paintShapedContainer(p, node, box, bg, ctx.isHovered(node.id), selected,
                                             collapsed ? std::optional<QMarginsF>(QMarginsF()) : std::nullopt);
    p.save();
    p.setClipRect(box);
    const QColor bar = (!collapsed && selected) ? canvasAccentFor(bg) : QVwithOpacity(stripe, 0.6);
    p.fillRect(QRectF(area.left(), area.top(), 4, area.height()), bar);
    const QRectF body = area.adjusted(4, 0, 0, 0);
    const QString badge = node.emojiBadge ? *node.emojiBadge + u' ' : QString();
    if (collapsed) {
        drawElided(p, body.adjusted(28, 0, -8, 0), badge + title, ctx.font(12, 600), fg);
    } else if (body.height() >= 9 && body.height() < 46) {
        drawElided(p, body.adjusted(6, 0, -6, 0), title, ctx.font(11, 600), fg);
    } else if (body.height() >= 46) {
        const double pad = body.height() < 50 ? 4 : 10;
        const QRectF col = body.adjusted(10, pad, -10, -pad);
        drawElided(p, QRectF(col.left() + 22, col.top(), col.width() - 22, 13 * 1.2), badge + title, ctx.font(13, 600),
                   fg);
        // The document icon, as a small sheet outline.
        p.setPen(QPen(muted, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(col.left() + 3, col.top() + 1, 10, 13), 1.5, 1.5);
        const double below = col.top() + 13 * 1.2;
        if (expanded && preview && !preview->isEmpty() && body.height() >= 70) {
            p.setPen(QPen(canvasSubtleInk(bg), 0.5));
            p.drawLine(QPointF(col.left(), below + 7), QPointF(col.right(), below + 7));
            drawWrapped(p, QRectF(col.left(), below + 14, col.width(), col.bottom() - below - 14), *preview,
                        ctx.font(12), muted, 1.5, std::max(1, int((col.bottom() - below - 14) / 18)), false);
        } else if (expanded && (!preview || preview->isEmpty()) && body.height() >= 60) {
            p.setPen(QPen(canvasSubtleInk(bg), 0.5));
            p.drawLine(QPointF(col.left(), below + 7), QPointF(col.right(), below + 7));
            QFont f = ctx.font(11);
            f.setItalic(true);
            drawWrapped(p, QRectF(col.left(), below + 14, col.width(), 32),
                        bilingual(QStringLiteral("Right-click to open note"), QStringLiteral("右键打开笔记")), f, muted,
                        1.3, 2, false);
        }
    }
    p.restore();
}

void GroupNodeRenderer::paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& ctx) const {
    using namespace tessik::detail_canvas_renderers;
    const QColor tint = canvasParseHex(node.color).value_or(QColor(0x90, 0xA4, 0xAE));
    const QString label = node.label.value_or(QString());
    const QColor mix(int(ctx.paperColor.red() + (tint.red() - ctx.paperColor.red()) * 0.12),
                     int(ctx.paperColor.green() + (tint.green() - ctx.paperColor.green()) * 0.12),
                     int(ctx.paperColor.blue() + (tint.blue() - ctx.paperColor.blue()) * 0.12));
    const QColor labelColor = canvasTextColorFor(mix);
    const QColor blue(0x5B, 0x9B, 0xD5);
    QPen pen(QVwithOpacity(tint, 0.35), 1);
    if (ctx.isDropTarget(node.id)) {
        pen = QPen(blue, 2);
        QPainterPath glow;
        glow.addRoundedRect(box.adjusted(-2, -2, 2, 2), 16, 16);
        paintShadow(p, glow, {{QVwithOpacity(blue, 0.28), QPointF(), 14}});
    } else if (ctx.isSelected(node.id)) {
        pen = QPen(blue, 1.5);
        QPainterPath glow;
        glow.addRoundedRect(box.adjusted(-1, -1, 1, 1), 15, 15);
        paintShadow(p, glow, {{QVwithOpacity(blue, 0.15), QPointF(), 10}});
    }
    p.setPen(pen);
    p.setBrush(QVwithOpacity(tint, 0.12));
    p.drawRoundedRect(box, 14, 14);
    if (!label.isEmpty() || node.emojiBadge) {
        const QFont f = ctx.font(12, 600);
        const QString chip = (node.emojiBadge ? *node.emojiBadge + (label.isEmpty() ? QString() : QStringLiteral(" "))
                                              : QString()) +
                             label;
        const QFontMetricsF fm(f);
        const double maxW = std::max(0.0, box.width() - 20 - 16);
        const double w = std::min(fm.horizontalAdvance(chip), maxW) + 16;
        const QRectF chipRect(box.left() + 10, box.top() + 8, w, fm.height() + 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QVwithOpacity(tint, 0.18));
        p.drawRoundedRect(chipRect, 10, 10);
        drawElided(p, chipRect.adjusted(8, 3, -8, -3), chip, f, labelColor);
    }
}

void ImageNodeRenderer::paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& ctx) const {
    using namespace tessik::detail_canvas_renderers;
    const QColor bg = backgroundOf(node, ctx);
    const QColor fg = canvasTextColorFor(bg);
    const QString mime = node.mime.value_or(QString());
    const bool isImage = mime.isEmpty() || mime.startsWith(u"image/");
    const QString name = node.resourceId.value_or(QStringLiteral("file"));
    const bool selected = ctx.isSelected(node.id), hovered = ctx.isHovered(node.id);
    if (node.collapsed) {
        const QRectF area = paintShapedContainer(p, node, box, bg, hovered, selected, QMarginsF(10, 6, 10, 6));
        drawElided(p, area.adjusted(20, 0, 0, 0), (node.emojiBadge ? *node.emojiBadge + u' ' : QString()) + name,
                   ctx.font(ctx.fontSize - 1, 500), fg);
        return;
    }
    const QRectF area = paintShapedContainer(p, node, box, bg, hovered, selected);
    p.save();
    QPainterPath clip = CanvasShapePath::getPath(node.shape, QRectF(QPointF(), box.size())).translated(box.topLeft());
    p.setClipPath(clip);
    const double w = area.width(), h = area.height();
    const CanvasNodeViewCache::Entry* entry = nullptr;
    if (isImage && ctx.views) entry = &ctx.views->image(node, ctx.loadResource);
    const auto drawIcon = [&](double size, const QColor& color, const QPointF& centre) {
        // A framed sheet stands for the file and picture icons.
        p.setPen(QPen(color, std::max(1.0, size / 12)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(centre.x() - size * 0.4, centre.y() - size / 2, size * 0.8, size), size / 8, size / 8);
    };
    if (isImage && entry && entry->loading) {
        p.setPen(QPen(QVwithOpacity(fg, 0.3), 2));
        p.drawArc(QRectF(area.center() - QPointF(12, 12), QSizeF(24, 24)), 90 * 16, 270 * 16);
    } else if (isImage && entry && !entry->image.isNull() && !entry->error) {
        const QSizeF img = entry->image.size();
        const double scale = std::max(w / img.width(), h / img.height());
        const QSizeF drawn = img * scale;
        p.drawImage(QRectF(area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), entry->image);
    } else if (isImage) {
        const QString error = entry && entry->error
                                  ? *entry->error
                                  : bilingual(QStringLiteral("Failed to load image"), QStringLiteral("图片加载失败"));
        if (h >= 28) {
            const double icon = h >= 70 ? 28 : h >= 40 ? 20 : 14;
            const bool withText = h >= 50 && w >= 70;
            const double total = icon + (withText ? 4 + 28 : 0);
            const double top = area.center().y() - total / 2;
            drawIcon(icon, QVwithOpacity(fg, 0.25), QPointF(area.center().x(), top + icon / 2));
            if (withText)
                drawWrapped(p, QRectF(area.left() + 6, top + icon + 4, w - 12, 28), error, ctx.font(11),
                            QVwithOpacity(fg, 0.35), 1.2, 2, true);
        } else {
            drawIcon(std::clamp(h - 2, 6.0, 18.0), QVwithOpacity(fg, 0.25), area.center());
        }
    } else {
        if (h >= 28) {
            const QRectF in = area.adjusted(h >= 50 ? 12 : 4, h >= 50 ? 12 : 4, h >= 50 ? -12 : -4, h >= 50 ? -12 : -4);
            const double icon = h >= 90 ? 36 : h >= 50 ? 22 : 16;
            const bool withName = h >= 60 && w >= 80;
            const bool withType = h >= 110 && w >= 100 && !mime.isEmpty();
            const double total = icon + (withName ? 6 + 16 : 0) + (withType ? 14 : 0);
            double y = in.center().y() - total / 2;
            drawIcon(icon, QVwithOpacity(fg, 0.5), QPointF(in.center().x(), y + icon / 2));
            y += icon;
            if (withName) {
                drawElided(p, QRectF(in.left(), y + 6, in.width(), 16), name, ctx.font(ctx.fontSize - 1, 500),
                           QVwithOpacity(fg, 0.7), Qt::AlignCenter);
                y += 22;
            }
            if (withType)
                drawElided(p, QRectF(in.left(), y + 2, in.width(), 12), mime.mid(mime.lastIndexOf(u'/') + 1).toUpper(),
                           ctx.font(10), QVwithOpacity(fg, 0.35), Qt::AlignCenter);
        } else {
            drawIcon(std::clamp(h - 2, 6.0, 18.0), QVwithOpacity(fg, 0.5), area.center());
        }
    }
    p.restore();
    if (node.emojiBadge) {
        const QFont f = ctx.font(14);
        const QFontMetricsF fm(f);
        const QRectF badge(box.left() + 6, box.top() + 6, fm.horizontalAdvance(*node.emojiBadge) + 4, fm.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QVwithOpacity(bg, 0.85));
        p.drawRoundedRect(badge, 4, 4);
        drawElided(p, badge.adjusted(2, 2, -2, -2), *node.emojiBadge, f, fg, Qt::AlignCenter);
    }
}

WebEmbedCardLayout webEmbedCardLayout(double w, double h, double c, bool thumbnailOrLoading, bool hasDescription) {
    WebEmbedCardLayout l;
    if (h < 48 || w < 110) {
        l.compact = true;
        return l;
    }
    l.showThumbnail = thumbnailOrLoading && h >= 130 && w >= 160;
    l.thumbnailHeight = l.showThumbnail ? std::clamp(h / 2, 60.0, 160.0) : 0;
    l.textHeight = h - l.thumbnailHeight - 12;
    l.showFooter = w >= 130 && l.textHeight >= 20;
    const double footer = l.showFooter ? 22 : 0;
    l.titleLines = l.textHeight - footer >= 36 ? 2 : 1;
    l.showDescription = hasDescription && w >= 160 && l.textHeight - 1.3 * c * l.titleLines - footer >= 20;
    return l;
}

namespace tessik::detail_canvas_renderers {

QString webTitle(const CanvasNode& node) {
    if (node.embedTitle && !node.embedTitle->trimmed().isEmpty()) return *node.embedTitle;
    if (node.url) return *node.url;
    return bilingual(QStringLiteral("Loading preview…"), QStringLiteral("加载预览…"));
}

QString webHost(const CanvasNode& node) {
    if (node.embedSiteName && !node.embedSiteName->trimmed().isEmpty()) return *node.embedSiteName;
    if (!node.url) return QString();
    const QUrl url(*node.url);
    if (url.isValid() && !url.host().isEmpty()) return url.host();
    return *node.url;
}

bool webDescription(const CanvasNode& node) {
    return node.embedDescription && !node.embedDescription->trimmed().isEmpty();
}

}  // namespace tessik::detail_canvas_renderers

std::optional<QRectF> webEmbedOpenButtonRect(const CanvasNode& node, const QRectF& box, double c,
                                             bool thumbnailOrLoading) {
    if (node.collapsed) return std::nullopt;
    const WebEmbedCardLayout l = webEmbedCardLayout(box.width(), box.height(), c, thumbnailOrLoading,
                                                    tessik::detail_canvas_renderers::webDescription(node));
    if (l.compact || !l.showFooter) return std::nullopt;
    const double bottom = box.bottom() - 6;
    return QRectF(box.right() - 10 - 20, bottom - 22 + 3, 20, 16);
}

void WebEmbedNodeRenderer::paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& ctx) const {
    using namespace tessik::detail_canvas_renderers;
    const QColor bg = backgroundOf(node, ctx);
    const QColor fg = canvasTextColorFor(bg);
    const bool selected = ctx.isSelected(node.id), hovered = ctx.isHovered(node.id);
    const QString title = webTitle(node);
    const double c = ctx.fontSize;
    const auto drawLink = [&](const QPointF& at, double size, const QColor& color) {
        p.setPen(QPen(color, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(at.x(), at.y() + size * 0.3, size * 0.55, size * 0.4), size * 0.2, size * 0.2);
        p.drawRoundedRect(QRectF(at.x() + size * 0.45, at.y() + size * 0.3, size * 0.55, size * 0.4), size * 0.2,
                          size * 0.2);
    };
    if (node.collapsed) {
        const QRectF area = paintShapedContainer(p, node, box, bg, hovered, selected, QMarginsF(10, 6, 10, 6));
        drawLink(QPointF(area.left(), area.center().y() - 7), 14, QVwithOpacity(fg, 0.45));
        drawElided(p, area.adjusted(20, 0, 0, 0), title, ctx.font(c - 1, 500), fg);
        return;
    }
    const CanvasNodeViewCache::Entry* thumb = ctx.views ? &ctx.views->thumbnail(node, ctx.loadResource) : nullptr;
    const bool hasThumb = thumb && !thumb->image.isNull();
    const bool loading = thumb && thumb->loading;
    const QRectF area = paintShapedContainer(p, node, box, bg, hovered, selected, QMarginsF());
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    p.setClipPath(clip);
    const double w = area.width(), h = area.height();
    const WebEmbedCardLayout l = webEmbedCardLayout(w, h, c, hasThumb || loading, webDescription(node));
    if (l.compact) {
        const QRectF row = area.adjusted(8, 4, -8, -4);
        drawLink(QPointF(row.left(), row.center().y() - 6), 12, QVwithOpacity(fg, 0.5));
        drawElided(p, row.adjusted(18, 0, 0, 0), title, ctx.font(c - 1, 500), fg);
        p.restore();
        return;
    }
    double y = area.top();
    if (l.showThumbnail) {
        const QRectF t(area.left(), y, w, l.thumbnailHeight);
        p.fillRect(t, QVwithOpacity(fg, 0.06));
        if (hasThumb) {
            const QSizeF img = thumb->image.size();
            const double scale = std::max(t.width() / img.width(), t.height() / img.height());
            p.save();
            p.setClipRect(t, Qt::IntersectClip);
            p.drawImage(QRectF(t.center() - QPointF(img.width() * scale / 2, img.height() * scale / 2), img * scale),
                        thumb->image);
            p.restore();
        } else {
            p.setPen(QPen(QVwithOpacity(fg, 0.3), 2));
            p.drawArc(QRectF(t.center() - QPointF(9, 9), QSizeF(18, 18)), 90 * 16, 270 * 16);
        }
        y += l.thumbnailHeight;
    }
    const QRectF text(area.left() + 10, y + 6, w - 20, h - l.thumbnailHeight - 12);
    const QFont titleFont = ctx.font(c, 600);
    const double titleH = std::min(text.height(), 1.25 * c * l.titleLines);
    drawWrapped(p, QRectF(text.left(), text.top(), text.width(), titleH), title, titleFont, fg, 1.25, l.titleLines,
                false);
    if (l.showDescription) {
        const double top = text.top() + titleH + 4;
        const double bottom = text.bottom() - (l.showFooter ? 22 : 0);
        drawWrapped(p, QRectF(text.left(), top, text.width(), bottom - top), node.embedDescription->trimmed(),
                    ctx.font(c - 2), QVwithOpacity(fg, 0.7), 1.3, std::clamp(int((bottom - top) / (1.3 * (c - 2))), 1, 4),
                    false);
    }
    if (l.showFooter) {
        const QRectF footer(text.left(), text.bottom() - 22, text.width(), 22);
        drawLink(QPointF(footer.left(), footer.center().y() - 5.5), 11, QVwithOpacity(fg, 0.45));
        drawElided(p, footer.adjusted(15, 0, -26, 0), webHost(node), ctx.font(c - 3), QVwithOpacity(fg, 0.55));
        // The open button: an arrow leaving a box.
        const QRectF b(footer.right() - 16, footer.center().y() - 6, 12, 12);
        p.setPen(QPen(QVwithOpacity(fg, 0.55), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(b.adjusted(0, 3, -3, 0));
        p.drawLine(QPointF(b.right() - 5, b.top()), b.topRight());
        p.drawLine(b.topRight(), QPointF(b.right(), b.top() + 5));
        p.drawLine(b.topRight(), QPointF(b.right() - 6, b.top() + 6));
    }
    p.restore();
}

QString UnknownNodeRenderer::text() {
    return bilingual(QStringLiteral("Unsupported node type"), QStringLiteral("不支持的节点类型"));
}

void UnknownNodeRenderer::paint(QPainter& p, const CanvasNode&, const QRectF& box, const CanvasContext& ctx) const {
    p.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 1));
    p.setBrush(QColor(0xF5, 0xF5, 0xF5));
    p.drawRoundedRect(box, 6, 6);
    tessik::detail_canvas_renderers::drawWrapped(p, box.adjusted(12, 12, -12, -12), text(), ctx.font(12),
                                                 QColor(0x75, 0x75, 0x75), 1.3, 3, true);
}

// --- registry ------------------------------------------------------------------

CanvasNodeRendererRegistry& CanvasNodeRendererRegistry::instance() {
    static CanvasNodeRendererRegistry registry;
    return registry;
}

void CanvasNodeRendererRegistry::registerRenderer(const QString& type, std::shared_ptr<const CanvasNodeRenderer> r) {
    renderers_[type] = std::move(r);
}

const CanvasNodeRenderer& CanvasNodeRendererRegistry::get(const QString& type) const {
    const auto it = renderers_.find(type);
    return it == renderers_.end() ? static_cast<const CanvasNodeRenderer&>(fallback_) : *it->second;
}

void registerBuiltInCanvasRenderers() {
    auto& registry = CanvasNodeRendererRegistry::instance();
    if (registry.hasRenderer()) return;
    registry.registerRenderer(QStringLiteral("text"), std::make_shared<TextNodeRenderer>());
    registry.registerRenderer(QStringLiteral("note_ref"), std::make_shared<NoteRefNodeRenderer>());
    registry.registerRenderer(QStringLiteral("group"), std::make_shared<GroupNodeRenderer>());
    registry.registerRenderer(QStringLiteral("image"), std::make_shared<ImageNodeRenderer>());
    registry.registerRenderer(QStringLiteral("web_embed"), std::make_shared<WebEmbedNodeRenderer>());
}

// --- node view cache -------------------------------------------------------------

CanvasNodeViewCache::CanvasNodeViewCache() : alive_(std::make_shared<CanvasNodeViewCache*>(this)) {}

CanvasNodeViewCache::~CanvasNodeViewCache() { *alive_ = nullptr; }

const CanvasNodeViewCache::Entry& CanvasNodeViewCache::image(const CanvasNode& node, const Loader& loader) {
    return load(images_, node.id, node.resourceId, loader, false);
}

const CanvasNodeViewCache::Entry& CanvasNodeViewCache::thumbnail(const CanvasNode& node, const Loader& loader) {
    return load(thumbnails_, node.id, node.embedThumbnailResourceId, loader, true);
}

CanvasNodeViewCache::Entry& CanvasNodeViewCache::load(QHash<QString, Entry>& map, const QString& nodeId,
                                                      const std::optional<QString>& resourceId, const Loader& loader,
                                                      bool isThumbnail) {
    const bool fresh = !map.contains(nodeId);
    Entry& e = map[nodeId];
    const bool none = !resourceId || resourceId->isEmpty();
    if (none) {
        if (isThumbnail) {
            e.bytes.reset();
            e.image = QImage();
            e.loadedId.reset();
        } else {
            e.loading = false;
            e.error = bilingual(QStringLiteral("No resource"), QStringLiteral("无资源"));
        }
        return e;
    }
    // A failed load leaves loadedId as it was, so the next paint tries again;
    // a load under way is not started twice.
    if (e.loading || (!fresh && e.loadedId == resourceId && !e.error)) return e;
    if (!fresh && e.error && e.loadedId == resourceId) return e;
    e.loading = true;
    e.error.reset();
    const quint64 generation = ++e.generation;
    const QString id = *resourceId;
    std::weak_ptr<CanvasNodeViewCache*> alive = alive_;
    QHash<QString, Entry>* mapPtr = &map;
    const auto answer = [alive, mapPtr, nodeId, id, generation, isThumbnail](std::optional<QByteArray> bytes) {
        const auto guard = alive.lock();
        if (!guard || !*guard) return;  // the view went away meanwhile
        auto it = mapPtr->find(nodeId);
        if (it == mapPtr->end() || it->generation != generation) return;
        Entry& entry = *it;
        entry.loading = false;
        if (bytes && !bytes->isEmpty()) {
            entry.bytes = *bytes;
            entry.image = QImage::fromData(*bytes);
            entry.loadedId = id;
        } else if (isThumbnail) {
            entry.bytes.reset();
            entry.image = QImage();
            entry.loadedId = id;
        } else {
            entry.error = bilingual(QStringLiteral("Failed to load image"), QStringLiteral("图片加载失败"));
            entry.loadedId = id;
        }
        if ((*guard)->onLoaded_) (*guard)->onLoaded_();
    };
    if (!loader) {
        e.loading = false;
        if (!isThumbnail) e.error = bilingual(QStringLiteral("Failed to load image"), QStringLiteral("图片加载失败"));
        e.loadedId = id;
        return e;
    }
    try {
        loader(id, answer);
    } catch (...) {
        e.loading = false;
        if (!isThumbnail) e.error = bilingual(QStringLiteral("Failed to load image"), QStringLiteral("图片加载失败"));
        e.loadedId = id;
    }
    return map[nodeId];
}

CanvasTextFit CanvasNodeViewCache::textFit(const QString& text, const QFont& base, const QSizeF& available) {
    const QString key = text + QChar(0x1F) + base.key() + QChar(0x1F) + QString::number(available.width(), 'f', 1) +
                        QChar(0x1F) + QString::number(available.height(), 'f', 1);
    if (const auto it = fits_.constFind(key); it != fits_.constEnd()) return *it;
    // Boards are edited one card at a time: a full cache is cleared rather
    // than aged.
    if (fits_.size() > 20000) fits_.clear();
    const CanvasTextFit fit = fitCanvasText(text, base, available);
    fits_.insert(key, fit);
    return fit;
}

void CanvasNodeViewCache::retainOnly(const QSet<QString>& nodeIds) {
    images_.removeIf([&](const auto& it) { return !nodeIds.contains(it.key()); });
    thumbnails_.removeIf([&](const auto& it) { return !nodeIds.contains(it.key()); });
}
