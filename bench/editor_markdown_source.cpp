// One keystroke in a 1 MB Markdown source: the character typed into the
// field's document and its line restyled by the source highlighter, against
// the floor of one pass of the seven inline patterns (inline code, bold,
// italic, strike, link, picture, formula) over the same text, in the same
// run. "ratio" is the keystroke's time over the floor's; "frame_share" is the
// keystroke against the 16 ms frame budget.
#include "bench_main.h"
#include "markdown/markdown_styled_controller.h"
#include "widgets/editor_pane/markdown_source_highlighter.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using SteadyClock = std::chrono::steady_clock;

QString source(qsizetype units) {
    QString md;
    for (int i = 0; md.size() < units; ++i) {
        md += QStringLiteral("## Section %1\n\n").arg(i);
        md += QStringLiteral("Some **bold** and *italic* prose with `code`, ~~struck~~ words, $x^%1$ and "
                             "[a web link](https://example.org/%1) beside ![a picture](att://p%1), plus 中文 text.\n").arg(i);
        md += QStringLiteral("A second line of plain prose that carries no inline markup at all, as most lines do.\n\n");
        md += QStringLiteral("- first item\n- second item with *style*\n  - nested item\n1. ordered\n2. ordered two\n");
        md += QStringLiteral("- [ ] open task\n- [x] done task\n\n");
        md += QStringLiteral("| Name | Value |\n| --- | :-: |\n| a | 1 |\n| b **bold** | 2 |\n\n");
        md += QStringLiteral("```cpp\nint main() {\n    return %1; // done\n}\n```\n\n").arg(i);
        md += QStringLiteral("$$\\sum_{k=1}^{%1} k$$\n\n> A quoted line\n> and its second line\n\n").arg(i);
    }
    return md;
}

void BM_KeystrokeInAMegabyteSource(benchmark::State& state) {
    const QString text = source(1 << 20);
    QTextDocument document;
    document.setPlainText(text);
    MarkdownSourceHighlighter highlighter(&document, QColor(QStringLiteral("#2B2B2B")));
    // The whole text styled once, as the field shows it after opening.
    highlighter.rehighlight();
    QCoreApplication::processEvents();

    static const QStringList inlineNames{QStringLiteral("inlineCode"), QStringLiteral("bold"), QStringLiteral("italic"),
                                         QStringLiteral("strike"), QStringLiteral("link"), QStringLiteral("image"),
                                         QStringLiteral("math")};
    QList<QRegularExpression> inlinePatterns;
    for (const doc_codec::NamedPattern& p : mdsource::sourceStylePatterns()) {
        if (inlineNames.contains(p.name)) inlinePatterns << doc_codec::ecmaRegex(p.source, p.ignoreCase);
    }
    if (inlinePatterns.size() != 7) {
        fprintf(stderr, "inline patterns found: %d\n", int(inlinePatterns.size()));
        std::abort();
    }

    // The middle of a prose line with markup, as a user types inside a paragraph.
    const int at = int(text.indexOf(QStringLiteral("Some **bold**"), text.size() / 2)) + 5;
    if (at < 5) std::abort();
    double ours = 0, floor = 0;
    int n = 0;
    for (auto _ : state) {
        QTextCursor cursor(&document);
        cursor.setPosition(n % 2 == 0 ? at : at + 1);
        auto t0 = SteadyClock::now();
        if (n % 2 == 0) {
            cursor.insertText(QStringLiteral("x"));
        } else {
            cursor.deletePreviousChar();
        }
        auto t1 = SteadyClock::now();
        qsizetype matches = 0;
        for (const QRegularExpression& re : inlinePatterns) {
            QRegularExpressionMatchIterator it = re.globalMatch(text);
            while (it.hasNext()) {
                it.next();
                ++matches;
            }
        }
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(matches);
        ++n;
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        floor += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    // The restyled line holds the typed text's styles.
    const QTextBlock line = document.findBlock(at);
    if (line.layout()->formats().isEmpty()) {
        fprintf(stderr, "the typed line was not restyled\n");
        std::abort();
    }
    setFloorCounters(state, ours, floor);
    state.counters["frame_share"] = ours / n / 16.0;
}
BENCHMARK(BM_KeystrokeInAMegabyteSource)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
