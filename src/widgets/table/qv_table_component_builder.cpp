#include "widgets/table/qv_table_component_builder.h"

#include "core/table/qv_table_node.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/table/qv_table_grid_item.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QTimeZone>

#include <set>

namespace detail_qv_table_component_builder {

QHash<const table::QVTableEditHost*, QHash<QString, qint64>>& stamps() {
    static QHash<const table::QVTableEditHost*, QHash<QString, qint64>> byHost;
    return byHost;
}

struct Allocator {
    qint64 counter = 0;
    qint64 last = 0;
    std::set<qint64> used;
};

Allocator& allocator() {
    static Allocator a;
    return a;
}

// The table's component: a block for the editor's positions, with the grid as its live item.
class QVTableComponent : public docedit::Component {
public:
    QVTableComponent(QVTableGridItem* item, docedit::DocumentEditorItem* view, QString nodeId)
        : item_(item), view_(view), nodeId_(std::move(nodeId)) {
        QObject::connect(item, &QVTableGridItem::relayoutRequested, item, [view = view_, id = nodeId_] {
            if (view) view->remeasureComponent(id);
        });
    }
    ~QVTableComponent() override {
        if (!item_) return;
        item_->state()->deactivate();
        // The item may be handling the event that replaced it.
        item_->setVisible(false);
        item_->setParentItem(nullptr);
        item_->deleteLater();
    }
    qreal layout(qreal width) override {
        if (!item_) return 0;
        width_ = width;
        height_ = item_->state()->layout(width);
        item_->setSize(QSizeF(width, height_));
        item_->syncImageItems();
        item_->syncFillHandle();
        item_->update();
        return height_;
    }
    qreal height() const override { return height_; }
    void paint(QPainter*, const docedit::PaintContext&) const override {}
    QRectF rectForPosition(const docedit::NodePosition&) const override {
        return height_ > 0 ? QRectF(0, 0, width_, height_) : QRectF();
    }
    docedit::NodePosition positionAt(const QPointF& p) const override {
        return p.y() < height_ / 2 ? docedit::NodePosition::upstream() : docedit::NodePosition::downstream();
    }
    QList<QRectF> selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const override {
        return {rectForPosition(docedit::NodePosition::upstream())};
    }
    docedit::NodePosition positionEntering(qreal, bool) const override { return docedit::NodePosition::upstream(); }
    QQuickItem* item() const override { return item_; }
    bool takeViewModel(const docedit::ViewModel& vm) override {
        auto node = std::dynamic_pointer_cast<const table::QVTableNode>(vm.node);
        if (!item_ || !node) return false;
        item_->state()->updateNode(node);
        return true;
    }

private:
    QPointer<QVTableGridItem> item_;
    QPointer<docedit::DocumentEditorItem> view_;
    QString nodeId_;
    qreal width_ = 0;
    qreal height_ = 0;
};

}  // namespace detail_qv_table_component_builder

bool QVTableComponentViewModel::equals(const docedit::ViewModel& o) const {
    auto t = dynamic_cast<const QVTableComponentViewModel*>(&o);
    return t && nodeId == t->nodeId && createdAtMicros == t->createdAtMicros && fontFamily == t->fontFamily &&
           fontSize == t->fontSize && textColor == t->textColor;
}

docedit::ViewModelPtr QVTableComponentBuilder::createViewModel(const docedit::Document&, int,
                                                               const docedit::NodePtr& node) const {
    auto tableNode = std::dynamic_pointer_cast<const table::QVTableNode>(node);
    if (!tableNode) return nullptr;
    auto vm = std::make_shared<QVTableComponentViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->createdAtMicros = createdAtFor(host_->tableHost, node->id());
    vm->fontFamily = host_->fontFamily;
    vm->fontSize = host_->baseFontSize;
    vm->textColor = host_->fontColorHex.isEmpty() ? QColor(Qt::black) : QColor(host_->fontColorHex);
    if (!vm->textColor.isValid()) vm->textColor = Qt::black;
    return vm;
}

std::unique_ptr<docedit::Component> QVTableComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                            const docedit::ViewModel& vm) const {
    const auto* tvm = dynamic_cast<const QVTableComponentViewModel*>(&vm);
    if (!tvm) return nullptr;
    QVTableComponentState::Params params;
    params.node = std::dynamic_pointer_cast<const table::QVTableNode>(tvm->node);
    params.editor = ctx.view ? ctx.view->editor() : nullptr;
    params.host = host_->tableHost;
    params.fontFamily = tvm->fontFamily;
    params.fontSize = tvm->fontSize;
    params.textColor = tvm->textColor;
    params.typography = host_->typography;
    params.timers = host_->timers;
    auto* item = new QVTableGridItem(std::move(params), ctx.view, host_->formulas, ctx.view);
    return std::make_unique<detail_qv_table_component_builder::QVTableComponent>(item, ctx.view, tvm->nodeId);
}

qint64 QVTableComponentBuilder::stampCreatedAt(const table::QVTableEditHost* host, const QString& nodeId,
                                               qint64 nowMs) {
    auto& forHost = detail_qv_table_component_builder::stamps()[host];
    auto it = forHost.constFind(nodeId);
    if (it != forHost.constEnd()) return *it;
    forHost.insert(nodeId, nowMs);
    return nowMs;
}

std::optional<qint64> QVTableComponentBuilder::createdAt(const table::QVTableEditHost* host, const QString& nodeId) {
    const auto& all = detail_qv_table_component_builder::stamps();
    auto forHost = all.constFind(host);
    if (forHost == all.constEnd()) return std::nullopt;
    auto it = forHost->constFind(nodeId);
    if (it == forHost->constEnd()) return std::nullopt;
    return *it;
}

qint64 QVTableComponentBuilder::createdAtFor(const table::QVTableEditHost* host, const QString& nodeId) {
    if (auto existing = createdAt(host, nodeId)) return *existing;
    return stampCreatedAt(host, nodeId, allocUniqueCreatedAt());
}

void QVTableComponentBuilder::clearCreatedAtCacheForHost(const table::QVTableEditHost* host) {
    detail_qv_table_component_builder::stamps().remove(host);
}

int QVTableComponentBuilder::hostsWithStamps() { return int(detail_qv_table_component_builder::stamps().size()); }

qint64 QVTableComponentBuilder::createdAtBaseMicros() {
    static const qint64 base =
        QDateTime(QDate(2200, 1, 1), QTime(0, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch() * 1000;
    return base;
}

qint64 QVTableComponentBuilder::allocUniqueCreatedAt() {
    auto& a = detail_qv_table_component_builder::allocator();
    const qint64 base = createdAtBaseMicros();
    const qint64 n = a.counter++;
    qint64 candidate = base + n > a.last ? base + n : a.last + 1;
    while (a.used.count(candidate)) ++candidate;
    a.last = candidate;
    a.used.insert(candidate);
    return candidate;
}
