// A 1,000-block note written by the vector PDF writer, against the floor of
// QPdfWriter drawing the same texts with QTextLayout in the same iterations:
// each block's text broken at the content width and drawn one under another,
// a new page when one is full, with no styles, flow, header, footer, outline
// or links. "ratio" is ours over the floor.
#include "bench_main.h"
#include "export/renderers/pdf_semantic_renderer.h"
#include "export/typography/typography_service.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextLayout>

#include <chrono>

namespace bench_export_pdf_vector {

using SteadyClock = std::chrono::steady_clock;

ExportSpan span(ExportSpanType type, int start, int end, std::optional<Json> data = std::nullopt) {
    ExportSpan s;
    s.type = type;
    s.start = start;
    s.end = end;
    s.data = std::move(data);
    return s;
}

ExportDocument note(int count) {
    ExportDocument doc;
    doc.noteId = QStringLiteral("n");
    doc.metadata.title = QStringLiteral("Bench");
    doc.metadata.updated = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    for (int i = 0; i < count; ++i) {
        ExportBlock b;
        b.id = QStringLiteral("b%1").arg(i);
        b.run.text = QStringLiteral("Paragraph %1 of ordinary prose, with some 中文排版，标点（括号）。 text and a link to a page.").arg(i);
        switch (i % 8) {
        case 0:
            b.type = ExportBlockType::heading;
            b.run.text = QStringLiteral("Heading %1").arg(i);
            b.attrs = Json{{"level", 2}};
            break;
        case 1:
        case 2:
            b.type = ExportBlockType::listItem;
            b.attrs = Json{{"listType", "ordered"}};
            b.listNumber = i % 8;
            b.level = i % 2;
            b.run.spans = {span(ExportSpanType::bold, 0, 8)};
            break;
        case 3:
            b.type = ExportBlockType::todoItem;
            b.attrs = Json{{"checked", i % 2 == 0}};
            break;
        case 4:
            b.type = ExportBlockType::blockquote;
            break;
        default:
            b.type = ExportBlockType::paragraph;
            b.run.spans = {span(ExportSpanType::italic, 10, 18), span(ExportSpanType::bold, 20, 30),
                           span(ExportSpanType::link, 80, 83, Json{{"url", "https://example.org/p"}})};
            break;
        }
        doc.blocks.append(b);
    }
    return doc;
}

QByteArray floorPdf(const ExportDocument& doc, const QFont& font) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    const double width = 595 - 74 - 62;
    double y = 68;
    for (const ExportBlock& b : doc.blocks) {
        QTextLayout layout(b.run.text, font);
        layout.beginLayout();
        double h = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, h));
            h += line.height();
        }
        layout.endLayout();
        if (y + h > 842 - 68) {
            writer.newPage();
            y = 68;
        }
        layout.draw(&painter, QPointF(74, y));
        y += h + 11;
    }
    painter.end();
    return bytes;
}

void BM_VectorPdfOf1000Blocks(benchmark::State& state) {
    const ExportDocument doc = note(1000);
    ExportContext context;
    PdfSemanticRenderer writer;
    // The same faces the writer sets the body in.
    const PdfFontSet fonts = TypographyService::instance().loadFontsForTheme(ExportTheme::professional());
    const QFont font = fonts.qfont(fonts.bodyRegular, 11);
    double ours = 0;
    double floor = 0;
    qsizetype size = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QByteArray pdf = coro::waitFor(writer.renderToBytes(doc, context));
        auto t1 = SteadyClock::now();
        const QByteArray plain = floorPdf(doc, font);
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(pdf.constData());
        benchmark::DoNotOptimize(plain.constData());
        size = pdf.size();
        ours += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["blocks"] = double(doc.blocks.size());
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_VectorPdfOf1000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace bench_export_pdf_vector

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
