#include "ui/graph/graph_sprite_layer.h"

#include "ui/graph/graph_scene_shader.h"

#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGMaterial>
#include <QtQuick/QSGNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTexture>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

GraphSpriteAtlas::GraphSpriteAtlas(int pageSize, int maxPages) : pageSize_(pageSize), maxPages_(maxPages) {}

std::optional<GraphSpriteAtlas::Place> GraphSpriteAtlas::place(const GraphSpriteKey& key) {
    if (const auto it = places_.constFind(key); it != places_.constEnd()) return *it;
    const QImage picture = GraphPainter::spritePicture(key);
    // A pixel apart, so no neighbour shows at a sprite's edge.
    const int w = picture.width() + 1, h = picture.height() + 1;
    if (w > pageSize_ || h > pageSize_) return std::nullopt;
    if (pages_.empty() || !fits(pages_.back(), w, h)) {
        if (!pages_.empty()) {
            // The next shelf of the same page, or a new page.
            Page& last = pages_.back();
            if (last.shelfY + last.shelfHeight + h <= pageSize_) {
                last.shelfY += last.shelfHeight;
                last.shelfX = 0;
                last.shelfHeight = 0;
            }
        }
        if (pages_.empty() || !fits(pages_.back(), w, h)) {
            if (int(pages_.size()) >= maxPages_) return std::nullopt;
            Page page;
            page.image = QImage(pageSize_, pageSize_, QImage::Format_ARGB32_Premultiplied);
            page.image.fill(Qt::transparent);
            pages_.push_back(std::move(page));
        }
    }
    Page& page = pages_.back();
    const QRect rect(page.shelfX, page.shelfY, picture.width(), picture.height());
    {
        QPainter p(&page.image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        QImage plain = picture;
        plain.setDevicePixelRatio(1);
        p.drawImage(rect.topLeft(), plain);
    }
    page.shelfX += w;
    page.shelfHeight = std::max(page.shelfHeight, h);
    ++page.version;
    ++made_;
    const Place placed{int(pages_.size()) - 1, rect};
    places_.insert(key, placed);
    return placed;
}

bool GraphSpriteAtlas::fits(const Page& page, int w, int h) const {
    return page.shelfX + w <= pageSize_ && page.shelfY + std::max(page.shelfHeight, h) <= pageSize_;
}

void GraphSpriteAtlas::clear() {
    pages_.clear();
    places_.clear();
}

namespace tessik::detail_graph_sprite_layer {

// A corner of a sprite's rectangle in the mesh.
struct SpriteVertex {
    float x, y;
    float u, v;
    float opacity;
};

const QSGGeometry::AttributeSet& spriteAttributes() {
    static const QSGGeometry::Attribute attrs[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType, QSGGeometry::TexCoordAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
    };
    static const QSGGeometry::AttributeSet set{3, int(sizeof(SpriteVertex)), attrs};
    return set;
}

class SpriteShader : public graph_scene::MatrixOpacityShader {
public:
    SpriteShader() : MatrixOpacityShader(QStringLiteral("graph_sprite")) {}
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* material,
                            QSGMaterial*) override;
};

class SpriteMaterial : public QSGMaterial {
public:
    // A mesh drawn as it is: merging would copy every vertex each frame.
    SpriteMaterial() { setFlag(Blending); setFlag(NoBatching); }
    QSGMaterialType* type() const override {
        static QSGMaterialType kind;
        return &kind;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override { return new SpriteShader; }
    int compare(const QSGMaterial* other) const override {
        const auto* o = static_cast<const SpriteMaterial*>(other);
        return texture_ == o->texture_ ? 0 : (texture_ < o->texture_ ? -1 : 1);
    }
    QSGTexture* texture_ = nullptr;
};

void SpriteShader::updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* material,
                                      QSGMaterial*) {
    if (binding != 1) return;
    QSGTexture* t = static_cast<SpriteMaterial*>(material)->texture_;
    if (!t) return;
    t->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    *texture = t;
}

// A run of sprites from one atlas page, in drawing order.
class RunNode : public QSGGeometryNode {
public:
    RunNode() : geometry_(spriteAttributes(), 0) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
        setGeometry(&geometry_);
        setMaterial(&material_);
    }
    QSGGeometry geometry_;
    SpriteMaterial material_;
    std::vector<SpriteVertex> vertices_;
    int page_ = -1;
    // The vertices the geometry's last frame drew.
    int used_ = 0;
};

// The sprites' pictures in an atlas of the layer's own, drawn as runs of
// textured rectangles.
class MeshRoot : public QSGNode {
public:
    ~MeshRoot() override { removeAllChildNodes(); }
    GraphSpriteAtlas atlas_;
    std::vector<std::unique_ptr<QSGTexture>> textures_;
    std::vector<int> uploaded_;  // each page's version its texture holds
    std::vector<std::unique_ptr<RunNode>> runs_;
};

