// The PNG file of a 4000 × 3000 drawing of 10,000 strokes, on its paper, as
// the drawing's Export as PNG writes it, against encoding a plain image of
// that size to PNG in the same run (the encoder's own cost).
#include "bench_main.h"
#include "core/ink/ink_raster_exporter.h"

#include <QtCore/QBuffer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace bench_ink_export {

using SteadyClock = std::chrono::steady_clock;

double seconds(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Handwriting-like strokes: short wobbly runs of 20 points.
QList<InkStroke> drawing(int count, double w, double h) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> ux(0, w - 100), uy(0, h), step(-6, 6);
    QList<InkStroke> out;
    for (int i = 0; i < count; ++i) {
        InkStroke s;
        s.id = i + 1;
        s.width = 3;
        s.color = 0xFF202050;
        double x = ux(rng), y = uy(rng);
        for (int k = 0; k < 20; ++k) {
            x += 4 + step(rng) * 0.3;
            y += step(rng);
            s.points.append(InkPoint(x, y, 0.4 + 0.02 * k));
        }
        out.append(s);
    }
    return out;
}

void BM_PngExportOf10000StrokesAt4000x3000(benchmark::State& state) {
    InkCanvasAttrs attrs;
    attrs.width = 4000;
    attrs.height = 3000;
    attrs.paperStyle = QStringLiteral("dotgrid");
    const QList<InkStroke> strokes = drawing(10000, 4000, 3000);
    QImage plain(4000, 3000, QImage::Format_ARGB32_Premultiplied);
    plain.fill(QColor(0xFFFFFDF7));
    double ours = 0, floor = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        const InkExportResult png = InkRasterExporter::exportToPng(attrs, {}, QColor(0xFFFFFDF7), strokes, {}, false);
        const auto t1 = SteadyClock::now();
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        plain.save(&buffer, "PNG");
        const auto t2 = SteadyClock::now();
        if (!png.ok()) state.SkipWithError(png.error.toStdString().c_str());
        bytes = png.bytes.size();
        benchmark::DoNotOptimize(encoded.constData());
        ours += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["png_kb"] = double(bytes) / 1024;
}
BENCHMARK(BM_PngExportOf10000StrokesAt4000x3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One exported page's handwriting: 10,000 strokes over an A4 editor page,
// rasterised at the vector PDF's ratio 2 to a transparent PNG, against
// drawing the same polylines with the same pens into a picture of that size
// and encoding it (the floor: no stroke shaping, no pressure).
void BM_PageInkPngOf10000Strokes(benchmark::State& state) {
    const QSizeF page(794, 1123);
    const double ratio = 2;
    const QList<InkStroke> strokes = drawing(10000, page.width(), page.height());
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        const InkExportResult png = InkRasterExporter::exportPageInkToPng(page, strokes, ratio);
        const auto t1 = SteadyClock::now();
        QImage plain((page * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        plain.fill(Qt::transparent);
        {
            QPainter p(&plain);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(ratio, ratio);
            for (const InkStroke& s : strokes) {
                QPolygonF line;
                line.reserve(s.points.size());
                for (const InkPoint& pt : s.points) line << QPointF(pt.x(), pt.y());
                p.setPen(QPen(QColor::fromRgba(s.color), s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(line);
            }
        }
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        plain.save(&buffer, "PNG");
        const auto t2 = SteadyClock::now();
        if (!png.ok()) state.SkipWithError(png.error.toStdString().c_str());
        benchmark::DoNotOptimize(encoded.constData());
        ours += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
}
BENCHMARK(BM_PageInkPngOf10000Strokes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace bench_ink_export

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
