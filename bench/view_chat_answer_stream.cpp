// A 20,000-token answer streamed into the chat at 200 tokens a second: each
// 50 ms batch appends 10 tokens and the message row reads its blocks again
// (the Markdown read into rich runs, tables and code), as the panel does on
// every redraw of a streaming answer: the settled blocks are kept and only
// the text after them is read. "p95_ms" is the 95th percentile of a
// batch against the 16.7 ms frame ("frame_share"); "ratio" is the whole
// stream's work over one cmark-gfm parse of the final text in the same run.
// The view's layout and painting of the row are not part of these figures.
#include "bench_main.h"
#include "cmark_floor.h"
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_message_model.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench_view_chat_answer_stream {

using SteadyClock = std::chrono::steady_clock;

// About 20,000 tokens of an answer: prose, lists, a table and code, a token a word.
QStringList answerTokens() {
    QStringList tokens;
    for (int i = 0; tokens.size() < 20000; ++i) {
        const QString part =
            QStringLiteral("## Step %1\n\nWater the **trays** in the morning and check the *soil* before noon, then note it.\n\n"
                           "- first tray of seedlings\n- second tray with `labels`\n\n"
                           "| Tray | Seeds | Days |\n|---|---|---|\n| A | 12 | %1 |\n| B | 9 | 4 |\n\n"
                           "```python\nfor tray in trays:\n    water(tray, %1)\n```\n\n")
                .arg(i);
        for (const QString& w : part.split(QLatin1Char(' '))) tokens << w + QLatin1Char(' ');
    }
    return tokens;
}

void BM_StreamedAnswerBatches(benchmark::State& state) {
    const QStringList tokens = answerTokens();
    constexpr int kPerBatch = 10;  // 200 tokens a second, drawn every 50 ms
    double ours = 0;
    double base = 0;
    double p95 = 0;
    qsizetype batches = 0;
    for (auto _ : state) {
        AiChatController chat;
        AiChatMessageModel model;
        model.setController(&chat);
        chat.messages() << ChatMessage(QString(), QStringLiteral("a1"), ChatMessageRole::assistant);
        chat.messages().last().isStreaming = true;
        chat.notifyListeners();
        std::vector<double> batchMs;
        double total = 0;
        for (qsizetype at = 0; at < tokens.size(); at += kPerBatch) {
            const auto t0 = SteadyClock::now();
            QString& text = chat.messages().last().content;
            for (qsizetype k = at; k < std::min(tokens.size(), at + kPerBatch); ++k) text += tokens[k];
            chat.notifyListeners();
            benchmark::DoNotOptimize(model.data(model.index(0), AiChatMessageModel::BlocksRole));
            const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
            batchMs.push_back(ms);
            total += ms;
        }
        std::sort(batchMs.begin(), batchMs.end());
        p95 = batchMs[size_t(double(batchMs.size() - 1) * 0.95)];
        batches = qsizetype(batchMs.size());
        const QByteArray utf8 = chat.messages().last().content.toUtf8();
        base += cmarkGfmParseSeconds(utf8, CMARK_OPT_DEFAULT, {"table", "strikethrough", "autolink", "tasklist"}) * 1000;
        ours += total;
        state.SetIterationTime(total / 1000);
    }
    setFloorCounters(state, ours, base);
    state.counters["p95_ms"] = p95;
    state.counters["frame_share"] = p95 / 16.7;
    state.counters["batches"] = double(batches);
}
BENCHMARK(BM_StreamedAnswerBatches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace bench_view_chat_answer_stream

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
