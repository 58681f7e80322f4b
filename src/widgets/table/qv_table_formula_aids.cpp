#include "widgets/table/qv_table_formula_aids.h"

#include "core/table/table_formula_evaluator.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace detail_qv_table_formula_aids {

bool isOperator(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'(' || c == u',';
}

QVFunctionDef def(const char* name, const char* signature, const char* description, const char* example) {
    return {QString::fromLatin1(name), QString::fromLatin1(signature), QString::fromLatin1(description),
            QString::fromLatin1(example)};
}

}  // namespace detail_qv_table_formula_aids

namespace formula_aids {

using namespace detail_qv_table_formula_aids;

QList<QVFormulaReference> parseFormulaReferences(const QString& text, int rowCount, int colCount) {
    QList<QVFormulaReference> out;
    if (!text.startsWith(u'=')) return out;
    // Upper case only: a lower-case reference is read by the evaluator but not tinted.
    static const QRegularExpression pattern(QStringLiteral("([A-Z]+\\d+)(?::([A-Z]+\\d+))?"));
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto first = table::TableFormulaEvaluator::parseCellRef(m.captured(1));
        if (!first) continue;
        QVFormulaReference ref;
        if (m.hasCaptured(2) && !m.captured(2).isEmpty()) {
            const auto second = table::TableFormulaEvaluator::parseCellRef(m.captured(2));
            if (!second) continue;
            const int r0 = std::min(first->row, second->row), r1 = std::max(first->row, second->row);
            const int c0 = std::min(first->col, second->col), c1 = std::max(first->col, second->col);
            for (int r = r0; r <= std::min(r1, rowCount - 1); ++r)
                for (int c = c0; c <= std::min(c1, colCount - 1); ++c) ref.cells.append({r, c});
        } else {
            ref.cells.append({first->row, first->col});
        }
        if (ref.cells.isEmpty()) continue;
        ref.colorIndex = int(out.size()) % 6;
        out << ref;
    }
    return out;
}

bool refsEqual(const QList<QVFormulaReference>& a, const QList<QVFormulaReference>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].cells != b[i].cells) return false;
    return true;
}

int findFunctionPrefixStart(const QString& text, int caret) {
    if (caret < 1 || caret > text.size()) return -1;
    int start = 0;
    for (int i = caret - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) continue;
        if (isOperator(c)) {
            start = i + 1;
            break;
        }
        return -1;
    }
    return start < caret ? start : -1;
}

const QList<QVFunctionDef>& functionDefs() {
    static const QList<QVFunctionDef> defs = {
        def("SUM", "SUM(range)", "Sum of values in range", "SUM(A1:A10)"),
        def("AVG", "AVG(range)", "Average of values", "AVG(B1:B5)"),
        def("AVERAGE", "AVERAGE(range)", "Average (alias for AVG)", "AVERAGE(B1:B5)"),
        def("COUNT", "COUNT(range)", "Count numeric cells", "COUNT(A1:C10)"),
        def("COUNTA", "COUNTA(range)", "Count non-empty cells", "COUNTA(A1:A10)"),
        def("MIN", "MIN(range)", "Minimum value in range", "MIN(A1:A10)"),
        def("MAX", "MAX(range)", "Maximum value in range", "MAX(A1:A10)"),
        def("PRODUCT", "PRODUCT(range)", "Product of values", "PRODUCT(A1:A5)"),
        def("MEDIAN", "MEDIAN(range)", "Median (middle) value", "MEDIAN(A1:A10)"),
        def("STDEV", "STDEV(range)", "Sample standard deviation", "STDEV(A1:A10)"),
        def("ABS", "ABS(value)", "Absolute value", "ABS(A1)"),
        def("SQRT", "SQRT(value)", "Square root", "SQRT(A1)"),
        def("INT", "INT(value)", "Truncate to integer", "INT(A1)"),
        def("ROUND", "ROUND(value, digits)", "Round to N decimal places", "ROUND(A1, 2)"),
        def("ROUNDUP", "ROUNDUP(value, digits)", "Round up (away from zero)", "ROUNDUP(A1, 2)"),
        def("ROUNDDOWN", "ROUNDDOWN(value, digits)", "Round down (toward zero)", "ROUNDDOWN(A1, 2)"),
        def("POWER", "POWER(base, exp)", "base raised to the power exp", "POWER(A1, 2)"),
        def("MOD", "MOD(number, divisor)", "Remainder after division", "MOD(A1, 3)"),
        def("LEN", "LEN(cell)", "Length of text in cell", "LEN(A1)"),
        def("SUMROW", "SUMROW(row)", "Sum values in a row", "SUMROW(2)"),
        def("SUMCOL", "SUMCOL(col)", "Sum values in a column", "SUMCOL(A)"),
        def("COUNTROW", "COUNTROW(row)", "Count values in a row", "COUNTROW(1)"),
        def("COUNTCOL", "COUNTCOL(col)", "Count values in a column", "COUNTCOL(B)"),
        def("ROW", "ROW()", "Current row number", "ROW()"),
        def("COL", "COL()", "Current column label", "COL()"),
        def("ROWS", "ROWS()", "Total row count", "ROWS()"),
        def("COLS", "COLS()", "Total column count", "COLS()"),
    };
    return defs;
}

QList<QVFunctionDef> functionsStartingWith(const QString& prefix) {
    QList<QVFunctionDef> out;
    if (prefix.isEmpty()) return out;
    for (const auto& f : functionDefs())
        if (f.name.startsWith(prefix)) out << f;
    return out;
}

bool shouldInsertCellRef(const QString& text, int caret) {
    if (!text.startsWith(u'=') || caret < 1 || caret > text.size()) return false;
    const QChar c = text.at(caret - 1);
    return isOperator(c) || c == u':';
}

QColor referenceColor(int colorIndex) {
    static const QColor colors[6] = {QColor(0x1e, 0x88, 0xe5), QColor(0xe5, 0x39, 0x35), QColor(0x43, 0xa0, 0x47),
                                     QColor(0xfd, 0xd8, 0x35), QColor(0x8e, 0x24, 0xaa), QColor(0xfb, 0x8c, 0x00)};
    return colors[((colorIndex % 6) + 6) % 6];
}

}  // namespace formula_aids
