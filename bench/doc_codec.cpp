// Serialisation of a 5,000-block editor document into its draft, against the
// baseline of a plain ordered_json dump of the same draft data in the same
// run: in full (every node serialised, envelope assembled) and incrementally
// (one block edited, the rest taken from the per-node cache as the draft poll
// does). "ratio" is our time per draft over the baseline's.
#include "bench_main.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/incremental_draft.h"
#include "core/doc_editor/nodes.h"
#include "core/table/qv_table_node.h"
#include "utils/json.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_doc_codec {

using namespace docedit;
using SteadyClock = std::chrono::steady_clock;

AttributedText styled(const QString& text, std::initializer_list<std::tuple<AttributionPtr, int, int>> marks) {
    AttributedText t(text);
    for (const auto& [a, s, e] : marks) t.addAttribution(a, s, e);
    return t;
}

// A note of ordinary prose with the usual mix of headings, lists, tasks,
// code, tables and inline styles.
QList<NodePtr> document(int count) {
    QList<NodePtr> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("n_1767225600000000_%1").arg(i);
        const QString text =
            QStringLiteral("Paragraph %1 of ordinary prose, with some 中文 text and a link to a page, as notes hold.").arg(i);
        switch (i % 10) {
        case 0:
            nodes << std::make_shared<ParagraphNode>(id, styled(QStringLiteral("Heading %1").arg(i), {{named(QStringLiteral("h2_body")), 0, 8}}),
                                                     Metadata{{QStringLiteral("qvHeadingLevel"), 2}});
            break;
        case 1:
        case 2:
            nodes << std::make_shared<ListItemNode>(id, ListItemType::Unordered,
                                                    styled(text, {{named(attr::kBold), 0, 8}}), i % 3);
            break;
        case 3:
            nodes << std::make_shared<TaskNode>(id, AttributedText(text), i % 2 == 0);
            break;
        case 4:
            nodes << std::make_shared<ParagraphNode>(id, styled(text, {{named(QStringLiteral("code_block")), 0, int(text.size()) - 1}}),
                                                     Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("code_block")},
                                                              {QStringLiteral("language"), QStringLiteral("cpp")}});
            break;
        case 5:
            nodes << std::make_shared<table::QVTableNode>(
                QList<table::CellRow>{{AttributedText(QStringLiteral("a")), AttributedText(QStringLiteral("b")), AttributedText(QStringLiteral("c"))},
                                      {AttributedText(QStringLiteral("1")), AttributedText(QStringLiteral("2")), AttributedText(QStringLiteral("3"))}},
                id, QList<table::CellImageRow>{}, json::parse(QByteArrayLiteral(R"({"columnWidths":[100,120,80]})")).value());
            break;
        default:
            nodes << std::make_shared<ParagraphNode>(
                id, styled(text, {{named(attr::kItalics), 10, 18},
                                  {std::make_shared<LinkAttribution>(QStringLiteral("https://example.org/p/%1").arg(i)), 60, 63},
                                  {std::make_shared<QvHighlightAttribution>(QStringLiteral("FFEB3B")), 20, 30}}));
            break;
        }
    }
    return nodes;
}

void BM_SerialiseDraftOf5000Blocks(benchmark::State& state) {
    const QList<NodePtr> nodes = document(5000);
    // The same data as a JSON value, dumped plainly: the floor.
    const Json data = json::parse(doc_codec::writeDraftJson(nodes, 1)).value();
    double ours = 0;
    double base = 0;
    qint64 bytes = 0;
    int runs = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QByteArray draft = doc_codec::writeDraftJson(nodes, 1767225600000 + runs);
        auto t1 = SteadyClock::now();
        const QByteArray plain = json::dump(data);
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(draft.data());
        benchmark::DoNotOptimize(plain.data());
        bytes = draft.size();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ++runs;
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / runs);
    state.counters["plain_dump_ms"] = benchmark::Counter(base * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(ours / base);
    state.counters["draft_kb"] = benchmark::Counter(double(bytes) / 1024);
}
BENCHMARK(BM_SerialiseDraftOf5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_IncrementalDraftOneEditIn5000Blocks(benchmark::State& state) {
    QList<NodePtr> nodes = document(5000);
    const Json data = json::parse(doc_codec::writeDraftJson(nodes, 1)).value();
    doc_codec::DraftBlockCache cache;
    cache.assemble(nodes, true, 1);
    double ours = 0;
    double base = 0;
    double full = 0;
    int runs = 0;
    int serialised = 0;
    for (auto _ : state) {
        // The user typed one character into a paragraph in the middle.
        const int at = 2507;
        nodes[at] = std::make_shared<ParagraphNode>(nodes[at]->id(), AttributedText(QStringLiteral("Edited %1").arg(runs)));
        auto t0 = SteadyClock::now();
        const auto draft = cache.assemble(nodes, false, 1767225600000 + runs);
        auto t1 = SteadyClock::now();
        const QByteArray plain = json::dump(data);
        auto t2 = SteadyClock::now();
        const QByteArray whole = doc_codec::writeDraftJson(nodes, 1767225600000 + runs);
        auto t3 = SteadyClock::now();
        benchmark::DoNotOptimize(draft->json().data());
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(whole.data());
        serialised = cache.serializedInLastAssembly();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += std::chrono::duration<double>(t2 - t1).count();
        full += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ++runs;
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / runs);
    state.counters["plain_dump_ms"] = benchmark::Counter(base * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(ours / base);
    // The same draft serialised in full, as the poll did before the cache.
    state.counters["full_ms"] = benchmark::Counter(full * 1000 / runs);
    state.counters["ratio_to_full"] = benchmark::Counter(ours / full);
    state.counters["serialised_nodes"] = benchmark::Counter(serialised);
}
BENCHMARK(BM_IncrementalDraftOneEditIn5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace bench_doc_codec

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
