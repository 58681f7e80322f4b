#include "widgets/canvas/infinite_canvas_painter.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/canvas/canvas_edge_geometry.h"
#include "widgets/canvas/canvas_edge_painter.h"
#include "widgets/canvas/canvas_grid_painter.h"
#include "widgets/canvas/canvas_minimap.h"
#include "widgets/canvas/canvas_smart_guide_painter.h"
#include "widgets/decorations/decoration_handles.h"
#include "widgets/decorations/decoration_visuals.h"

#include <QtCore/QHash>
#include <QtGui/QFontMetricsF>

#include <algorithm>

QColor infiniteCanvasPaper(const InfiniteCanvasSettings& widget) {
    return QVcolorWithFallback(widget.paperColorHex, Qt::white);
}

bool infiniteCanvasShowsMinimap(const InfiniteCanvasWidgetState& state) {
    return state.nodeCount() > 0 && state.editable() && !state.isExporting();
}

std::optional<QSizeF> canvasReadableLabelMinimum(const CanvasNode& node, const std::optional<QString>& fontFamily) {
    if (node.type != u"text" && node.type != u"note_ref") return std::nullopt;
    const QString shape = node.shape.value_or(QStringLiteral("rounded"));
    if (shape != u"rect" && shape != u"rounded") return std::nullopt;
    QString label;
    if (node.isNoteRef()) {
        label = node.targetTitle.value_or(node.targetNoteId.value_or(QString())).trimmed();
    } else {
        label = node.text.value_or(QString()).trimmed();
        if (const qsizetype nl = label.indexOf(u'\n'); nl >= 0) label = label.left(nl);
    }
    if (label.isEmpty()) return std::nullopt;
    QFont f;
    if (fontFamily && !fontFamily->isEmpty()) f.setFamily(*fontFamily);
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return QSizeF(QFontMetricsF(f).horizontalAdvance(label) + 22.4, 20);
}

QRectF canvasNodeScreenBox(const InfiniteCanvasWidgetState& state, const CanvasNode& node) {
    const QPointF tl = state.canvasToScreen(QPointF(node.x, node.y));
    double w = node.width * state.zoom(), h = node.height * state.zoom();
    if (const auto min = canvasReadableLabelMinimum(node, state.widget().fontFamily)) {
        w = std::max(w, min->width());
        h = std::max(h, min->height());
    }
    return QRectF(tl, QSizeF(w, h));
}

