#pragma once
// Ink canvas blocks: paragraphs whose "qvBlockType" is "ink_canvas", shown as
// a drawing surface over their own invisible text at the block's outer
// height, rounded up to the rule unit on lined paper.
#include "models/ink/ink_canvas_attrs.h"
#include "widgets/blocks/block_component_frame.h"
#include "widgets/blocks/ink_canvas_block_hooks.h"
#include "widgets/rich_doc_editor/framework/components.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>

class CanvasInkRenderer;

namespace blocks {

// The paragraph's view model with the block's attributes, compared whole:
// the attributes' own equality leaves out placement (alignment, page mode),
// and a page mode change must lay the block out again.
struct InkCanvasViewModel : docedit::TextViewModel {
    InkCanvasAttrs attrs;
    bool equals(const docedit::ViewModel& o) const override;
};

// The attributes a claimed node carries: an attribute value, a JSON object
// read leniently, else the defaults.
InkCanvasAttrs inkCanvasAttrsOf(const docedit::DocumentNode& node);

class QVInkCanvasBlockBuilder : public HostedComponentBuilder {
public:
    explicit QVInkCanvasBlockBuilder(BlockHostPtr host) : HostedComponentBuilder(std::move(host)) {}
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index, const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
    bool claims(const QString& id) const { return inkBlockIds_.contains(id); }

private:
    mutable QSet<QString> inkBlockIds_;
    mutable QHash<QString, docedit::NodePtr> inkNodes_;
};

// The surface over the invisible paragraph.
class InkCanvasBlockComponent : public docedit::Component {
public:
    InkCanvasBlockComponent(std::unique_ptr<docedit::Component> paragraph, std::shared_ptr<InkCanvasViews> views,
                            QString key, InkCanvasAttrs attrs, BlockHostPtr host);
    ~InkCanvasBlockComponent() override;
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter*, const docedit::PaintContext&) const override {}
    QRectF rectForPosition(const docedit::NodePosition&) const override { return QRectF(0, 0, 0, height_); }
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const override;
    docedit::NodePosition positionEntering(qreal, bool fromAbove) const override;
    QQuickItem* item() const override;
    Qt::CursorShape cursorAt(const QPointF&) const override { return Qt::ArrowCursor; }
    CanvasInkRenderer* surface() const;

private:
    std::unique_ptr<docedit::Component> paragraph_;
    std::shared_ptr<InkCanvasViews> views_;
    QString key_;
    InkCanvasAttrs attrs_;
    BlockHostPtr host_;
    qreal width_ = 0;
    qreal height_ = 0;
};

}  // namespace blocks
