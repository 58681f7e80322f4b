#pragma once
// The note graph's dots, pin badges and labels drawn by the scene graph over
// the painted picture: each a textured rectangle whose picture is made once,
// when its colour, size or text first shows, and kept while it is in use; a
// frame only moves the rectangles and sets their opacity. Painting thousands
// of dots and labels again every frame was most of a large graph's frame.
// The pictures share an atlas and a frame is a few meshes. The software
// scene graph draws no such geometry (and an image node per sprite there
// left sprites unpainted where the picture beneath them was painted again):
// there the painter keeps drawing them.
#include "ui/graph/graph_painter.h"

#include <QtCore/QHash>
#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>

#include <functional>
#include <optional>
#include <vector>

// Sprite pictures packed on shelves of square pages, each placed once.
class GraphSpriteAtlas {
public:
    struct Place {
        int page;
        QRect rect;  // in the page's pixels
    };
    explicit GraphSpriteAtlas(int pageSize = 1024, int maxPages = 8);
    // Where the picture of `key` is, drawn there on its first use; none
    // when it does not fit (larger than a page, or every page full).
    std::optional<Place> place(const GraphSpriteKey& key);
    void clear();
    int pageSize() const { return pageSize_; }
    int pageCount() const { return int(pages_.size()); }
    const QImage& pageImage(int page) const { return pages_[size_t(page)].image; }
    // Grows each time a picture is drawn on the page.
    int pageVersion(int page) const { return pages_[size_t(page)].version; }
    int spriteCount() const { return int(places_.size()); }
    // Pictures drawn since the atlas was made.
    int made() const { return made_; }

private:
    struct Page {
        QImage image;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        int version = 0;
    };
    bool fits(const Page& page, int w, int h) const;
    int pageSize_, maxPages_;
    std::vector<Page> pages_;
    QHash<GraphSpriteKey, Place> places_;
    int made_ = 0;
};

class GraphSpriteLayer : public QQuickItem {
public:
    // What to draw, read at each frame while the GUI thread waits; none
    // draws nothing.
    using Source = std::function<std::optional<GraphPaintInput>()>;

    explicit GraphSpriteLayer(QQuickItem* parent = nullptr);
    void setSource(Source source);
    // Whether this window's scene graph draws the sprites; until it is
    // known, false.
    bool drawsSprites() const;
    // The count of pictures the layer keeps, and the count it has made,
    // as of its last frame.
    int textureCount() const { return textures_; }
    int texturesMade() const { return made_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    Source source_;
    int textures_ = 0;
    int made_ = 0;
};
