#include "widgets/blocks/live_block_view.h"

namespace blocks {

qreal LiveBlockComponent::layoutItem(qreal width, qreal fallback) {
    width_ = width;
    QQuickItem* it = item();
    if (!it) return height_ = fallback;
    it->setWidth(width);
    height_ = std::max<qreal>(1, it->implicitHeight());
    return height_;
}

QRectF LiveBlockComponent::rectForPosition(const docedit::NodePosition& p) const {
    const bool after = p.isText() ? p.offset > 0 : p == docedit::NodePosition::downstream();
    return QRectF(after ? width_ : 0, 0, 1, height_);
}

docedit::NodePosition LiveBlockComponent::positionAt(const QPointF& p) const {
    return docedit::NodePosition::text(width_ <= 0 || p.x() < width_ / 2 ? 0 : end_);
}

QList<QRectF> LiveBlockComponent::selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const {
    if (from == to) return {};
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition LiveBlockComponent::positionEntering(qreal, bool fromAbove) const {
    return docedit::NodePosition::text(fromAbove ? 0 : end_);
}

LiveBlockSelection liveBlockSelection(docedit::DocumentEditorItem* view, const QString& nodeId, bool initial) {
    LiveBlockSelection s;
    s.initial = initial;
    if (!view || !view->editor()) return s;
    const auto& sel = view->editor()->composer().selection();
    if (!sel) return s;
    s.inBlock = sel->base.nodeId == nodeId || sel->extent.nodeId == nodeId;
    s.elsewhere = !s.inBlock;
    return s;
}

QCoro::Task<bool> confirmBlockDelete(std::function<QCoro::Task<bool>()> confirm, QQuickItem* over,
                                     ConfirmDialogOptions question) {
    if (confirm) co_return co_await confirm();
    const QString chosen = co_await showConfirmDialog(over, std::move(question));
    co_return chosen == QLatin1String("delete");
}

}  // namespace blocks
