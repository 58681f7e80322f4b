#pragma once
// A clear cover over a screen that makes the software renderer redraw the
// whole of it in one piece whenever the cover itself changes: as the screen
// shows, as its layer fades, as the window resizes. Then every part of the
// screen is dirty at once, and the renderer adding each part's rectangle to
// its dirty region (several hundred of them, each union costlier than the
// last) took more of a first frame than the drawing. The cover draws
// nothing; other renderers get no node at all. As the screen comes into
// sight, the cover asks for its frame at once.
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

class WholeRepaint : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WholeRepaint(QQuickItem* parent = nullptr);

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
};
