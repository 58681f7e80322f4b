// Fifty decorations of every kind drawn into one 1200 × 900 frame at ratio 2,
// against fifty plain rectangles of the same boxes in the same run, and next
// to the 16 ms frame budget of a 60 Hz display.
#include "bench_main.h"

#include "widgets/decorations/decoration_visuals.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <chrono>

namespace {

constexpr double kFrameBudgetMs = 16.0;

QList<Decoration> mixed() {
    const char* extras[] = {
        R"({"tint_color":"#E53935"})",
        R"({"render":"tape","tape_color":"#F8BBD0","tape_pattern":"stripe"})",
        R"({"render":"stamp","tint_color":"#2E7D32","stamp_shape":"rounded_rect"})",
        R"({"render":"stamp","tint_color":"#9E2B25","stamp_shape":"square","stamp_ink":"intaglio"})",
        R"({"text":"Call Ann 给安打电话","bg_color":"#FFEB3B"})",
    };
    const char* ids[] = {"sticker-heart", "tape-pink-stripe", "stamp-done", "stamp-cn-yiyue", "sticky-note-yellow"};
    QList<Decoration> out;
    for (int i = 0; i < 50; ++i) {
        Decoration d;
        d.id = QString::number(i);
        d.kind = i % 5 == 4 ? DecorationKind::stickyNote : i % 5 == 1 ? DecorationKind::tape : i % 5 == 0 ? DecorationKind::sticker
                                                                                                           : DecorationKind::stamp;
        d.resourceId = ids[i % 5];
        d.extras = *json::parse(QByteArray(extras[i % 5]));
        d.anchor.dx = (i % 10) * 110;
        d.anchor.dy = (i / 10) * 170;
        d.transform = DecorationTransform::make(1 + (i % 3) * 0.25, (i % 4) * 0.1, i, i % 7 == 0 ? 0.7 : 1);
        out << d;
    }
    return out;
}

void BM_FiftyDecorationsInOneFrame(benchmark::State& state) {
    const QList<Decoration> decorations = mixed();
    QImage frame(2400, 1800, QImage::Format_ARGB32_Premultiplied);
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            frame.fill(Qt::white);
            QPainter p(&frame);
            p.scale(2, 2);
            for (const Decoration& d : decorations) {
                const DecorationVisual v = buildDecorationVisualForExport(d, QStringLiteral("#FFFFFF"));
                p.save();
                p.translate(d.anchor.dx, d.anchor.dy);
                v.paint(p);
                p.restore();
            }
        }
        auto t1 = std::chrono::steady_clock::now();
        {
            frame.fill(Qt::white);
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(2, 2);
            for (const Decoration& d : decorations) {
                const QSizeF s = decorationBaseSizeForExport(d) * d.transform.scale;
                p.fillRect(QRectF(QPointF(d.anchor.dx, d.anchor.dy), s), QColor(200, 80, 60));
            }
        }
        auto t2 = std::chrono::steady_clock::now();
        oursMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        floorMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        benchmark::DoNotOptimize(frame.constBits());
    }
    setFloorCounters(state, oursMs, floorMs);
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["share_of_frame_budget"] = oursMs / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_FiftyDecorationsInOneFrame)->Unit(benchmark::kMillisecond);

// What the layer over the page does on a scroll: the pictures it rendered
// once, drawn at their new places, against the same rectangles.
void BM_FiftyCachedDecorationsOnAScroll(benchmark::State& state) {
    const QList<Decoration> decorations = mixed();
    QList<QPair<QImage, QPointF>> pictures;
    for (const Decoration& d : decorations) {
        const DecorationVisual v = buildDecorationVisualForExport(d, QStringLiteral("#FFFFFF"));
        QImage img = v.toImage(2);
        img.setDevicePixelRatio(2);
        pictures << qMakePair(img, QPointF(d.anchor.dx, d.anchor.dy) + v.bounds().topLeft());
    }
    QImage frame(2400, 1800, QImage::Format_ARGB32_Premultiplied);
    double oursMs = 0, floorMs = 0;
    int shift = 0;
    for (auto _ : state) {
        shift = (shift + 7) % 50;
        auto t0 = std::chrono::steady_clock::now();
        {
            frame.fill(Qt::white);
            QPainter p(&frame);
            p.scale(2, 2);
            for (const auto& [img, at] : pictures) p.drawImage(at - QPointF(0, shift), img);
        }
        auto t1 = std::chrono::steady_clock::now();
        {
            frame.fill(Qt::white);
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(2, 2);
            for (const Decoration& d : decorations) {
                const QSizeF s = decorationBaseSizeForExport(d) * d.transform.scale;
                p.fillRect(QRectF(QPointF(d.anchor.dx, d.anchor.dy - shift), s), QColor(200, 80, 60));
            }
        }
        auto t2 = std::chrono::steady_clock::now();
        oursMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        floorMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        benchmark::DoNotOptimize(frame.constBits());
    }
    setFloorCounters(state, oursMs, floorMs);
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["share_of_frame_budget"] = oursMs / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_FiftyCachedDecorationsOnAScroll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
