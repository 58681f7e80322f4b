// Turning and straightening a 4000 × 3000 photo by 7° against Qt's own
// transform with the same PNG encoding, in the same iterations. "ratio" is our
// time over Qt's.
#include "core/images/image_rotate_crop.h"

#include "../tests/support/image_bytes.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QTransform>

namespace {

using test_images::encode;

QByteArray photo() {
    QImage image(4000, 3000, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return encode(image, "JPG");
}

void BM_RotateAndCropAgainstQtTransform(benchmark::State& state) {
    const QByteArray jpeg = photo();
    double oursMs = 0, qtMs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const auto ours = images::rotateAndAutoCropImageBytes(jpeg, 7);
        oursMs += double(clock.nsecsElapsed()) / 1e6;
        if (!ours) state.SkipWithError("the photo was not turned");
        clock.restart();
        QImage image;
        image.loadFromData(jpeg);
        QTransform turn;
        turn.rotate(7);
        const QByteArray theirs = encode(image.transformed(turn, Qt::FastTransformation), "PNG");
        qtMs += double(clock.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(theirs.size());
    }
    setFloorCounters(state, oursMs, qtMs);
}
BENCHMARK(BM_RotateAndCropAgainstQtTransform)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
