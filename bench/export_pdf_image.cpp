// A note of 20 A4 pages written by the image PDF writer, against the floor of
// encoding 20 PNGs of the same size (a page's picture, four device pixels per
// logical pixel) in the same iterations: a page costs at least its picture's
// encoding, which the PDF's compression of the picture mirrors. "ratio" is
// ours over the floor.
#include "bench_main.h"
#include "export/renderers/pdf_visual_renderer.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <chrono>

namespace bench_export_pdf_image {

using SteadyClock = std::chrono::steady_clock;

ExportDocument note(int blocks) {
    ExportDocument doc;
    doc.noteId = QStringLiteral("n");
    doc.metadata.title = QStringLiteral("Bench");
    doc.metadata.updated = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    for (int i = 0; i < blocks; ++i) {
        ExportBlock b;
        b.id = QStringLiteral("b%1").arg(i);
        b.type = i % 10 == 0 ? ExportBlockType::heading : ExportBlockType::paragraph;
        if (b.type == ExportBlockType::heading) b.attrs = Json{{"level", 2}};
        b.run.text = QStringLiteral("Paragraph %1 of ordinary prose, with some 中文排版，标点（括号）。 text, long enough to wrap once.").arg(i);
        doc.blocks.append(b);
    }
    return doc;
}

// A page's picture with text on it, so that its encoding is not trivially small.
QImage pagePicture(const QSizeF& contentPx) {
    QImage image((contentPx * PdfVisualRenderer::kPageRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(PdfVisualRenderer::kPageRatio, PdfVisualRenderer::kPageRatio);
    for (int line = 0; line < 40; ++line)
        p.drawText(QPointF(0, 20 + line * 24), QStringLiteral("Paragraph %1 of ordinary prose, with some 中文排版 text.").arg(line));
    return image;
}

void BM_ImagePdfOf20Pages(benchmark::State& state) {
    // Nine blocks, two lines each, make a page of this note; "pages" says how many it took.
    const ExportDocument doc = note(20 * 9);
    ExportContext context;
    PdfVisualRenderer writer;
    const PdfVisualRenderer::Geometry g = PdfVisualRenderer::geometryFor(doc, PdfExportOptions{});
    const QImage picture = pagePicture(g.contentPx);
    double ours = 0;
    double floor = 0;
    qsizetype size = 0;
    qsizetype pages = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QByteArray pdf = coro::waitFor(writer.renderToBytes(doc, context));
        auto t1 = SteadyClock::now();
        qsizetype encoded = 0;
        for (int i = 0; i < 20; ++i) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            encoded += png.size();
        }
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(pdf.constData());
        benchmark::DoNotOptimize(encoded);
        size = pdf.size();
        pages = pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/");
        ours += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["bytes"] = double(size);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_ImagePdfOf20Pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace bench_export_pdf_image

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