void buildMesh(MeshRoot& root, QQuickWindow* w, const GraphPainter& painter, const QSizeF& size, qreal dpr) {
    for (auto& run : root.runs_) run->vertices_.clear();
    size_t runsUsed = 0;
    bool full = false;
    const auto pass = [&] {
        runsUsed = 0;
        full = false;
        for (auto& run : root.runs_) run->vertices_.clear();
        const double inv = 1.0 / root.atlas_.pageSize();
        painter.forEachSprite(size, dpr, [&](const GraphSprite& s) {
            const std::optional<GraphSpriteAtlas::Place> at = root.atlas_.place(s.key);
            if (!at) {
                full = true;
                return;
            }
            if (runsUsed == 0 || root.runs_[runsUsed - 1]->page_ != at->page) {
                if (runsUsed == root.runs_.size()) root.runs_.push_back(std::make_unique<RunNode>());
                root.runs_[runsUsed]->page_ = at->page;
                root.runs_[runsUsed]->vertices_.clear();
                ++runsUsed;
            }
            auto& out = root.runs_[runsUsed - 1]->vertices_;
            const float x0 = float(s.topLeft.x()), y0 = float(s.topLeft.y());
            const float x1 = float(s.topLeft.x() + at->rect.width() / dpr), y1 = float(s.topLeft.y() + at->rect.height() / dpr);
            const float u0 = float(at->rect.left() * inv), v0 = float(at->rect.top() * inv);
            const float u1 = float((at->rect.left() + at->rect.width()) * inv), v1 = float((at->rect.top() + at->rect.height()) * inv);
            const float o = float(s.opacity);
            out.push_back({x0, y0, u0, v0, o});
            out.push_back({x1, y0, u1, v0, o});
            out.push_back({x0, y1, u0, v1, o});
            out.push_back({x1, y0, u1, v0, o});
            out.push_back({x1, y1, u1, v1, o});
            out.push_back({x0, y1, u0, v1, o});
        });
    };
    pass();
    if (full) {
        // Pictures of frames gone by fill the atlas: start it again with
        // this frame's alone.
        root.atlas_.clear();
        pass();
    }
    // Each page's picture as a texture, made again when sprites were added.
    const int pages = root.atlas_.pageCount();
    root.textures_.resize(size_t(pages));
    root.uploaded_.resize(size_t(pages), -1);
    for (int k = 0; k < pages; ++k) {
        if (root.textures_[size_t(k)] && root.uploaded_[size_t(k)] == root.atlas_.pageVersion(k)) continue;
        root.textures_[size_t(k)].reset(w->createTextureFromImage(root.atlas_.pageImage(k), QQuickWindow::TextureHasAlphaChannel));
        if (root.textures_[size_t(k)]) root.textures_[size_t(k)]->setFiltering(QSGTexture::Nearest);
        root.uploaded_[size_t(k)] = root.atlas_.pageVersion(k);
    }
    // The runs in order; the ones past this frame's leave the tree.
    for (size_t k = 0; k < root.runs_.size(); ++k) {
        RunNode& run = *root.runs_[k];
        const bool used = k < runsUsed;
        if (!used) {
            if (run.parent()) root.removeChildNode(&run);
            continue;
        }
        if (!run.parent()) root.appendChildNode(&run);
        QSGTexture* t = root.textures_[size_t(run.page_)].get();
        if (run.material_.texture_ != t) {
            run.material_.texture_ = t;
            run.markDirty(QSGNode::DirtyMaterial);
        }
        // Room kept for some growth, so a graph whose visible sprites waver
        // does not allocate each frame; past this frame's vertices a
        // previous one's repeat one point: triangles of no area.
        const int n = int(run.vertices_.size());
        QSGGeometry& g = run.geometry_;
        if (n > g.vertexCount() || (g.vertexCount() > 6 * 1024 && n < g.vertexCount() / 4)) {
            g.allocate(n + n / 2 + 6);
            run.used_ = g.vertexCount();
        }
        auto* out = static_cast<SpriteVertex*>(g.vertexData());
        std::memcpy(out, run.vertices_.data(), size_t(n) * sizeof(SpriteVertex));
        std::fill(out + n, out + std::max(n, run.used_), SpriteVertex{0, 0, 0, 0, 0});
        run.used_ = n;
        run.markDirty(QSGNode::DirtyGeometry);
    }
}

}  // namespace tessik::detail_graph_sprite_layer

GraphSpriteLayer::GraphSpriteLayer(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void GraphSpriteLayer::setSource(Source source) {
    source_ = std::move(source);
    update();
}

bool GraphSpriteLayer::drawsSprites() const { return graph_scene::drawsGeometry(*this); }

QSGNode* GraphSpriteLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    using tessik::detail_graph_sprite_layer::MeshRoot;
    auto* root = static_cast<MeshRoot*>(old);
    QQuickWindow* w = window();
    const std::optional<GraphPaintInput> in = source_ && drawsSprites() ? source_() : std::nullopt;
    if (!in) {
        delete root;
        textures_ = 0;
        return nullptr;
    }
    if (!root) root = new MeshRoot;
    const qreal dpr = w->effectiveDevicePixelRatio();
    tessik::detail_graph_sprite_layer::buildMesh(*root, w, GraphPainter(*in), size(), dpr);
    textures_ = root->atlas_.spriteCount();
    made_ = root->atlas_.made();
    return root;
}
