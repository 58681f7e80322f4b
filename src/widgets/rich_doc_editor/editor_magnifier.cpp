#include "widgets/rich_doc_editor/editor_magnifier.h"

#include <QtCore/QEasingCurve>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>

EditorMagnifierItem::EditorMagnifierItem(const QColor& ink, const QColor& paper, QQuickItem* parent)
    : QQuickPaintedItem(parent), ink_(ink), paper_(paper) {
    setObjectName(QStringLiteral("editorMagnifier"));
    setAntialiasing(true);
    // Room for the shadow around the circle.
    setSize(QSizeF(kDiameter + 26, kDiameter + 26));
    setOpacity(0);
}

void EditorMagnifierItem::setFocalPoint(const QPointF& point) {
    setPosition(point + QPointF(0, kLiftY) - QPointF(width() / 2, height() / 2));
}

void EditorMagnifierItem::setProgress(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    setOpacity(QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(progress_));
}

void EditorMagnifierItem::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF circle(QPointF(width() / 2 - kDiameter / 2, height() / 2 - kDiameter / 2), QSizeF(kDiameter, kDiameter));
    // Shadow: black at 12 %, blur 12, spread 1, drawn as fading rings.
    for (int i = 12; i > 0; --i) {
        QColor c(0, 0, 0);
        c.setAlphaF(0.12 / 12.0);
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        p->drawEllipse(circle.adjusted(-1 - i, -1 - i, 1 + i, 1 + i));
    }
    QPainterPath clip;
    clip.addEllipse(circle);
    p->save();
    p->setClipPath(clip);
    p->fillPath(clip, paper_);
    if (!content_.isNull()) {
        const QSizeF shown = QSizeF(content_.size()) * kMagnification;
        p->drawImage(QRectF(circle.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), content_);
    }
    QRadialGradient glass(circle.center(), kDiameter / 2);
    QColor tint = paper_;
    tint.setAlphaF(0.06);
    glass.setColorAt(0.7, Qt::transparent);
    glass.setColorAt(1.0, tint);
    p->fillPath(clip, glass);
    p->restore();
    QColor border = ink_;
    border.setAlphaF(0.18);
    p->setPen(QPen(border, 1.5));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(circle);
}
