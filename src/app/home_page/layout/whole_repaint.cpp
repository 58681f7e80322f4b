#include "app/home_page/layout/whole_repaint.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRectangleNode>
#include <QtQuick/QSGRendererInterface>

WholeRepaint::WholeRepaint(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void WholeRepaint::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    if (next.size() != old.size()) update();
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
