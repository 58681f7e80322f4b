#pragma once
#include "core/doc_editor/document_position.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>

#include <optional>

class QObject;

// Where the view lays the document out. Rectangles are in content
// coordinates: the top of the scrolled content (document padding included)
// is 0, whatever the scroll offset.
class EditorLayoutPort {
public:
    virtual ~EditorLayoutPort() = default;
    virtual std::optional<QRectF> rectForPosition(const docedit::DocumentPosition& position) = 0;
    // The editor's own box in global coordinates; none before it is laid out.
    virtual std::optional<QRectF> editorGlobalRect() const = 0;
    // The document position nearest to a global point, and a node's laid-out
    // box in global coordinates; none where the view cannot tell.
    virtual std::optional<docedit::DocumentPosition> positionAtGlobal(const QPointF&) { return std::nullopt; }
    virtual std::optional<QRectF> nodeGlobalRect(const QString&) { return std::nullopt; }
    // A block's top edge in the coordinates of rectForPosition, without
    // laying the block out; none where the view cannot tell.
    virtual std::optional<double> blockTop(const QString&) const { return std::nullopt; }
    // The overlay nearest to the editor (the window's content); null without one.
    virtual QObject* nearestOverlay() const { return nullptr; }
};
