// Cutting a rectangle out of a 4000 × 3000 photo and storing it as PNG, as
// the crop editor's worker does, against Qt's own copy of the same rectangle
// with the same decoding and PNG encoding, in the same iterations. "ratio"
// is our time over Qt's.
#include "core/images/image_crop.h"

#include "../tests/support/image_bytes.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

namespace {

using test_images::encode;

QByteArray photo() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return encode(image, "JPG");
}

void BM_CropToPngAgainstQtCopy(benchmark::State& state) {
    const QByteArray jpeg = photo();
    // The 16:9 cut of the initial crop.
    const QRect cut = images::cropNormToPixels(images::applyCropAspect(images::CropEdges{}, images::normalisedAspect(16.0 / 9.0, 4000, 3000)),
                                               4000, 3000);
    double oursMs = 0, qtMs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const auto ours = images::cropImageBytes(jpeg, cut.x(), cut.y(), cut.width(), cut.height());
        oursMs += double(clock.nsecsElapsed()) / 1e6;
        if (!ours) state.SkipWithError("the photo was not cut");
        clock.restart();
        QImage image;
        image.loadFromData(jpeg);
        const QByteArray theirs = encode(image.copy(cut), "PNG");
        qtMs += double(clock.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(theirs.size());
    }
    setFloorCounters(state, oursMs, qtMs);
}
BENCHMARK(BM_CropToPngAgainstQtCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
