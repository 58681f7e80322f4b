#include "widgets/math/formula_painter.h"

#include <QtGui/QPainter>

#include <algorithm>

FormulaPainter::FormulaPainter(MathTypesetter* typesetter, QObject* parent)
    : QObject(parent), typesetter_(typesetter ? typesetter : &MathTypesetter::instance()) {
    connect(typesetter_, &MathTypesetter::formulaReady, this, [this](const QString& tex, MathMode mode) {
        if (waiting_.remove(keyOf(tex, mode))) Q_EMIT formulaReady(tex, mode);
    });
}

QString FormulaPainter::keyOf(const QString& tex, MathMode mode) {
    return (mode == MathMode::Display ? QStringLiteral("D:") : QStringLiteral("I:")) + tex;
}

std::optional<TypesetFormula> FormulaPainter::formula(const QString& tex, MathMode mode) {
    if (auto hit = typesetter_->cached(tex, mode)) return hit;
    const QString key = keyOf(tex, mode);
    if (!waiting_.contains(key)) {
        waiting_.insert(key);
        typesetter_->typeset(tex, mode, MathTypesetter::Priority::Interactive);
    }
    return std::nullopt;
}

FormulaPainter::Box FormulaPainter::box(const QString& tex, MathMode mode, qreal emPx) {
    const auto f = formula(tex, mode);
    if (!f) {
        // Room for about half an em per character of source keeps lines from
        // jumping far when the formula arrives.
        const qreal width = std::clamp<qreal>(tex.size() * 0.5, 1.0, 24.0) * emPx;
        return Box{QSizeF(width, emPx), 0.75 * emPx, true, false};
    }
    if (!f->ok()) return Box{QSizeF(), 0, false, true};
    return Box{QSizeF(f->width * emPx, f->height() * emPx), f->ascent * emPx, false, false};
}

const FormulaDrawing* FormulaPainter::drawing(const TypesetFormula& formula, const QString& tex, MathMode mode,
                                              const QColor& color) {
    const QString key = color.name(QColor::HexArgb) + keyOf(tex, mode);
    // One tex and mode always typeset alike, so a kept drawing stays right.
    if (FormulaDrawing* d = drawings_.object(key)) return d;
    auto* d = new FormulaDrawing(formula, color);
    drawings_.insert(key, d, 1);
    return d;
}

bool FormulaPainter::paint(QPainter* painter, const QPointF& origin, const QString& tex, MathMode mode, qreal emPx,
                           const QColor& color) {
    const auto f = formula(tex, mode);
    if (!f || !f->ok()) return false;
    const FormulaDrawing* d = drawing(*f, tex, mode, color);
    if (!d->isValid()) return false;
    d->paintOnBaseline(painter, origin, emPx);
    return true;
}
