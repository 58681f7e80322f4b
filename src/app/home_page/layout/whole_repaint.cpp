#include "app/home_page/layout/whole_repaint.h"

#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRectangleNode>
#include <QtQuick/QSGRendererInterface>

WholeRepaint::WholeRepaint(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void WholeRepaint::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    if (next.size() != old.size()) update();
}

void WholeRepaint::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // The platform window starts an asked-for frame 5 ms on, and the frame
    // that first shows the screen (its lists made in about 4 ms) waited for
    // it. Posted low, the request comes after what the change queued.
    if (change == ItemVisibleHasChanged && data.boolValue && window())
        QCoreApplication::postEvent(window(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

QSGNode* WholeRepaint::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    const QSGRendererInterface* renderer = win ? win->rendererInterface() : nullptr;
    // A hardware renderer draws every frame whole anyway, and a clear quad
    // over the window would only cost it fill.
    if (!renderer || renderer->graphicsApi() != QSGRendererInterface::Software || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGRectangleNode*>(old);
    if (!node) {
        node = win->createRectangleNode();
        // A clear fill over is no fill: the raster engine skips it.
        node->setColor(Qt::transparent);
    }
    node->setRect(boundingRect());
    return node;
}
