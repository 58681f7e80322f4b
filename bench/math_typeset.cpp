// The formula typesetter (MathEngine, with its calls in and out of the
// script) against the same script run by Node.js (the floor), over 200 varied
// formulas. Reported as ratios of the per-formula median and 95th percentile;
// engine start and first formula beside them, in milliseconds.
#include "core/math/math_engine.h"

#include "../tests/support/math_formulas.h"
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace {

// Warm-up formulas differ from the measured ones, as a note's would.
QList<QString> warmUp() {
    QList<QString> out;
    for (const QString& f : math_fixtures::variedFormulas(40)) out << f + QStringLiteral(" + w");
    return out;
}

struct Timings {
    double startMs = 0;
    double firstMs = 0;
    std::vector<double> perFormulaMs;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

Timings timeQt(const QList<QString>& formulas, bool flat) {
    Timings t;
    QElapsedTimer clock;
    clock.start();
    MathEngine engine;
    t.startMs = double(clock.nsecsElapsed()) / 1e6;
    if (!engine.setFlatAttributes(flat)) qWarning("the engine did not take the attribute form");
    clock.restart();
    engine.typeset(QStringLiteral("x^2"), MathMode::Inline);
    t.firstMs = double(clock.nsecsElapsed()) / 1e6;
    for (const QString& f : warmUp()) engine.typeset(f, MathMode::Display);
    for (const QString& f : formulas) {
        clock.restart();
        const TypesetFormula r = engine.typeset(f, MathMode::Display);
        t.perFormulaMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!r.ok()) qWarning("formula failed: %s", qPrintable(r.messageEn()));
    }
    return t;
}

const char* kNodeDriver = R"JS(
const fs = require('fs');
const vm = require('vm');
const [bundle, input] = process.argv.slice(2);
const {warm, formulas} = JSON.parse(fs.readFileSync(input, 'utf8'));
const ms = t => Number(process.hrtime.bigint() - t) / 1e6;
let t = process.hrtime.bigint();
vm.runInThisContext(fs.readFileSync(bundle, 'utf8'));
const M = globalThis.TessikMath;
const startMs = ms(t);
t = process.hrtime.bigint();
M.typeset('x^2', false);
const firstMs = ms(t);
for (const f of warm) M.typeset(f, true);
const times = formulas.map(f => { const t0 = process.hrtime.bigint(); M.typeset(f, true); return ms(t0); });
console.log(JSON.stringify({startMs, firstMs, times}));
)JS";

std::optional<Timings> timeNode(const QList<QString>& formulas) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) return std::nullopt;
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QJsonObject input{{QStringLiteral("warm"), QJsonArray::fromStringList(warmUp())},
                      {QStringLiteral("formulas"), QJsonArray::fromStringList(formulas)}};
    const QString driver = write(QStringLiteral("driver.cjs"), kNodeDriver);
    const QString bundle = write(QStringLiteral("typesetter.js"), MathEngine::script().toUtf8());
    const QString json = write(QStringLiteral("formulas.json"), QJsonDocument(input).toJson());
    QProcess p;
    p.start(node, {driver, bundle, json});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return std::nullopt;
    const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Timings t;
    t.startMs = out.value(QStringLiteral("startMs")).toDouble();
    t.firstMs = out.value(QStringLiteral("firstMs")).toDouble();
    for (const auto v : out.value(QStringLiteral("times")).toArray()) t.perFormulaMs.push_back(v.toDouble());
    return t;
}

void report(benchmark::State& state, const Timings& ours, const std::optional<Timings>& node) {
    const double median = percentile(ours.perFormulaMs, 0.5);
    const double p95 = percentile(ours.perFormulaMs, 0.95);
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = p95;
    state.counters["start_ms"] = ours.startMs;
    state.counters["first_ms"] = ours.firstMs;
    if (!node) {
        state.SkipWithError("node is not available for the floor");
        return;
    }
    state.counters["median_ratio"] = median / percentile(node->perFormulaMs, 0.5);
    state.counters["p95_ratio"] = p95 / percentile(node->perFormulaMs, 0.95);
    state.counters["node_start_ms"] = node->startMs;
    state.counters["node_first_ms"] = node->firstMs;
}

void BM_TypesetAgainstNode(benchmark::State& state) {
    const QList<QString> formulas = math_fixtures::variedFormulas(200);
    for (auto _ : state) {
        const Timings ours = timeQt(formulas, true);
        const auto node = timeNode(formulas);
        report(state, ours, node);
    }
}
BENCHMARK(BM_TypesetAgainstNode)->Iterations(1)->Unit(benchmark::kSecond);

// MathJax's own attribute objects (prototype chains written after they are
// built), which some engines handle slowly: what the flat form saves.
void BM_TypesetChainedAttributesAgainstNode(benchmark::State& state) {
    const QList<QString> formulas = math_fixtures::variedFormulas(200);
    for (auto _ : state) {
        const Timings ours = timeQt(formulas, false);
        const auto node = timeNode(formulas);
        report(state, ours, node);
    }
}
BENCHMARK(BM_TypesetChainedAttributesAgainstNode)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Text in other fonts is measured with Qt's fonts, as in the app.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
