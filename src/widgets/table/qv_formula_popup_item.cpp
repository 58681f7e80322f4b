#include "widgets/table/qv_formula_popup_item.h"

#include "widgets/table/qv_table_component_state.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_menu_presenter.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

QVFormulaPopupItem::QVFormulaPopupItem(QVTableComponentState* state, QQuickItem* parent)
    : QQuickPaintedItem(parent), state_(state) {
    setObjectName(QStringLiteral("tableFormulaPopup"));
    setAcceptedMouseButtons(Qt::LeftButton);
    setZ(1000);
    setAntialiasing(true);
}

QRectF QVFormulaPopupItem::placement(std::optional<QRectF> field, std::optional<QPointF> gridTopLeft, int count) {
    const double h = std::min(count, kMaxRows) * kRowHeight + 2 * kPad;
    if (field) return QRectF(field->left(), field->bottom() + 2, kWidth, h);
    if (gridTopLeft) return QRectF(gridTopLeft->x() + 40, gridTopLeft->y() + 40, kWidth, h);
    return QRectF(80, 38, kWidth, h);
}

int QVFormulaPopupItem::firstShown() const {
    if (!state_) return 0;
    // Keeps the highlighted item in view.
    return std::max(0, state_->formulas().autocompleteIndex() - kMaxRows + 1);
}

int QVFormulaPopupItem::itemAt(const QPointF& pos) const {
    if (!state_) return -1;
    const int i = firstShown() + int(std::floor((pos.y() - kPad) / kRowHeight));
    return pos.y() >= kPad && i >= 0 && i < state_->formulas().autocompleteItems().size() ? i : -1;
}

void QVFormulaPopupItem::paint(QPainter* p) {
    if (!state_) return;
    const auto colors = state_->menus().colors();
    const QRectF box = boundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p->fillPath(path, colors.panel);
    p->setPen(QPen(colors.faintInk, 1));
    p->drawPath(path);
    p->setClipPath(path);
    const auto& items = state_->formulas().autocompleteItems();
    QFont sig(QStringLiteral("monospace"));
    sig.setStyleHint(QFont::Monospace);
    sig.setPixelSize(12);
    sig.setWeight(QFont::DemiBold);
    QFont desc;
    desc.setPixelSize(10);
    QFont icon;
    icon.setPixelSize(16);
    icon.setItalic(true);
    auto alpha = [](QColor c, double a) {
        c.setAlphaF(float(a));
        return c;
    };
    const QColor primary(0x1e, 0x88, 0xe5);
    const int first = firstShown();
    for (int i = first; i < items.size() && i < first + kMaxRows; ++i) {
        const QRectF row(0, kPad + (i - first) * kRowHeight, width(), kRowHeight);
        if (i == state_->formulas().autocompleteIndex()) p->fillRect(row, alpha(colors.ink, 0.12));
        const QRectF inner = row.adjusted(12, 4, -12, -4);
        p->setFont(icon);
        p->setPen(alpha(primary, 0.7));
        p->drawText(QRectF(inner.left(), inner.top(), 16, inner.height()), Qt::AlignCenter, QStringLiteral("ƒ"));
        double right = inner.right();
        if (i == state_->formulas().autocompleteIndex()) {
            QFont enter;
            enter.setPixelSize(14);
            p->setFont(enter);
            p->setPen(alpha(colors.ink, 0.3));
            p->drawText(QRectF(inner.right() - 16, inner.top(), 16, inner.height()), Qt::AlignCenter,
                        QStringLiteral("↵"));
            right -= 20;
        }
        const double x = inner.left() + 16 + 8;
        const QFontMetricsF sm(sig), dm(desc);
        const double top = inner.center().y() - (sm.height() + 1 + dm.height()) / 2;
        p->setFont(sig);
        p->setPen(colors.ink);
        p->drawText(QPointF(x, top + sm.ascent()), items[i].signature);
        p->setFont(desc);
        p->setPen(alpha(colors.ink, 0.55));
        p->drawText(QPointF(x, top + sm.height() + 1 + dm.ascent()),
                    dm.elidedText(items[i].description, Qt::ElideRight, right - x));
    }
}

void QVFormulaPopupItem::mousePressEvent(QMouseEvent* e) {
    pressed_ = itemAt(e->position());
    if (state_) state_->formulas().autocompletePointerDown();
    e->accept();
}

void QVFormulaPopupItem::mouseReleaseEvent(QMouseEvent* e) {
    QPointer<QVTableComponentState> state = state_;
    const int i = itemAt(e->position());
    const int pressed = std::exchange(pressed_, -1);
    if (state && i >= 0 && i == pressed) state->formulas().insertFunction(state->formulas().autocompleteItems().at(i));
    if (state) state->formulas().autocompletePointerUp();
}

void QVFormulaPopupItem::mouseUngrabEvent() {
    pressed_ = -1;
    if (state_) state_->formulas().autocompletePointerUp();
}
