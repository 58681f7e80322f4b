// The print preview's pages of a 50-page note: the note made printable, laid
// out on A4 and every page drawn as the preview shows it, against the floor
// of drawing the same text once per page with QTextDocument::drawContents
// into pictures of the same size, in the same iterations. "ratio" is ours
// over the floor.
#include "bench_main.h"
#include "core/print/print_document_renderer.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>

#include <chrono>

namespace bench_print_preview_pages {

using SteadyClock = std::chrono::steady_clock;

QString line(int i) {
    return QStringLiteral("Paragraph %1 of ordinary prose about the beds, the rows and the weeks, with some 中文排版，标点（括号）。 text, long enough to wrap.")
        .arg(i);
}

void BM_PreviewPagesOf50PageNote(benchmark::State& state) {
    RichPrintDocument doc;
    QString plain;
    // Eleven such paragraphs, three lines each, fill an A4 page at 16 px.
    for (int i = 0; i < 50 * 11; ++i) {
        doc.nodes << std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText(line(i)));
        plain += line(i) + u'\n';
    }
    const PrintPageSetup setup;
    const QSizeF content = setup.contentSizePx();
    doc.pageContentHeight = content.height();
    constexpr int kPreviewWidth = 520;
    double ours = 0;
    double floor = 0;
    int pages = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const PrintContent printable = coro::waitFor(print_render::renderDocument(doc, QStringLiteral("Bench"), {}, content.width()));
        const PrintLayout layout(printable, setup);
        pages = layout.pageCount();
        for (int p = 0; p < pages; ++p) benchmark::DoNotOptimize(print_document::renderPage(layout, p, kPreviewWidth).constBits());
        auto t1 = SteadyClock::now();
        QTextDocument text;
        text.setDocumentMargin(0);
        QFont font;
        font.setPixelSize(16);
        text.setDefaultFont(font);
        text.setPlainText(plain);
        text.setPageSize(content);
        const double scale = kPreviewWidth / (content.width() + 2 * 25.4 * 96 / 25.4);
        for (int p = 0; p < pages; ++p) {
            QImage image(kPreviewWidth, int(kPreviewWidth * 1.414), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(scale, scale);
            painter.translate(0, -p * content.height());
            text.drawContents(&painter, QRectF(0, p * content.height(), content.width(), content.height()));
            painter.end();
            benchmark::DoNotOptimize(image.constBits());
        }
        auto t2 = SteadyClock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PreviewPagesOf50PageNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace bench_print_preview_pages

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
