// Reading outside documents as notes. "ratio" is our time over a floor
// measured in the same run on the same bytes:
// - a LaTeX source of 1 MB converted, against one regular-expression scan of
//   it for commands (the least any of the converter's passes does);
// - a Word file of 200 pages converted, against unzipping its document part
//   and reading that XML through once.
#include "bench_main.h"
#include "core/backup/zip_archive.h"
#include "import/document_parsers.h"
#include "import/latex_to_markdown.h"

#include <benchmark/benchmark.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

#include <chrono>

namespace bench_document_import {

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point t0) { return std::chrono::duration<double>(SteadyClock::now() - t0).count(); }

// Sections of prose with styles, lists, a table, mathematics and code.
QString latexSource(qsizetype chars) {
    QString tex = QStringLiteral("\\documentclass{article}\n\\usepackage{amsmath}\n\\title{Bench}\n\\begin{document}\n\\maketitle\n");
    for (int i = 0; tex.size() < chars; ++i) {
        const QString n = QString::number(i);
        tex += QStringLiteral("\\section{Part ") + n + QStringLiteral("}\\label{s") + n + QStringLiteral("}\n");
        tex += QStringLiteral("Some \\textbf{bold and \\emph{soft}} prose with $x_") + n +
               QStringLiteral("^2$ inline, 50\\% of it \\texttt{code}, see \\cite{k") + n + QStringLiteral("} and \\href{https://example.org}{a link}. % note\n");
        tex += QStringLiteral("\\begin{itemize}\n\\item first\n\\item[$\\boxtimes$] done\n\\begin{enumerate}\n\\item a\n\\item b\n\\end{enumerate}\n\\end{itemize}\n");
        tex += QStringLiteral("\\begin{tabular}{lcr}\nA & B & C \\\\\n1 & 2 & 3 \\\\\n\\end{tabular}\n");
        tex += QStringLiteral("\\begin{equation}\nE_") + n + QStringLiteral(" = mc^2\n\\end{equation}\n");
        tex += QStringLiteral("\\begin{verbatim}\nint main() { return 0; }\n\\end{verbatim}\n\n");
    }
    return tex + QStringLiteral("\\end{document}\n");
}

void BM_LatexOfOneMegabyte(benchmark::State& state) {
    const QString tex = latexSource(1 << 20);
    const QRegularExpression commands(QStringLiteral("\\\\[a-zA-Z]+\\*?\\s*(?:\\[[^\\]]*\\])?\\s*\\{([^{}]*)\\}"));
    double ours = 0;
    double base = 0;
    qsizetype out = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const DocumentParseResult r = latex_import::convertTexToMarkdown(tex);
        const double seconds = secondsSince(t0);
        out = r.markdown.size();
        t0 = SteadyClock::now();
        qsizetype matches = 0;
        for (auto it = commands.globalMatch(tex); it.hasNext(); it.next()) ++matches;
        base += secondsSince(t0) * 1000;
        benchmark::DoNotOptimize(matches);
        ours += seconds * 1000;
        state.SetIterationTime(seconds);
    }
    setFloorCounters(state, ours, base);
    state.counters["kb_in"] = double(tex.size()) / 1024;
    state.counters["kb_out"] = double(out) / 1024;
}
BENCHMARK(BM_LatexOfOneMegabyte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// About a page: a heading, eight paragraphs of styled runs, a list and a
// small table.
QByteArray wordPackage(int pages) {
    QByteArray body;
    for (int p = 0; p < pages; ++p) {
        const QByteArray n = QByteArray::number(p);
        body += "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>Page " + n + "</w:t></w:r></w:p>";
        for (int i = 0; i < 8; ++i) {
            body += "<w:p><w:r><w:t xml:space=\"preserve\">The quarter closed with figures that </w:t></w:r>"
                    "<w:r><w:rPr><w:b/></w:rPr><w:t>beat</w:t></w:r><w:r><w:rPr><w:b w:val=\"0\"/></w:rPr>"
                    "<w:t xml:space=\"preserve\"> the plan; the team wrote it up</w:t><w:tab/><w:t>in detail</w:t></w:r>"
                    "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\"> for everyone who asked, 中文也有。</w:t></w:r></w:p>";
        }
        for (int i = 0; i < 4; ++i)
            body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>item</w:t></w:r></w:p>";
        body += "<w:tbl>";
        for (int r = 0; r < 3; ++r)
            body += "<w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>" + n + "</w:t></w:r></w:p></w:tc></w:tr>";
        body += "</w:tbl>";
    }
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                                "wordprocessingml/2006/main\"><w:body>" + body + "</w:body></w:document>";
    const QByteArray numbering = "<w:numbering xmlns:w=\"w\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
                                 "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    return zip_archive::writeToMemory({{QStringLiteral("word/document.xml"), document}, {QStringLiteral("word/numbering.xml"), numbering}});
}

double unzipAndReadSeconds(const QByteArray& package) {
    const auto t0 = SteadyClock::now();
    const zip_archive::Reader zip(package);
    QByteArray xml;
    for (const auto& e : zip.entries())
        if (e.name == u"word/document.xml") xml = zip.readAll(e);
    QXmlStreamReader reader(xml);
    qsizetype tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
    return secondsSince(t0);
}

void BM_WordOfTwoHundredPages(benchmark::State& state) {
    const QByteArray package = wordPackage(200);
    double ours = 0;
    double base = 0;
    qsizetype out = 0;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        const auto r = document_parsers::parseDocxToMarkdown(package);
        const double seconds = secondsSince(t0);
        if (!r) state.SkipWithError("the package was not read");
        out = r ? r->markdown.size() : 0;
        base += unzipAndReadSeconds(package) * 1000;
        ours += seconds * 1000;
        state.SetIterationTime(seconds);
    }
    setFloorCounters(state, ours, base);
    state.counters["kb_zip"] = double(package.size()) / 1024;
    state.counters["kb_out"] = double(out) / 1024;
}
BENCHMARK(BM_WordOfTwoHundredPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace bench_document_import

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
