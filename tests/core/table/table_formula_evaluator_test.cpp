// Cell formulas: the grammar, every function, errors, depth, both formats.
#include "core/table/table_formula_evaluator.h"
#include "core/table/table_number.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace table_formula_evaluator_test {

using table::TableFormulaEvaluator;

// A grid of texts; evaluates one formula as if it stood in (row, col).
struct Grid {
    QList<QStringList> rows;
    int colCount() const { return rows.isEmpty() ? 0 : int(rows.first().size()); }
    std::optional<QString> eval(const QString& formula, std::optional<int> row = 0, std::optional<int> col = 0) const {
        auto reader = [this](int r, int c) { return rows.at(r).at(c); };
        return TableFormulaEvaluator::evaluate(formula, reader, colCount(), col, row, int(rows.size()));
    }
    QString at(int row, int col) const { return eval(rows.at(row).at(col), row, col).value_or(QStringLiteral("<none>")); }
};

struct Case {
    const char* formula;
    const char* expected;  // nullptr: not a formula the evaluator reads
};

void check(const Grid& g, const QList<Case>& cases) {
    for (const Case& c : cases) {
        const auto got = g.eval(QString::fromUtf8(c.formula), 2, 2);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << c.formula << " gave " << got->toStdString();
        } else {
            EXPECT_EQ(got.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.expected)) << c.formula;
        }
    }
}

TEST(TableFormula, ArithmeticAndReferences) {
    const Grid g{{{"1", "2", "x"}, {"", "=-3", "4"}, {"2.5", " 7 ", "=A1+B1"}}};
    check(g, {
                 {"=5-3", "2"},           {"=-5+3", "-2"},       {"=2*-3", "-6"},          {"=(1+2)*3", "9"},
                 {"=1+2*3", "7"},         {"=8/2/2", "2"},       {"=10/4", "2.50"},        {"=1/0", "NaN"},
                 {"=1/3", "0.33"},        {"= 1 + 1", "2"},      {"=5", "5"},              {"=5.0", "5"},
                 {"=A1+B1", "3"},         {"=a1*c2", "4"},       {"=B2*2", "-6"},          {"=A3", "2.50"},
                 {"=B3", "7"},            {"=C3", "3"},          {"=A2", "#VALUE!"},       {"=C1", "#VALUE!"},
                 {"=Z99", "#REF!"},       {"=C1+1", nullptr},    {"=-A1", nullptr},        {"=(1+2", nullptr},
                 {"=1+2)", "3"},          {"=", nullptr},        {"plain", nullptr},       {"=1e3+1", "1001"},
                 {"=.5+5.", "5.50"},      {"=A$1", nullptr},     {"=-0", "0"},             {"=0.1*3", "0.30"},
             });
}

TEST(TableFormula, FunctionsOfOneAndTwoArguments) {
    const Grid g{{{"-2.7", "=-3", "-4"}, {"9", "a", ""}, {"", "", ""}}};
    check(g, {
                 {"=ABS(A1)", "2.70"},       {"=ABS(B1)", "3"},           {"=SQRT(-4)", "#VALUE!"},
                 {"=sqrt(b2)", "#VALUE!"},   {"=SQRT(A2)", "3"},          {"=INT(A1)", "-2"},
                 {"=INT(2.7)", "2"},         {"=INT (1+2*3)", "7"},       {"=ABS()", "#VALUE!"},
                 {"=ROUND(2, 2)", "2"},      {"=ROUND(2.5, 0)", "3"},     {"=ROUND(-2.5, 0)", "-3"},
                 {"=ROUND(1.234, -1)", "1.2"}, {"=ROUND(1.25, 1)", "1.3"}, {"=ROUND(5)", "#VALUE!"},
                 {"=ROUNDUP(1.21, 1)", "1.3"}, {"=ROUNDDOWN(-1.21, 1)", "-1.3"},
                 // Toward +infinity and -infinity, not away from and toward zero.
                 {"=ROUNDUP(-1.25, 1)", "-1.2"}, {"=ROUNDDOWN(1.29, 1)", "1.2"}, {"=ROUNDUP(-1.21, 1)", "-1.2"},
                 {"=ROUNDUP(1.1, 1)", "1.1"},  {"=ROUNDDOWN(0.3, 1)", "0.3"}, {"=ROUND(1.5, 0.4)", "2"},
                 {"=ROUND(A1, 1)", "-2.7"},   {"=ROUND(3, 2)", "3"},       {"=ROUND(0.001, 2)", "0"},
                 {"=POWER(2, 10)", "1024"},   {"=POWER(2, 0.5)", "1.41"},   {"=POWER(10, 400)", "Infinity"},
                 {"=MOD(5, 0)", "#DIV/0!"},   {"=MOD(-7, 3)", "2"},        {"=MOD(7, -3)", "1"},
                 {"=MOD(7.5, 2)", "1.50"},    {"=MOD(A3, 2)", "#VALUE!"},  {"=MOD(C1, B1)", "2"},
                 {"=ROUND(1, 400)", "1"},
             });
    // Huge values are written as they are, never through an integer type.
    EXPECT_EQ(g.eval(QStringLiteral("=INT(POWER(10, 30))")), QStringLiteral("#VALUE!"));
    EXPECT_EQ(g.eval(QStringLiteral("=INT(1E30)"))->size(), 31);
}

