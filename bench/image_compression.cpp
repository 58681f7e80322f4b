// Compressing a 4000 × 3000 photo as a picture is stored (decoded, scaled so
// its longer side is 2048, written as JPEG at 85) against decoding the same
// bytes and Qt's own scaling to the same size, in the same iterations.
// "ratio" is our time over that floor; the JPEG writing is ours alone.
#include "core/images/image_compression_service.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

namespace {

// A photograph's grain, which a JPEG of it keeps large.
QByteArray photo() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator grain(5);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(grain.bounded(31)) - 15;
            line[x] = qRgb(std::clamp(x * 255 / 4000 + n, 0, 255), std::clamp(y * 255 / 3000 + n, 0, 255), std::clamp(128 + n, 0, 255));
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 92);
    return out;
}

void BM_CompressPhotoAgainstDecodeAndScale(benchmark::State& state) {
    const QByteArray jpeg = photo();
    double oursMs = 0, floorMs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const CompressionResult ours = ImageCompressionService::compressNow(jpeg, 2048, 85);
        oursMs += double(clock.nsecsElapsed()) / 1e6;
        if (!ours.compressed) state.SkipWithError("the photo was not compressed");
        clock.restart();
        QImage image;
        image.loadFromData(jpeg);
        const QImage scaled = image.scaled(2048, 1536, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        floorMs += double(clock.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(scaled.width());
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(BM_CompressPhotoAgainstDecodeAndScale)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
