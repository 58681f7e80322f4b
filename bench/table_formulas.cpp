// Evaluating every cell of a 100 x 20 table as the grid does on each build:
// nothing is cached, so each formula reads its references again. Columns
// 0..9 hold numbers; columns 10..14 sum a column each; columns 15..19 hold
// chains eight references deep. Reported as a share of the 16 ms frame budget
// of a 60 Hz display.
#include "bench_main.h"
#include "core/table/table_formula_evaluator.h"

#include <benchmark/benchmark.h>

#include <QtCore/QStringList>

#include <ctime>

namespace bench_table_formulas {

constexpr int kRows = 100;
constexpr int kCols = 20;
constexpr double kFrameBudgetMs = 16.0;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QList<QStringList> makeTable() {
    QList<QStringList> rows;
    for (int r = 0; r < kRows; ++r) {
        QStringList row;
        for (int c = 0; c < kCols; ++c) {
            if (c < 10) {
                row << QString::number((r * 37 + c * 11) % 1000 / 4.0);
            } else if (c < 15) {
                const QString col = table::TableFormulaEvaluator::columnLabel(c - 10);
                row << QStringLiteral("=SUM(%1%2:%1%3)").arg(col).arg(1).arg(kRows);
            } else {
                // Each refers to the cell above; every eighth row starts a chain afresh.
                const QString col = table::TableFormulaEvaluator::columnLabel(c);
                row << (r % 8 == 0 ? QStringLiteral("=A%1*2").arg(r + 1)
                                   : QStringLiteral("=%1%2+B%3").arg(col).arg(r).arg(r + 1));
            }
        }
        rows << row;
    }
    return rows;
}

void BM_EvaluateWholeTable(benchmark::State& state) {
    const QList<QStringList> rows = makeTable();
    auto reader = [&rows](int r, int c) { return rows.at(r).at(c); };
    int evaluated = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const double start = threadCpuMs();
        evaluated = 0;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                auto value = table::TableFormulaEvaluator::evaluate(rows[r][c], reader, kCols, c, r, kRows);
                evaluated += value.has_value();
                benchmark::DoNotOptimize(value);
            }
        }
        totalMs += threadCpuMs() - start;
    }
    const double perTable = totalMs / double(state.iterations());
    state.counters["formulas"] = evaluated;
    // CPU time of this thread: the machine's other load does not count.
    state.counters["cpu_ms_per_table"] = perTable;
    state.counters["share_of_frame_budget"] = perTable / kFrameBudgetMs;
}

BENCHMARK(BM_EvaluateWholeTable)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace bench_table_formulas

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