TEST(TableFormula, RowAndColumnFunctions) {
    const Grid g{{{"=SUMCOL(A)", "2", "x"}, {"3", "=B1", "4"}, {" 5 ", "", "1e1"}}};
    check(g, {
                 {"=ROW()", "3"},       {"=row", "3"},          {"=COL()", "C"},         {"=ROWS", "3"},
                 {"=COLS()", "3"},      {"=SUMROW(2)", "7"},    {"=SUMROW(0)", "#REF!"}, {"=SUMROW(4)", "#REF!"},
                 {"=SUMROW(x)", "#REF!"}, {"=SUMCOL(A)", "8"},  {"=SUMCOL(ZZ)", "#REF!"}, {"=SUMCOL(C)", "14"},
                 {"=COUNTROW(1)", "1"}, {"=COUNTCOL(B)", "1"},  {"=COUNTCOL ( b )", "1"},
             });
    EXPECT_EQ(g.eval(QStringLiteral("=ROW()"), std::nullopt, 0), QStringLiteral("#REF!"));
    EXPECT_EQ(g.eval(QStringLiteral("=COL()"), 0, std::nullopt), QStringLiteral("#REF!"));
    EXPECT_EQ(g.eval(QStringLiteral("=COL()"), 0, 27), QStringLiteral("AB"));
}

TEST(TableFormula, Aggregates) {
    const Grid g{{{"1", "", "5", "=1/0"}, {"3", "word", "", "=C1*2"}, {"2", "", "", ""}, {"10", "", "", ""}}};
    check(g, {
                 {"=SUM(A1:A4)", "16"},      {"=sum(a4:a1)", "16"},     {"=AVG(A1:A4)", "4"},
                 {"=AVERAGE(A1:A3)", "2"},   {"=COUNT(A1:B4)", "4"},    {"=COUNTA(A1:B4)", "5"},
                 {"=MIN(A1:A4)", "1"},       {"=MAX(A1:A4)", "10"},     {"=PRODUCT(A1:A4)", "60"},
                 {"=MEDIAN(A1:A4)", "2.50"}, {"=MEDIAN(A1:A3)", "2"},   {"=STDEV(A1:A1)", "#VALUE!"},
                 {"=STDEV(A1:A3)", "1"},     {"=SUM(B1:B3)", "#VALUE!"}, {"=COUNT(B1:B3)", "0"},
                 {"=COUNTA(B1:B3)", "1"},    {"=COUNTA(C2:C4)", "0"},   {"=SUM(A1:Z9)", "#REF!"},
                 {"=SUM(C1)", "5.0"},        {"=COUNT(C1)", "5.0"},     {"=MAX(D2)", "10"},
                 {"=SUM(B2)", "#VALUE!"},    {"=SUM(Q1)", "#REF!"},     {"=SUM(D1:D2)", "NaN"},
                 {"=SUM(A1:A3)+1", nullptr}, {"=SUM(1,2)", nullptr},    {"=SUM(ABS(A1))", nullptr},
             });
}

TEST(TableFormula, SingleReferenceUsesTheShortestNumberText) {
    const QList<std::pair<const char*, const char*>> cells = {
        {"5", "5.0"},       {"0.25", "0.25"},  {"1e21", "1e+21"}, {"1e-7", "1e-7"},    {"123456789012", "123456789012.0"},
        {"-0.5", "-0.5"},   {"1.5e-7", "1.5e-7"}, {"0.000001", "0.000001"}, {"NaN", "NaN"}, {"-Infinity", "-Infinity"},
    };
    for (const auto& [cell, want] : cells) {
        const Grid g{{{QString::fromLatin1(cell)}}};
        EXPECT_EQ(g.eval(QStringLiteral("=SUM(A1)")), QString::fromLatin1(want)) << cell;
    }
}

TEST(TableFormula, LenCountsCodeUnitsUntrimmed) {
    const Grid g{{{" ab ", "=A1", "\U0001F600x"}, {"\xEF\xBF\xBC", "", ""}}};
    check(g, {{"=LEN(A1)", "4"}, {"=LEN(B1)", "3"}, {"=LEN(C1)", "3"}, {"=LEN(A2)", "1"}, {"=LEN(B2)", "0"},
              {"=LEN(Z1)", "#REF!"}, {"=LEN(1)", "#REF!"}});
}

