#pragma once
// Paints a whole drawing (strokes and other entities) honouring layer order
// and opacity, reusing recorded 1024-unit tiles of an unchanged drawing; and
// the stroke being drawn, on its own, above it.
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <memory>
#include <optional>

class QPainter;

struct InkTileRef {
    int col = 0;
    int row = 0;
    bool operator==(const InkTileRef&) const = default;
};

// Painted tiles, least recently used first; bounded so memory stays fixed
// whatever the drawing's size. Owned by the surface, which invalidates what
// a change touches.
//
// Tiles hold pixels, not recorded display lists: replaying a recorded tile
// rasterises every stroke in it again, which measured about 180 times one
// blit of the frame for 10,000 strokes (bench/ink_painting.cpp), far over a
// frame. Keys and eviction are those of the recorded form; a tile painted
// at another device scale is painted again.
class InkTileCache {
public:
    static constexpr double tileSize = 1024.0;
    static constexpr int maxTiles = 16;

    struct Tile {
        QImage image;  // tileSize × scale pixels square, premultiplied
        double scale = 1;
    };

    // Replaces a tile held under the key; evicts beyond `maxTiles`.
    void put(int col, int row, Tile tile);
    // The tile, made the most recently used; null when none.
    const Tile* touch(int col, int row);
    // Row by row from the top, within a row from the left. A rectangle
    // ending on a tile border does not reach into the next tile.
    static QList<InkTileRef> tilesIntersecting(const QRectF& rect);
    void invalidateRect(const QRectF& rect);
    void clear();
    bool isNotEmpty() const { return !order_.isEmpty(); }
    int size() const { return int(order_.size()); }
    // Keys, least recently used first.
    QList<InkTileRef> keys() const;

private:
    struct Entry {
        InkTileRef key;
        Tile tile;
    };
    qsizetype indexOf(int col, int row) const;
    QList<Entry> order_;  // at most 16: a linear search is the cheapest map
};

class InkCanvasPainter {
public:
    QList<InkStroke> strokes;  // drawing order
    QSizeF canvasSize;
    QColor backgroundColor;  // never painted; a change alone repaints
    InkEntityList extraEntities;
    QList<int> layerOrder;  // bottom first
    QHash<int, double> layerOpacity;
    QPointF originOffset;
    InkTileCache* tileCache = nullptr;
    std::optional<QRectF> visibleRect;

    void paint(QPainter* painter, const QSizeF& size) const;
    // Lists compare as shared data (a new list object repaints).
    bool shouldRepaint(const InkCanvasPainter& old) const;
    // The points' box grown by the width + 2; the zero rectangle for none.
    static QRectF strokeBoundsOf(const InkStroke& stroke);

private:
    bool hasAnyTransparency() const;
    void paintLayered(QPainter* painter) const;
    void paintTiled(QPainter* painter) const;
};

// What a selection's move drags: drawn once into a picture at the scale the
// painter shows it at, then only placed at the pointer on every move (2,000
// strokes painted again each move took two frames). Drawn directly when the
// picture would be too large.
class InkMovingItemsPainter {
public:
    void paint(QPainter* painter, const QList<InkStroke>& strokes, const InkEntityList& extras, QPointF offset);
    void clear();

private:
    QImage image_;
    QRectF bounds_;
    double scale_ = 0;
    const void* strokesKey_ = nullptr;
    const void* extrasKey_ = nullptr;
    qsizetype count_ = -1;
};

// The stroke being drawn; the holder changes as samples arrive.
class ActiveStrokePainter {
public:
    std::shared_ptr<const std::optional<InkStroke>> liveStroke;
    QPointF originOffset;

    void paint(QPainter* painter, const QSizeF& size) const;
    bool shouldRepaint(const ActiveStrokePainter& old) const;
};