namespace tessik::detail_canvas_painter {

// Room around a card's picture for its shadow and glow.
constexpr double kPictureMargin = 6;
// Larger cards, as at a close zoom, are drawn directly.
constexpr double kMaxPictureArea = 400 * 300;

void paintNodeLayer(QPainter& p, const InfiniteCanvasWidgetState& s, const QSizeF& size, const CanvasContext& ctx,
                    const QColor& paper) {
    const CanvasData& d = s.data();
    const QRectF visible = QRectF(s.screenToCanvas(QPointF(0, 0)), s.screenToCanvas(QPointF(size.width(), size.height())))
                               .adjusted(-50, -50, 50, 50);
    QList<const CanvasNode*> order;
    order.reserve(d.nodes.size());
    for (const CanvasNode& n : d.nodes) {
        if (visible.right() > n.x && visible.left() < n.x + n.width && visible.bottom() > n.y &&
            visible.top() < n.y + n.height)
            order.append(&n);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const CanvasNode* a, const CanvasNode* b) { return a->zIndex < b->zIndex; });
    const QColor accent = canvasAccentFor(paper);
    const bool chrome = s.editable();
    auto& registry = CanvasNodeRendererRegistry::instance();
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    const QString look = paper.name(QColor::HexArgb) + QChar(0x1F) + ctx.font(ctx.fontSize).key() + QChar(0x1F) +
                         QString::number(ctx.fontSize) + (interfaceIsChinese() ? QStringLiteral("zh") : QStringLiteral("en"));
    auto* pictures = ctx.views ? &ctx.views->pictures() : nullptr;
    if (pictures)
        for (auto& pic : *pictures) pic.used = false;
    for (const CanvasNode* n : order) {
        const QRectF box = canvasNodeScreenBox(s, *n);
        // Cards whose content loads or is typed into are drawn each time.
        const bool live = n->type == u"image" || n->type == u"web_embed" || ctx.isEditing(n->id) ||
                          (n->isNoteRef() && ctx.expandedNoteRefIds.contains(n->id));
        const bool small = box.width() * box.height() <= kMaxPictureArea;
        if (pictures && !live && small) {
            const int flags = (ctx.isSelected(n->id) ? 1 : 0) | (ctx.isHovered(n->id) ? 2 : 0) |
                              (ctx.isDropTarget(n->id) ? 4 : 0);
            CanvasNode at = *n;
            at.x = at.y = 0;
            CanvasNodeViewCache::Picture& pic = (*pictures)[n->id];
            if (pic.image.isNull() || pic.box != box.size() || pic.flags != flags || pic.ratio != ratio ||
                pic.look != look || !(pic.node == at)) {
                pic.node = at;
                pic.box = box.size();
                pic.flags = flags;
                pic.ratio = ratio;
                pic.look = look;
                const QSizeF full = box.size() + QSizeF(2 * kPictureMargin, 2 * kPictureMargin);
                pic.image = QImage((full * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                pic.image.setDevicePixelRatio(ratio);
                pic.image.fill(Qt::transparent);
                QPainter picture(&pic.image);
                picture.setRenderHints(p.renderHints());
                registry.get(n->type).paint(picture, at, QRectF(QPointF(kPictureMargin, kPictureMargin), box.size()),
                                            ctx);
            }
            pic.used = true;
            p.drawImage(box.topLeft() - QPointF(kPictureMargin, kPictureMargin), pic.image);
        } else {
            p.save();
            registry.get(n->type).paint(p, *n, box, ctx);
            p.restore();
        }
        if (n->pinned) {
            const QRectF badge(box.left() - 8, box.top() - 8, 13, 13);
            p.setPen(QPen(accent, 1));
            p.setBrush(QVwithOpacity(accent, 0.2));
            p.drawEllipse(badge);
            p.setBrush(accent);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(badge.center() - QPointF(2.2, 3), QSizeF(4.4, 4.4)));
            p.setPen(QPen(accent, 1.2));
            p.drawLine(badge.center() + QPointF(0, 1), badge.center() + QPointF(0, 4.5));
        }
        const bool selected = ctx.isSelected(n->id);
        if (selected && chrome) {
            const QRectF r = n->bounds();
            const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
            for (int i = 0; i < 4; ++i) {
                const bool hot = s.hoveredCorner() && int(*s.hoveredCorner()) == i;
                const QPointF c = s.canvasToScreen(corners[i]);
                p.setPen(QPen(hot ? accent : QVwithOpacity(accent, 0.45), 1.5));
                p.setBrush(hot ? accent : paper);
                p.drawRoundedRect(QRectF(c - QPointF(5, 5), QSizeF(10, 10)), 3, 3);
            }
        }
        if ((selected || s.hoveredNodeId() == n->id) && chrome && !s.isExporting()) {
            for (const auto& [side, pt] : allConnectionPoints(n->bounds(), n->shape)) {
                const QPointF c = s.canvasToScreen(pt);
                p.setPen(Qt::NoPen);
                p.setBrush(QVwithOpacity(accent, 0.35));
                p.drawEllipse(c, 6, 6);
                p.setPen(QPen(QVwithOpacity(paper, 0.95), 1.2));
                p.setBrush(accent);
                p.drawEllipse(c, 4.5, 4.5);
            }
        }
    }
    // Only the cards of this frame keep their pictures.
    if (pictures) pictures->removeIf([](const auto& it) { return !it.value().used; });
}

// The hint card in the middle of an empty board.
void paintEmptyGuide(QPainter& p, const QSizeF& size, const QColor& paper, const QColor& ink,
                     const std::optional<QString>& family) {
    QFont big, small;
    if (family && !family->isEmpty()) {
        big.setFamily(*family);
        small.setFamily(*family);
    }
    big.setPixelSize(15);
    small.setPixelSize(13);
    const QString first = bilingual(QStringLiteral("Double-click to add a card"), QStringLiteral("双击空白处创建卡片"));
    const QString second = bilingual(QStringLiteral("Right-click for more"), QStringLiteral("右键查看更多选项"));
    const QFontMetricsF fb(big), fs(small);
    const double textW = std::max(fb.horizontalAdvance(first), fs.horizontalAdvance(second));
    const double textH = fb.height() + 4 + fs.height();
    const QRectF box(QPointF(0, 0), QSizeF(textW + 64, textH + 48));
    const QRectF card = box.translated(QPointF(size.width(), size.height()) / 2 - box.center());
    p.save();
    p.setPen(QPen(QVwithOpacity(ink, 0.12), 1));
    p.setBrush(QVwithOpacity(paper, 0.85));
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.setFont(big);
    p.setPen(QVwithOpacity(ink, 0.5));
    p.drawText(QRectF(card.left(), card.top() + 24, card.width(), fb.height()), Qt::AlignHCenter | Qt::AlignVCenter, first);
    p.setFont(small);
    p.setPen(QVwithOpacity(ink, 0.35));
    p.drawText(QRectF(card.left(), card.top() + 24 + fb.height() + 4, card.width(), fs.height()),
               Qt::AlignHCenter | Qt::AlignVCenter, second);
    p.restore();
}

}  // namespace tessik::detail_canvas_painter

