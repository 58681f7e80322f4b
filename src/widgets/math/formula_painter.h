#pragma once
// Formulas inside painted views (inline formulas in a line of text, table
// cells): the box to lay out and the drawing to paint, from the shared
// typesetter's cache. A formula not typeset yet is asked for at once and
// announced by `formulaReady`; until then it has an estimated box and paints
// nothing. UI thread only.
#include "core/math/formula_drawing.h"
#include "core/math/math_typesetter.h"

#include <QtCore/QCache>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <optional>

class QPainter;

class FormulaPainter : public QObject {
    Q_OBJECT
public:
    struct Box {
        QSizeF size;           // px
        qreal ascent = 0;      // px above the baseline
        bool pending = false;  // an estimate: the formula is being typeset
        bool failed = false;   // cannot be typeset; the caller shows its fallback
    };

    // The application's typesetter unless another is given.
    explicit FormulaPainter(MathTypesetter* typesetter = nullptr, QObject* parent = nullptr);

    // Box of the formula at one em = `emPx`.
    Box box(const QString& tex, MathMode mode, qreal emPx);
    // Paints with the left end of the baseline at `origin`. False while the
    // formula is pending or when it failed (nothing is drawn then).
    bool paint(QPainter* painter, const QPointF& origin, const QString& tex, MathMode mode, qreal emPx,
               const QColor& color);
    // The typeset formula when ready; otherwise asks for it.
    std::optional<TypesetFormula> formula(const QString& tex, MathMode mode);

Q_SIGNALS:
    // A formula this painter asked for is ready: lay out and repaint.
    void formulaReady(const QString& tex, MathMode mode);

private:
    static QString keyOf(const QString& tex, MathMode mode);
    const FormulaDrawing* drawing(const TypesetFormula& formula, const QString& tex, MathMode mode, const QColor& color);

    MathTypesetter* typesetter_;
    QSet<QString> waiting_;
    QCache<QString, FormulaDrawing> drawings_{256};
};
