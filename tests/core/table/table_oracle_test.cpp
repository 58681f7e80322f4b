// The evaluator, the fill series and the CSV form checked against outside
// references: Python's statistics, decimal and csv, and an ECMAScript engine.
#include "table_test_host.h"

#include "core/table/table_auto_fill.h"
#include "core/table/table_clipboard.h"
#include "core/table/table_formula_evaluator.h"
#include "support/helpers.h"
#include "support/qt_printers.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <gtest/gtest.h>

#include <random>

namespace table_oracle_test {

using table::TableFormulaEvaluator;

Json ask(const QString& program, const QString& script, const Json& request) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QProcess p;
    p.start(exe, {testSourcePath(QStringLiteral("core/table/oracle/") + script)});
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    p.write(json::dump(request));
    p.closeWriteChannel();
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto answer = json::parse(p.readAllStandardOutput());
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(Json());
}

QString evalColumn(const QString& fn, const QStringList& column) {
    auto reader = [&](int r, int) { return column.at(r); };
    const QString formula = QStringLiteral("=%1(A1:A%2)").arg(fn).arg(column.size());
    return TableFormulaEvaluator::evaluate(formula, reader, 1, std::nullopt, std::nullopt, int(column.size()))
        .value_or(QStringLiteral("<none>"));
}

TEST(TableOracle, AggregatesOverGeneratedColumns) {
    std::mt19937 rng(20261217);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    QList<QStringList> columns;
    for (int i = 0; i < 1000; ++i) {
        QStringList column;
        const int rows = 1 + pick(12);
        for (int r = 0; r < rows; ++r) {
            switch (pick(8)) {
            case 0: column << QString(); break;
            case 1: column << QStringLiteral("word"); break;
            case 2: column << QStringLiteral("=%1*%2").arg(pick(20) - 10).arg(pick(9)); break;
            case 3: column << QStringLiteral(" %1 ").arg(pick(1000) - 500); break;
            case 4: column << QString::number((pick(80000) - 40000) / 4.0, 'f', 2); break;
            default: column << QString::number(pick(2000) - 1000); break;
            }
        }
        columns << column;
    }
    Json request = {{"columns", Json::array()}};
    for (const QStringList& c : columns) request["columns"].push_back(json::fromStringList(c));
    const Json answer = ask(QStringLiteral("python3"), QStringLiteral("table_oracle.py"), request);
    ASSERT_EQ(answer["aggregates"].size(), columns.size());
    int checked = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const Json& want = answer["aggregates"][i];
        for (const char* fn : {"SUM", "AVERAGE", "COUNT", "COUNTA", "MIN", "MAX", "MEDIAN", "STDEV", "PRODUCT"}) {
            ASSERT_EQ(evalColumn(QString::fromLatin1(fn), columns[i]), json::str(want, fn))
                << fn << " of [" << columns[i].join(QStringLiteral("|")).toStdString() << "]";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 9000);
}

TEST(TableOracle, RoundingAsDecimalArithmeticDoes) {
    std::mt19937 rng(38);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    Json request = {{"rounding", Json::array()}};
    QList<std::tuple<QString, QString, QString>> cases;
    const char* modes[] = {"ROUND", "ROUNDUP", "ROUNDDOWN"};
    for (int i = 0; i < 3000; ++i) {
        const int decimals = pick(5);
        const qint64 units = qint64(pick(2000000)) - 1000000;
        QString value = QString::number(double(units) / std::pow(10.0, decimals), 'f', decimals);
        // Ties in the last place are where binary products go wrong.
        if (i % 5 == 0) value += QStringLiteral("5");
        if (!value.contains(u'.') && i % 5 == 0) value.insert(value.size() - 1, u'.');
        const QString digits = i % 7 == 0 ? QStringLiteral("%1.4").arg(pick(4)) : QString::number(pick(8) - 3);
        const QString mode = QString::fromLatin1(modes[i % 3]);
        cases << std::tuple{value, digits, mode};
        request["rounding"].push_back({json::toStd(value), json::toStd(digits), json::toStd(mode)});
    }
    const Json answer = ask(QStringLiteral("python3"), QStringLiteral("table_oracle.py"), request);
    ASSERT_EQ(answer["rounding"].size(), size_t(cases.size()));
    auto none = [](int, int) { return QString(); };
    for (int i = 0; i < cases.size(); ++i) {
        const auto& [value, digits, mode] = cases[i];
        const QString formula = QStringLiteral("=%1(%2, %3)").arg(mode, value, digits);
        EXPECT_EQ(TableFormulaEvaluator::evaluate(formula, none, 1, 0, 0, 1).value_or(QString()),
                  json::toQ(answer["rounding"][i].get<std::string>()))
            << formula.toStdString();
    }
}

TEST(TableOracle, CsvReadsBackCellForCell) {
    const QList<QStringList> rows = {
        {"plain", "a,b", "say \"hi\"", ""},
        {"two\nlines", "lone\rcr", "crlf\r\nend", "\"", },
        {"中文，标点", "=SUM(A1:A3)", " padded ", "😀"},
    };
    auto node = table_test::tableOf(rows);
    const Json answer =
        ask(QStringLiteral("python3"), QStringLiteral("table_oracle.py"), {{"csv", json::toStd(table::tableAsCsv(*node))}});
    ASSERT_EQ(answer["csv"].size(), size_t(rows.size()));
    for (int r = 0; r < rows.size(); ++r) EXPECT_EQ(json::toStringList(answer["csv"][r]), rows[r]) << r;
}

TEST(TableOracle, LengthsAndSeriesAsAnEcmaScriptEngineReadsThem) {
    const QStringList series = {
        QStringLiteral("Item 9"),       QStringLiteral("a\r1"),        QStringLiteral("a\u20281"),
        QStringLiteral("a\u20291b"),    QStringLiteral("1\r"),         QStringLiteral("x1\ny"),
        QStringLiteral("x\n1"),         QStringLiteral("v2.0.9-rc"),   QStringLiteral("第3章"),
        QStringLiteral("😀7😀"),        QStringLiteral("no digits"),   QStringLiteral("007"),
        QStringLiteral("=SUM(A1:A3)"),  QStringLiteral("١٢ arabic 3"), QStringLiteral(""),
    };
    const QStringList lengths = {QStringLiteral(" ab "), QStringLiteral("😀x"), QStringLiteral("中文"),
                                 QStringLiteral("a\u0301"), QString(QChar(0xFFFC)) + QStringLiteral("x"),
                                 QStringLiteral("\r\n\u2028")};
    Json request = {{"series", Json::array()}, {"lengths", json::fromStringList(lengths)}};
    for (const QString& s : series)
        for (int step : {1, 4}) request["series"].push_back({json::toStd(s), step});
    const Json answer = ask(QStringLiteral("node"), QStringLiteral("table_oracle.js"), request);
    int i = 0;
    for (const QString& s : series)
        for (int step : {1, 4})
            EXPECT_EQ(table::incrementTextPattern(s, step), json::toQ(answer["series"][i++].get<std::string>()))
                << s.toStdString() << " + " << step;
    for (int k = 0; k < lengths.size(); ++k) {
        auto reader = [&](int, int) { return lengths[k]; };
        EXPECT_EQ(TableFormulaEvaluator::evaluate(QStringLiteral("=LEN(A1)"), reader, 1, 0, 0, 1),
                  QString::number(answer["lengths"][k].get<int>()));
    }
}

}  // namespace table_oracle_test
