#include "widgets/common/scaled_layout_box.h"

#include "widgets/rich_doc_editor/framework/document_editor_item.h"

void ScaleValue::setValue(qreal value) {
    if (value == value_) return;
    value_ = value;
    Q_EMIT valueChanged();
}

ScaledLayoutBox::ScaledLayoutBox(QQuickItem* parent) : QQuickItem(parent) { setObjectName(QStringLiteral("scaledLayoutBox")); }

ScaledLayoutBox::~ScaledLayoutBox() { QObject::disconnect(listener_); }

void ScaledLayoutBox::setScaleListenable(ScaleValue* holder) {
    if (holder == holder_) return;
    QObject::disconnect(listener_);
    holder_ = holder;
    if (holder_) listener_ = connect(holder_, &ScaleValue::valueChanged, this, &ScaledLayoutBox::onScaleChanged);
    Q_EMIT scaleListenableChanged();
    onScaleChanged();
}

void ScaledLayoutBox::onScaleChanged() {
    const qreal s = holder_ ? holder_->value() : 1;
    if (s == scale_ || !(s > 0)) return;
    scale_ = s;
    Q_EMIT effectiveScaleChanged();
    layoutChild();
}

QQuickItem* ScaledLayoutBox::child() const {
    const QList<QQuickItem*> items = childItems();
    return items.isEmpty() ? nullptr : items.first();
}

qreal ScaledLayoutBox::scaleAbove(const QQuickItem* item) {
    qreal s = 1;
    for (const QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (const auto* box = qobject_cast<const ScaledLayoutBox*>(p)) s *= box->effectiveScale();
    }
    return s;
}

void ScaledLayoutBox::layoutChild() {
    QQuickItem* c = child();
    if (!c || inLayout_) return;
    inLayout_ = true;
    ++layouts_;
    using namespace scaled_layout;
    // A height given to the box is a tight bound; without one the content
    // takes its own height and the box follows it.
    const Constraints box = heightValid() ? Constraints::tight(size())
                                          : Constraints{width(), width(), 0, kUnbounded};
    const Constraints inner = childConstraints(box, scale_);
    const double childHeight = heightValid() ? inner.maxHeight : c->implicitHeight();
    const QSizeF childSize = inner.constrain(QSizeF(inner.maxWidth, childHeight));
    c->setTransformOrigin(QQuickItem::TopLeft);
    c->setPosition(QPointF(0, 0));
    c->setSize(childSize);
    c->setScale(scale_);
    if (!heightValid()) setImplicitHeight(boxSize(childSize, box, scale_).height());
    if (laidOut_ != c) {
        if (laidOut_) disconnect(laidOut_, nullptr, this, nullptr);
        laidOut_ = c;
        connect(c, &QQuickItem::implicitHeightChanged, this, [this] {
            if (!heightValid()) layoutChild();
        });
    }
    inLayout_ = false;
    tellPaintedContent();
}

void ScaledLayoutBox::tellPaintedContent() {
    // Painted text drawn at the zoomed size stays sharp; the editor lays out
    // its own texture from this. Editors adopted later ask scaleAbove.
    QList<QQuickItem*> stack{child()};
    while (!stack.isEmpty()) {
        QQuickItem* item = stack.takeLast();
        if (!item) continue;
        if (auto* editor = qobject_cast<docedit::DocumentEditorItem*>(item)) {
            editor->setRenderScale(scaleAbove(editor));
            continue;
        }
        stack.append(item->childItems());
    }
}

void ScaledLayoutBox::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) layoutChild();
}

void ScaledLayoutBox::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // A child added while the box is built is laid out once the box is.
    if (change == ItemChildAddedChange) polish();
}

void ScaledLayoutBox::updatePolish() { layoutChild(); }