TEST(TableFormula, CyclesEndAtTheDepthLimit) {
    const Grid cycle{{{"=B1", "=A1", "=SUM(A1:B1)", "=ABS(A1)"}}};
    EXPECT_EQ(cycle.at(0, 0), QStringLiteral("#VALUE!"));
    EXPECT_EQ(cycle.at(0, 2), QStringLiteral("#VALUE!"));
    EXPECT_EQ(cycle.at(0, 3), QStringLiteral("#VALUE!"));

    // A chain of 8 referenced formulas is still read; one more is not.
    QStringList row{QStringLiteral("1")};
    for (int i = 1; i <= 9; ++i) row << QStringLiteral("=%1+1").arg(TableFormulaEvaluator::columnLabel(i - 1) + "1");
    const Grid chain{{row}};
    EXPECT_EQ(chain.at(0, 8), QStringLiteral("9"));
    EXPECT_EQ(chain.at(0, 9), QStringLiteral("10"));
    // From one more cell away, the far end of the chain is past the limit.
    EXPECT_EQ(chain.eval(QStringLiteral("=J1"), 0, 10), QStringLiteral("#VALUE!"));
    EXPECT_EQ(chain.eval(QStringLiteral("=J1+0"), 0, 10), std::nullopt);
}

TEST(TableFormula, ReferencesAndLabels) {
    EXPECT_EQ(TableFormulaEvaluator::parseCellRef(QStringLiteral(" ab12 ")), (table::CellRef{11, 27}));
    EXPECT_FALSE(TableFormulaEvaluator::parseCellRef(QStringLiteral("A0")));
    EXPECT_FALSE(TableFormulaEvaluator::parseCellRef(QStringLiteral("$A$1")));
    EXPECT_FALSE(TableFormulaEvaluator::parseCellRef(QStringLiteral("A1B")));
    EXPECT_FALSE(TableFormulaEvaluator::parseCellRef(QStringLiteral("12")));
    auto range = TableFormulaEvaluator::parseCellRange(QStringLiteral("B2:A1"));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, (table::CellRef{1, 1}));
    EXPECT_FALSE(TableFormulaEvaluator::parseCellRange(QStringLiteral("A1:B2:C3")));
    EXPECT_FALSE(TableFormulaEvaluator::parseColumnLabel(QString()));
    EXPECT_FALSE(TableFormulaEvaluator::parseColumnLabel(QStringLiteral("A1")));
    const QList<std::pair<int, const char*>> labels = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"},
                                                       {701, "ZZ"}, {702, "AAA"}, {19999, "ACOF"}};
    for (const auto& [index, label] : labels) EXPECT_EQ(TableFormulaEvaluator::columnLabel(index), label);
    for (int i = 0; i <= 20000; ++i) {
        const QString label = TableFormulaEvaluator::columnLabel(i);
        ASSERT_EQ(TableFormulaEvaluator::parseColumnLabel(label.toLower()), i) << label.toStdString();
    }
    // Rows past int's range name no cell of any table.
    const table::CellRef far = *TableFormulaEvaluator::parseCellRef(QStringLiteral("A99999999999999999999"));
    EXPECT_GT(far.row, 1000000);
}

TEST(TableNumber, ParsingAndFormatting) {
    const QList<std::pair<const char*, std::optional<double>>> parsed = {
        {" 12 ", 12},    {"-3.5", -3.5},  {"+.5", 0.5},     {"5.", 5},        {"1e3", 1000},  {"1E-2", 0.01},
        {"007", 7},      {"abc", std::nullopt}, {"1,5", std::nullopt}, {"0x10", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"Infinity", std::numeric_limits<double>::infinity()}, {"", std::nullopt},
        {".", std::nullopt}, {"1e", std::nullopt}, {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e-999", -0.0}, {"- 1", std::nullopt},
    };
    for (const auto& [text, want] : parsed) {
        const auto got = table::parseTableNumber(QString::fromLatin1(text));
        ASSERT_EQ(got.has_value(), want.has_value()) << text;
        if (want) {
            EXPECT_EQ(*got, *want) << text;
        }
    }
    EXPECT_TRUE(std::isnan(*table::parseTableNumber(u"-NaN")));
    const QList<std::pair<double, const char*>> formatted = {
        {12, "12"}, {-3, "-3"}, {-0.0, "0"}, {2.5, "2.50"}, {1.0 / 3, "0.33"}, {std::nan(""), "NaN"},
        {1e22, "10000000000000000000000"}, {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& [value, want] : formatted) EXPECT_EQ(table::formatTableNumber(value), want) << value;
}

}  // namespace table_formula_evaluator_test
