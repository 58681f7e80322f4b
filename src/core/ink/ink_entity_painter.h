#pragma once
// Draws one drawing entity (a stroke, a filled shape or a text box). Every
// place that shows a drawing goes through here, so a stroke looks the same
// on screen, in tiles, in exports, in print and in thumbnails.
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"
#include "models/ink/ink_tool.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>

#include <optional>

class QPainter;

struct EntityPaintContext {
    bool isLive = false;  // the stroke is still being drawn
};

class EntityPainter {
public:
    virtual ~EntityPainter() = default;
    // Draws nothing for an entity of another class.
    virtual void paintEntity(QPainter* painter, const InkEntity& entity, const EntityPaintContext& context) const = 0;
};

// The painter of a kind; null for the kinds no painter draws (shapeRect,
// shapeEllipse, shapeLine, shapeArrow, bezierStroke).
const EntityPainter* entityPainterFor(InkEntityKind kind);

// Paints one stroke as the committed drawing, a tile or the live stroke does.
void paintInkStroke(QPainter* painter, const InkStroke& stroke, bool isLive);

// The closed outline of a stroke; none for an eraser stroke or one without
// points.
std::optional<QPainterPath> strokeOutlinePath(const InkStroke& stroke, bool isComplete);

// The per-tool shape of a stroke.
struct InkToolProfile {
    double thinning = 0.5;
    double smoothing = 0.5;
    double streamline = 0.5;
    double opacity = 1.0;  // factor on the colour's alpha
};
InkToolProfile inkToolProfile(InkTool tool);

// Draws an offscreen layer at device position `at` with one alpha (0..255)
// over all its pixels, rounded per channel as a layer paint of that alpha.
void drawInkLayer(QPainter* painter, QImage layer, QPoint at, int alpha);

// A numeric weight (clamped to 100..900) as one of the nine font weights.
QFont::Weight resolveInkFontWeight(int weight);
