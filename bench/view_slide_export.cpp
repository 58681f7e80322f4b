// The two slide exports against their floors, in the same iterations:
// - a PowerPoint package of 200 slides, 50 of them with a picture, against
//   zipping the same entries at deflate level 1 (what the package costs above
//   its ZIP is composing the parts);
// - a slide PDF of 50 slides against writing 50 ready pictures of the page
//   pictures' size (3840 × 2160) into a PDF (what it costs above that is
//   drawing each slide off screen).
// "ratio" is our time over the floor.
#include "core/backup/zip_archive.h"
#include "ui/slides/slide_pdf_exporter.h"
#include "ui/slides/slide_pptx_exporter.h"
#include "utils/coro.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtQml/QQmlEngine>

namespace {

QByteArray picture(int seed) {
    QImage image(1600, 1200, QImage::Format_RGB32);
    QRandomGenerator grain{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(grain.bounded(31)) - 15;
            line[x] = qRgb(std::clamp(x * 255 / 1600 + n, 0, 255), std::clamp(y * 255 / 1200 + n, 0, 255), std::clamp(seed * 5 + n, 0, 255));
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return out;
}

DeckSpec deck(int slides, int pictured) {
    static const char* const layouts[] = {"cover", "section", "bullets", "image_text", "two_column", "quote", "table", "emphasis", "closing"};
    DeckSpec d;
    for (int i = 0; i < slides; ++i) {
        DeckSlide s;
        s.id = QString::number(i);
        s.layout = QString::fromLatin1(layouts[i % 9]);
        s.title = QStringLiteral("Slide %1 — a title of some length").arg(i + 1);
        s.subtitle = QStringLiteral("A subtitle");
        s.body = QStringLiteral("A body text that runs for a line or two on the slide.");
        for (int b = 0; b < 5; ++b) s.bullets.append(DeckBullet{QStringLiteral("Point %1 of the slide").arg(b + 1), b % 2});
        s.emphasis = DeckEmphasis{QStringLiteral("42%"), QStringLiteral("of all")};
        s.table = Json{{"rows", Json::array({Json::array({"a", "b", "c"}), Json::array({"1", "2", "3"}), Json::array({"4", "5", "6"})})}};
        s.speakerNotes = QStringLiteral("What to say on slide %1.\nAnd a second line.").arg(i + 1);
        if (i < pictured) s.media = DeckMedia{QStringLiteral("p%1.jpg").arg(i % 10), QStringLiteral("image/jpeg"), std::nullopt, QStringLiteral("cover")};
        d.slides.append(s);
    }
    return d;
}

SlideMediaResolver resolverOf(std::shared_ptr<QHash<QString, QByteArray>> pictures) {
    return [pictures](QString id) -> QCoro::Task<std::optional<QByteArray>> {
        if (!pictures->contains(id)) co_return std::nullopt;
        co_return std::optional<QByteArray>(pictures->value(id));
    };
}

void BM_PptxOf200SlidesWith50PicturesAgainstZippingItsEntries(benchmark::State& state) {
    auto pictures = std::make_shared<QHash<QString, QByteArray>>();
    for (int i = 0; i < 10; ++i) pictures->insert(QStringLiteral("p%1.jpg").arg(i), picture(i));
    const DeckSpec d = deck(200, 50);
    double oursMs = 0, floorMs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        SlidePptxExporter exporter(d, slideThemeFor({}), resolverOf(pictures));
        const std::optional<QByteArray> bytes = coro::waitFor(exporter.build());
        oursMs += double(clock.nsecsElapsed()) / 1e6;
        if (!bytes) {
            state.SkipWithError("no package");
            return;
        }
        QList<zip_archive::MemoryEntry> entries;
        zip_archive::Reader reader(*bytes);
        for (const zip_archive::EntryInfo& e : reader.entries()) entries.append({e.name, reader.readAll(e), 0644});
        clock.restart();
        const QByteArray zipped = zip_archive::writeToMemory(entries, 1);
        floorMs += double(clock.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(zipped.size());
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(BM_PptxOf200SlidesWith50PicturesAgainstZippingItsEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SlidePdfOf50SlidesAgainstWritingReadyPictures(benchmark::State& state) {
    auto pictures = std::make_shared<QHash<QString, QByteArray>>();
    for (int i = 0; i < 10; ++i) pictures->insert(QStringLiteral("p%1.jpg").arg(i), picture(i));
    const DeckSpec d = deck(50, 10);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The floor's pages: pictures of the page pictures' size, made beforehand.
    QList<QImage> ready;
    for (int i = 0; i < 50; ++i) {
        QImage page(3840, 2160, QImage::Format_ARGB32_Premultiplied);
        page.fill(QColor::fromHsv((i * 7) % 360, 40, 250));
        QPainter p(&page);
        p.drawImage(QRect(2000, 400, 1600, 1200), QImage::fromData(pictures->value(QStringLiteral("p%1.jpg").arg(i % 10))));
        ready.append(page);
    }
    double oursMs = 0, floorMs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        SlidePdfExporter exporter(d, slideThemeFor({}), resolverOf(pictures), &engine);
        const std::optional<QByteArray> bytes = coro::waitFor(exporter.build());
        oursMs += double(clock.nsecsElapsed()) / 1e6;
        if (!bytes) {
            state.SkipWithError("no PDF");
            return;
        }
        clock.restart();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(960, 540), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        QPainter painter(&writer);
        for (int i = 0; i < ready.size(); ++i) {
            if (i > 0) writer.newPage();
            painter.drawImage(QRectF(0, 0, 960, 540), ready[i]);
        }
        painter.end();
        floorMs += double(clock.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(out.size());
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(BM_SlidePdfOf50SlidesAgainstWritingReadyPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
