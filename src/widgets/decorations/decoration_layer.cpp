#include "widgets/decorations/decoration_layer.h"

#include "widgets/decorations/decoration_visuals.h"
#include "widgets/decorations/user_sticker_images.h"

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

#include <algorithm>

QList<PlacedDecoration> placeDecorations(const DecorationLayerInputs& in, const DecorationAnchorResolver* resolver) {
    QList<PlacedDecoration> out;
    for (const Decoration& d : in.decorations) {
        std::optional<QPointF> p;
        if (d.anchor.rel == AnchorRelation::free) p = QPointF(d.anchor.dx, d.anchor.dy);
        else if (resolver) p = resolver->viewportPointFromAnchor(d.anchor);
        if (!p) continue;
        const QSizeF base = decorationBaseSizeForExport(d);
        const QSizeF scaled = base * (d.transform.scale * in.scale);
        const QPointF centre = *p + QPointF(base.width() / 2, base.height() / 2);
        out << PlacedDecoration{d, QRectF(centre - QPointF(scaled.width() / 2, scaled.height() / 2), scaled)};
    }
    // Equal z-indices keep list order: the later one on top.
    std::stable_sort(out.begin(), out.end(), [](const PlacedDecoration& a, const PlacedDecoration& b) {
        return a.decoration.transform.zIndex < b.decoration.transform.zIndex;
    });
    return out;
}

DecorationLayerItem::DecorationLayerItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Read-only for now: presses go to the editor below.
    setAcceptedMouseButtons(Qt::NoButton);
    connect(&UserStickerImages::instance(), &UserStickerImages::changed, this, &DecorationLayerItem::relayout);
}

void DecorationLayerItem::setHost(QObject* host) {
    if (hostObject_ == host) return;
    if (hostObject_) disconnect(hostObject_, nullptr, this, nullptr);
    hostObject_ = host;
    host_ = dynamic_cast<DecorationLayerHost*>(host);
    if (hostObject_ && host_) connect(hostObject_, SIGNAL(decorationLayerChanged()), this, SLOT(relayout()));
    cache_.clear();
    relayout();
    emit hostChanged();
}

void DecorationLayerItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) relayout();
}

QHash<QString, QRectF> DecorationLayerItem::boxes() const {
    QHash<QString, QRectF> out;
    for (const Drawn& d : drawn_) out.insert(d.id, d.box);
    return out;
}

void DecorationLayerItem::relayout() {
    QList<Drawn> drawn;
    if (hostObject_ && host_ && host_->showsDecorations()) {
        const DecorationLayerInputs in = host_->decorationLayerInputs();
        const std::optional<DecorationAnchorResolver> resolver = host_->decorationAnchorResolver();
        const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // Pictures just outside the view are ready for the next scroll.
        const QRectF near = QRectF(0, 0, width(), height()).adjusted(-200, -400, 200, 400);
        QQuickItem* viewport = host_->decorationViewport();
        const QPointF origin = viewport ? viewport->mapToItem(this, QPointF(0, 0)) : QPointF(0, 0);
        QHash<QString, QImage> kept;
        for (const PlacedDecoration& placed : placeDecorations(in, resolver ? &*resolver : nullptr)) {
            const Decoration& d = placed.decoration;
            const DecorationVisual v = buildDecorationVisualForExport(d, in.paperColorHex, in.scale, in.noteId);
            const QRectF box = placed.box.translated(origin);
            const QRectF bounds = v.bounds().translated(box.topLeft());
            Drawn entry{d.id, QImage(), bounds.topLeft(), box};
            if (bounds.intersects(near)) {
                const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(qHash(d)).arg(d.id, in.paperColorHex).arg(in.scale).arg(ratio);
                // A user picture that is still loading is drawn again when it arrives.
                const bool cacheable = !isUserStickerId(d.resourceId);
                entry.image = cacheable ? cache_.value(key) : QImage();
                if (entry.image.isNull()) {
                    entry.image = v.toImage(ratio);
                    entry.image.setDevicePixelRatio(ratio);
                }
                if (cacheable) kept.insert(key, entry.image);
            }
            drawn << entry;
        }
        cache_ = std::move(kept);
    }
    QSet<QString> live;
    for (const Drawn& d : drawn) {
        live.insert(d.id);
        QQuickItem*& marker = markers_[d.id];
        if (!marker) {
            marker = new QQuickItem(this);
            marker->setObjectName(QStringLiteral("decoration_") + d.id);
        }
        marker->setPosition(d.box.topLeft());
        marker->setSize(d.box.size());
    }
    for (auto it = markers_.begin(); it != markers_.end();) {
        if (live.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = markers_.erase(it);
    }
    drawn_ = std::move(drawn);
    update();
}

void DecorationLayerItem::paint(QPainter* painter) {
    // Only finished pictures: the layout ran on the UI thread.
    for (const Drawn& d : drawn_) {
        if (!d.image.isNull()) painter->drawImage(d.at, d.image);
    }
}
