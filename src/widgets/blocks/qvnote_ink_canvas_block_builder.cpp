#include "widgets/blocks/qvnote_ink_canvas_block_builder.h"

#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/nodes.h"
#include "core/editor/editor_typography.h"
#include "core/ink/ink_paper.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "widgets/ink_canvas/canvas_ink_renderer.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QThread>

namespace blocks {

InkCanvasViews::~InkCanvasViews() {
    for (const QPointer<CanvasInkRenderer>& v : std::as_const(views_)) delete v.data();
}

CanvasInkRenderer* InkCanvasViews::find(const QString& key) const { return views_.value(key).data(); }

void InkCanvasViews::put(const QString& key, CanvasInkRenderer* view) { views_.insert(key, view); }

void InkCanvasViews::release(const QString& key) {
    if (--users_[key] > 0) return;
    CanvasInkRenderer* view = find(key);
    if (!view) {
        users_.remove(key);
        return;
    }
    // A rebuild lets go of every component before it makes them again.
    std::weak_ptr<InkCanvasViews> self = weak_from_this();
    QMetaObject::invokeMethod(
        view,
        [self, key] {
            auto views = self.lock();
            if (!views || views->users_.value(key) > 0) return;
            views->users_.remove(key);
            if (CanvasInkRenderer* v = views->find(key)) {
                views->views_.remove(key);
                v->setVisible(false);
                v->deleteLater();
            }
        },
        Qt::QueuedConnection);
}

bool InkCanvasViewModel::equals(const docedit::ViewModel& o) const {
    auto other = dynamic_cast<const InkCanvasViewModel*>(&o);
    return other && TextViewModel::equals(o) && attrs == other->attrs && attrs.align == other->attrs.align &&
           attrs.pageMode == other->attrs.pageMode;
}

InkCanvasAttrs inkCanvasAttrsOf(const docedit::DocumentNode& node) {
    const QVariant v = node.meta(QStringLiteral("qvInkCanvasAttrs"));
    if (v.metaType() == QMetaType::fromType<InkCanvasAttrs>()) return v.value<InkCanvasAttrs>();
    if (auto map = doc_codec::metaObject(v)) return InkCanvasAttrs::fromJson(*map);
    return InkCanvasAttrs{};
}

docedit::ViewModelPtr QVInkCanvasBlockBuilder::createViewModel(const docedit::Document& doc, int index,
                                                               const docedit::NodePtr& node) const {
    if (!docedit::nodeAs<docedit::ParagraphNode>(node)) return nullptr;
    const QVariant type = node->meta(QStringLiteral("qvBlockType"));
    if (!host_ || !host_->inkCanvas || type.toString() != QLatin1String("ink_canvas")) {
        inkBlockIds_.remove(node->id());
        inkNodes_.remove(node->id());
        return nullptr;
    }
    const docedit::ViewModelPtr base = frameworkParagraphBuilder().createViewModel(doc, index, node);
    auto* text = dynamic_cast<const docedit::TextViewModel*>(base.get());
    if (!text) return nullptr;
    inkBlockIds_.insert(node->id());
    inkNodes_.insert(node->id(), node);
    auto vm = std::make_shared<InkCanvasViewModel>();
    static_cast<docedit::TextViewModel&>(*vm) = *text;
    vm->attrs = inkCanvasAttrsOf(*node);
    return vm;
}

std::unique_ptr<docedit::Component> QVInkCanvasBlockBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                             const docedit::ViewModel& vm) const {
    auto ink = dynamic_cast<const InkCanvasViewModel*>(&vm);
    if (!ink || !host_ || !host_->inkCanvas || !inkBlockIds_.contains(ink->nodeId) || !inkNodes_.contains(ink->nodeId))
        return nullptr;
    const docedit::TextViewModel& textVm = *ink;
    std::unique_ptr<docedit::Component> paragraph = frameworkParagraphBuilder().createComponent(ctx, textVm);
    if (!paragraph) return nullptr;
    const InkCanvasBlockHooks& h = *host_->inkCanvas;
    const QString blockId = ink->nodeId;
    CanvasInkRenderer::Inputs in;
    in.noteId = h.getNoteId ? h.getNoteId() : QString();
    in.blockId = blockId;
    in.attrs = ink->attrs;
    in.readOnly = !(h.isInkIoAvailable ? h.isInkIoAvailable() : InkStrokeStore::isInkIoAvailable());
    in.pagePaperColorHex = h.getPagePaperColorHex ? h.getPagePaperColorHex() : QString();
    in.pagePaperStyle = h.getPagePaperStyle ? h.getPagePaperStyle() : QString();
    in.pageLineStyle = h.getPageLineStyle ? h.getPageLineStyle() : QString();
    in.pageLineColorHex = h.getPageLineColorHex ? h.getPageLineColorHex() : QString();
    auto changed = h.onBlockAttrsChanged;
    in.onAttrsChanged = [changed, blockId](const InkCanvasAttrs& a) {
        if (changed) changed(blockId, a);
    };
    auto live = h.onBlockAttrsChangedLive;
    if (live)
        in.onAttrsChangedLive = [live, blockId](const InkCanvasAttrs& a) { live(blockId, a); };
    in.onEmbeddedFocus = h.onEmbeddedFocus;
    in.onEmbeddedFocusReturn = h.onEmbeddedFocusReturn;
    auto del = h.onBlockDelete;
    in.onDeleteBlock = [del, blockId] {
        if (del) del(blockId);
    };
    in.onSecondaryClickHandled = h.blockHandledSecondaryClick ? h.blockHandledSecondaryClick : host_->blockHandledSecondaryClick;

    const QString key = QStringLiteral("ink_canvas_") + blockId;
    std::shared_ptr<InkCanvasViews> views = h.views;
    // The editor's block menu for this block is the surface's own.
    if (h.registerBlockMenu)
        h.registerBlockMenu(blockId, [views, key](QPointF at) -> QCoro::Task<> {
            if (CanvasInkRenderer* surface = views->find(key)) surface->showContextMenuAt(at);
            co_return;
        });
    InkStrokeStore* store = h.store;
    auto make = [views, key, in, store] {
        if (CanvasInkRenderer* existing = views->find(key)) {
            existing->setInputs(in);
            return;
        }
        views->put(key, new CanvasInkRenderer(in, store));
    };
    docedit::DocumentEditorItem* view = ctx.view;
    if (!view || QThread::currentThread() == view->thread()) {
        make();
    } else {
        // Items belong to the view's thread; the block is measured again
        // once its surface exists.
        QPointer<docedit::DocumentEditorItem> guard(view);
        QMetaObject::invokeMethod(
            view,
            [make, guard, blockId] {
                make();
                if (guard) guard->remeasureComponent(blockId);
            },
            Qt::QueuedConnection);
    }
    return std::make_unique<InkCanvasBlockComponent>(std::move(paragraph), views, key, ink->attrs, host_);
}