void paintInfiniteCanvas(QPainter& p, const InfiniteCanvasWidgetState& s, const QSizeF& size,
                         const InfiniteCanvasPaintOptions& options) {
    const InfiniteCanvasSettings& w = s.widget();
    const CanvasData& d = s.data();
    const QColor paper = infiniteCanvasPaper(w);
    const QColor ink = QVgetHighContrastInkColor(paper);
    const bool exporting = s.isExporting();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(QPointF(0, 0), size), paper);
    if (s.editable() && !exporting && d.viewport.snapToGrid)
        CanvasGridPainter(s.panOffset(), s.zoom(), 24, 1, QVwithOpacity(ink, 0.15)).paint(p, size);

    QHash<QString, const CanvasNode*> byId;
    byId.reserve(d.nodes.size());
    for (const CanvasNode& n : d.nodes)
        if (!byId.contains(n.id)) byId.insert(n.id, &n);
    CanvasEdgePainter::Inputs edges;
    edges.edges = d.edges;
    edges.getNode = [&byId](const QString& id) { return byId.value(id, nullptr); };
    edges.zoom = s.zoom();
    edges.offset = s.panOffset();
    edges.edgeColor = QVgetSubtleInkColor(paper);
    edges.labelBackground = paper;
    edges.selectedEdgeIds = s.selectedEdgeIds().set();
    edges.hoveredEdgeId = exporting ? std::nullopt : s.hoveredEdgeId();
    edges.hoveredNodeId = exporting ? std::nullopt : s.hoveredNodeId();
    edges.dragPreview = s.edgeDragPreview();
    edges.exportMode = exporting;
    edges.defaultEdgeStyle = d.viewport.defaultEdgeStyle;
    edges.revision = s.revision();
    p.save();
    CanvasEdgePainter(std::move(edges)).paint(p, size);
    p.restore();

    CanvasContext ctx;
    ctx.selectedIds = s.selectedNodeIds().set();
    ctx.editingId = s.editingNodeId();
    ctx.hoveredId = exporting ? std::nullopt : s.hoveredNodeId();
    ctx.dropTargetId = s.dropTargetGroupId();
    ctx.fontFamily = w.fontFamily;
    ctx.fontSize = w.fontSize;
    ctx.paperColor = paper;
    ctx.expandedNoteRefIds = s.expandedNoteRefIds();
    ctx.notePreview = w.notePreview;
    ctx.loadResource = w.loadResource;
    ctx.views = options.views;
    ctx.caretPosition = options.caretPosition;
    tessik::detail_canvas_painter::paintNodeLayer(p, s, size, ctx, paper);

    if (s.smartGuideHit() && s.editable() && !exporting) {
        p.save();
        SmartGuidePainter(*s.smartGuideHit(), s.panOffset(), s.zoom(), QVwithOpacity(ink, 0.85)).paint(p, size);
        p.restore();
    }
    if (s.showsDecorationLayer()) {
        const CanvasDecorationLayerBuild layer = s.buildDecorationLayer();
        const QString paperHex = w.paperColorHex.value_or(QStringLiteral("#FFFFFF"));
        for (const CanvasDecorationPlacement& item : layer.items) {
            if (item.editing) continue;
            p.save();
            p.translate(item.screenRect.topLeft());
            buildDecorationVisualForExport(item.decoration, paperHex, s.zoom(), w.noteId).paint(p);
            p.restore();
        }
        // Several selected have their handles here.
        if (layer.handleIds.size() > 1 || (!options.layerDrawsHandles && !layer.handleIds.isEmpty()))
            for (const CanvasDecorationPlacement& item : layer.items)
                if (layer.handleIds.contains(item.decoration.id))
                    paintDecorationHandles(p, item.screenRect, paper, SelectionHandle::none, false);
    }
    if (const auto marquee = s.marqueeRect(); marquee && !exporting) {
        const QRectF r(s.canvasToScreen(marquee->topLeft()), s.canvasToScreen(marquee->bottomRight()));
        p.setPen(QPen(QVwithOpacity(ink, 0.30), 1));
        p.setBrush(QVwithOpacity(ink, 0.06));
        p.drawRect(r.normalized());
    }
    if (d.nodes.isEmpty() && s.editable() && !exporting) tessik::detail_canvas_painter::paintEmptyGuide(p, size, paper, ink, w.fontFamily);
    if (infiniteCanvasShowsMinimap(s)) {
        const QRectF frame = CanvasMinimap::frameIn(size);
        CanvasMinimap::Inputs in;
        in.data = &d;
        in.zoom = s.zoom();
        in.offset = s.panOffset();
        in.viewSize = size;
        in.paperColor = paper;
        in.inkColor = ink;
        in.hover = options.minimapHover;
        p.save();
        p.translate(frame.topLeft());
        CanvasMinimap::paint(p, in);
        p.restore();
    }
}

QImage renderInfiniteCanvasImage(CanvasData& data, const QSizeF& size, double pixelRatio,
                                 const InfiniteCanvasImageOptions& options) {
    registerBuiltInCanvasRenderers();
    InfiniteCanvasSettings w;
    w.data = &data;
    w.readOnly = true;
    w.initialViewport = options.viewport;
    w.paperColorHex = options.paperColorHex;
    w.fontFamily = options.fontFamily;
    w.fontSize = options.fontSize;
    w.loadResource = options.loadResource;
    InfiniteCanvasWidgetState state(std::move(w));
    state.setViewSize(size);
    state.setExporting(true);
    CanvasNodeViewCache ownViews;
    QImage image((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintInfiniteCanvas(p, state, size, {.views = options.views ? options.views : &ownViews});
    return image;
}
