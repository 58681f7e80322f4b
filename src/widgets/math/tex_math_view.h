#pragma once
// A typeset TeX formula as a Qt Quick item, for previews and dialogs. Its
// implicit size is the formula's box; a formula that does not parse shows the
// typesetter's own error display (the message on a marked background). While
// a new formula is being typeset the previous one stays, so live previews do
// not flicker.
#include "core/math/formula_drawing.h"
#include "core/math/typeset_formula.h"

#include <QtCore/QFutureWatcher>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

class MathTypesetter;

class TexMathView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tex READ tex WRITE setTex NOTIFY texChanged)
    // Display style (true) or text style.
    Q_PROPERTY(bool display READ display WRITE setDisplay NOTIFY texChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    // Pixel size of one em.
    Q_PROPERTY(qreal fontSize READ fontSize WRITE setFontSize NOTIFY lookChanged)
    // The shown formula belongs to the current tex.
    Q_PROPERTY(bool ready READ ready NOTIFY formulaChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY formulaChanged)
    // In the interface's language; empty without an error.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY formulaChanged)
    // Distance from the top to the baseline, px.
    Q_PROPERTY(qreal formulaBaseline READ baseline NOTIFY formulaChanged)
public:
    explicit TexMathView(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString tex() const { return tex_; }
    void setTex(const QString& tex);
    bool display() const { return display_; }
    void setDisplay(bool display);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal fontSize() const { return fontSize_; }
    void setFontSize(qreal px);

    bool ready() const { return ready_; }
    bool hasError() const { return ready_ && !drawing_.formula().ok(); }
    QString errorMessage() const;
    qreal baseline() const;

    // For tests and tools: typeset with another typesetter than the application's.
    void setTypesetter(MathTypesetter* typesetter);

Q_SIGNALS:
    void texChanged();
    void lookChanged();
    void formulaChanged();

private:
    void request();
    void show(const TypesetFormula& formula);
    void updateImplicitSize();

    MathTypesetter* typesetter_ = nullptr;
    QString tex_;
    bool display_ = false;
    QColor color_ = QColor(0, 0, 0, 222);
    qreal fontSize_ = 16;
    FormulaDrawing drawing_;
    bool ready_ = false;
    quint64 generation_ = 0;
    // The typesetter's answer, heard on this item's thread. A continuation
    // of the future ran on the worker that finished it and posted to this
    // item from there, which raced the item's deletion.
    QFutureWatcher<TypesetFormula> answer_;
    quint64 answerGeneration_ = 0;
};