InkCanvasBlockComponent::InkCanvasBlockComponent(std::unique_ptr<docedit::Component> paragraph,
                                                 std::shared_ptr<InkCanvasViews> views, QString key, InkCanvasAttrs attrs,
                                                 BlockHostPtr host)
    : paragraph_(std::move(paragraph)), views_(std::move(views)), key_(std::move(key)), attrs_(std::move(attrs)),
      host_(std::move(host)) {
    views_->adopt(key_);
}

InkCanvasBlockComponent::~InkCanvasBlockComponent() { views_->release(key_); }

CanvasInkRenderer* InkCanvasBlockComponent::surface() const { return views_->find(key_); }

QQuickItem* InkCanvasBlockComponent::item() const {
    CanvasInkRenderer* s = surface();
    return s ? s->blockItem() : nullptr;
}

qreal InkCanvasBlockComponent::layout(qreal width) {
    width_ = width;
    if (paragraph_) paragraph_->layout(width);
    height_ = snapBlockToRuleUnit(inkCanvasOuterEmbedHeight(attrs_), host_ ? host_->typographyNow() : std::nullopt);
    return height_;
}

docedit::NodePosition InkCanvasBlockComponent::positionAt(const QPointF& p) const {
    if (width_ <= 0 || p.x() < width_ / 2) return docedit::NodePosition::upstream();
    return docedit::NodePosition::downstream();
}

QList<QRectF> InkCanvasBlockComponent::selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const {
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition InkCanvasBlockComponent::positionEntering(qreal, bool fromAbove) const {
    return fromAbove ? docedit::NodePosition::upstream() : docedit::NodePosition::downstream();
}

}  // namespace blocks
