#pragma once
// What helps while a formula is typed in a cell: the cells it refers to (with
// their tint number), the function list the popup completes from, and the
// letter prefix before the caret that the popup matches.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <utility>

struct QVFormulaReference {
    QList<std::pair<int, int>> cells;  // (row, column)
    int colorIndex = 0;                 // 0..5
    bool operator==(const QVFormulaReference&) const = default;
};

struct QVFunctionDef {
    QString name;
    QString signature;
    QString description;
    QString example;
};

namespace formula_aids {

// The references of "=..." text; cells of a range outside the table are left out.
QList<QVFormulaReference> parseFormulaReferences(const QString& text, int rowCount, int colCount);
// Same cells in the same order; colours not compared.
bool refsEqual(const QList<QVFormulaReference>& a, const QList<QVFormulaReference>& b);
// Where the letters before the caret begin, after an operator, "(" or ","; -1 for none.
int findFunctionPrefixStart(const QString& text, int caret);
const QList<QVFunctionDef>& functionDefs();
QList<QVFunctionDef> functionsStartingWith(const QString& prefix);
// A pointed cell goes in after one of these.
bool shouldInsertCellRef(const QString& text, int caret);
// The six tints, in reference order.
QColor referenceColor(int colorIndex);

}  // namespace formula_aids
