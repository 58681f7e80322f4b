#include "widgets/math/tex_math_view.h"

#include "core/math/math_typesetter.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

TexMathView::TexMathView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(&answer_, &QFutureWatcherBase::finished, this, [this] {
        // An answer for a formula the user has typed past is dropped.
        if (answerGeneration_ == generation_ && answer_.future().resultCount() > 0) show(answer_.result());
    });
}

void TexMathView::setTypesetter(MathTypesetter* typesetter) {
    typesetter_ = typesetter;
    request();
}

void TexMathView::setTex(const QString& tex) {
    if (tex == tex_) return;
    tex_ = tex;
    Q_EMIT texChanged();
    request();
}

void TexMathView::setDisplay(bool display) {
    if (display == display_) return;
    display_ = display;
    Q_EMIT texChanged();
    request();
}

void TexMathView::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    Q_EMIT lookChanged();
    drawing_ = FormulaDrawing(drawing_.formula(), color_);
    update();
}

void TexMathView::setFontSize(qreal px) {
    if (qFuzzyCompare(px, fontSize_) || px <= 0) return;
    fontSize_ = px;
    Q_EMIT lookChanged();
    updateImplicitSize();
    Q_EMIT formulaChanged();
    update();
}

void TexMathView::request() {
    const quint64 generation = ++generation_;
    ready_ = false;
    if (tex_.trimmed().isEmpty()) {
        TypesetFormula empty;
        empty.status = TypesetFormula::Status::Ok;
        show(empty);
        return;
    }
    MathTypesetter* typesetter = typesetter_ ? typesetter_ : &MathTypesetter::instance();
    const MathMode mode = display_ ? MathMode::Display : MathMode::Inline;
    if (auto hit = typesetter->cached(tex_, mode)) {
        show(*hit);
        return;
    }
    Q_EMIT formulaChanged();
    answerGeneration_ = generation;
    answer_.setFuture(typesetter->typeset(tex_, mode, MathTypesetter::Priority::Interactive));
}

void TexMathView::show(const TypesetFormula& formula) {
    drawing_ = FormulaDrawing(formula, color_);
    ready_ = true;
    updateImplicitSize();
    Q_EMIT formulaChanged();
    update();
}

void TexMathView::updateImplicitSize() {
    const TypesetFormula& f = drawing_.formula();
    if (f.hasDrawing()) {
        const QSizeF s = drawing_.size(fontSize_);
        setImplicitSize(s.width(), s.height());
    } else if (f.status == TypesetFormula::Status::Failed) {
        QFont font;
        font.setPixelSize(qRound(fontSize_ * 0.7));
        const QFontMetricsF fm(font);
        setImplicitSize(fm.horizontalAdvance(f.message()), fm.height());
    } else {
        setImplicitSize(0, 0);
    }
}

QString TexMathView::errorMessage() const {
    return hasError() ? drawing_.formula().message() : QString();
}

qreal TexMathView::baseline() const {
    return drawing_.ascent(fontSize_);
}

void TexMathView::paint(QPainter* painter) {
    const TypesetFormula& f = drawing_.formula();
    if (drawing_.isValid()) {
        drawing_.paint(painter, QPointF(0, 0), fontSize_);
    } else if (f.status == TypesetFormula::Status::Failed) {
        // No drawing to show: the reason, in the typesetter's error colour.
        QFont font;
        font.setPixelSize(qRound(fontSize_ * 0.7));
        painter->setFont(font);
        painter->setPen(Qt::red);
        painter->drawText(boundingRect(), Qt::AlignLeft | Qt::AlignVCenter, f.message());
    }
}
