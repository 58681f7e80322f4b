// Opening a 5,000-block note in the rich editor's state and one undo in it,
// each against the 16 ms budget of a 60 Hz frame. "first_frame" is the work
// before the view can paint, "installed" the work until the whole document is
// in place (the wait before it is driven, not slept), "undo" one undo of a
// one-paragraph edit. "ratio" is the time over 16 ms: below 1 fits in a frame.
//
// What the user sees is counted with the view's item painting frames 16 ms
// apart: "top_shown" from the open request (the stored draft's bytes in
// memory, or the map the pane reads them into; the vault's read and
// decryption not included) to the first painted frame whose top block is the
// note's first, "whole_shown" to the first one of the whole document and
// "whole_settled" to the end of the work queued after that frame (when the
// next frame can start), each the work measured plus 16 ms for every frame
// waited. "undo_to_saved" is one undo, its frame and the draft tick it queues,
// until the restored draft is handed on.
#include "bench_main.h"
#include "widgets/rich_doc_editor/rich_doc_editor_restore.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/nodes.h"
#include "widgets/rich_doc_editor/editor_block_builders.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "editor_bench_style.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_editor_open {

using namespace docedit;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr double kFrameBudgetSeconds = 0.016;

QList<NodePtr> document(int count) {
    QList<NodePtr> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("n_1767225600000000_%1").arg(i);
        const QString text = QStringLiteral("Paragraph %1 of ordinary prose, with some 中文 text, as notes hold.").arg(i);
        AttributedText styled(text);
        styled.addAttribution(named(attr::kBold), 0, 8);
        switch (i % 8) {
        case 0:
            nodes << std::make_shared<ParagraphNode>(id, AttributedText(QStringLiteral("Heading %1").arg(i)),
                                                     Metadata{{QStringLiteral("qvHeadingLevel"), 2}});
            break;
        case 1:
        case 2:
            nodes << std::make_shared<ListItemNode>(id, ListItemType::Unordered, styled, i % 3);
            break;
        case 3:
            nodes << std::make_shared<TaskNode>(id, AttributedText(text), i % 2 == 0);
            break;
        default:
            nodes << std::make_shared<ParagraphNode>(id, styled);
        }
    }
    return nodes;
}

double seconds(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void report(benchmark::State& state, double total, int runs) {
    state.counters["ms"] = benchmark::Counter(total * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(total / runs / kFrameBudgetSeconds);
}

constexpr int kBlocks = 5000;
const QString kFirstId = QStringLiteral("n_1767225600000000_0");

struct Opened {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<RichDocEditorState> state;
};

// The view's item with the editor's stylesheet and block builders, following
// the state's installs as the view does.
struct View {
    DocumentEditorItem item;
    QImage target{900, 1000, QImage::Format_ARGB32_Premultiplied};
    QMetaObject::Connection installs;

    explicit View(RichDocEditorState& state) {
        const RichDocStyleInputs in = editor_bench::styleInputs();
        item.setSize(QSizeF(900, 1000));
        item.setStylesheet(RichDocStylesheet(in).toFramework());
        QList<BuilderPtr> builders;
        for (const auto& named : editorComponentBuilders(RichDocEditorParams{})) builders << named.builder;
        item.setComponentBuilders(builders);
        installs = QObject::connect(&state, &RichDocEditorState::documentInstalled, &item,
                                    [this, &state] { item.setEditor(state.editor()); });
    }
    ~View() { QObject::disconnect(installs); }
    void paint() {
        item.updateLayout();
        QPainter p(&target);
        item.paint(&p);
    }
    QString topNodeId() {
        const auto at = item.positionAt(item.itemToDocument(QPointF(120, 8)));
        return at ? at->nodeId : QString();
    }
};

Opened make(const QString& draft, int* drafts = nullptr, bool asMap = false) {
    Opened o;
    RichDocEditorParams p;
    // The pane hands a note read from the store over as a parsed map, one
    // from the history or a restore as text.
    if (asMap) {
        p.initialDraftMap = json::parseObject(draft.toUtf8());
    } else {
        p.initialDraftJson = draft;
    }
    p.onDraftPayloadChanged = [drafts](const doc_codec::DraftPayload& d) {
        benchmark::DoNotOptimize(d.json().data());
        if (drafts) ++*drafts;
    };
    o.state = std::make_unique<RichDocEditorState>(std::move(p), o.timers, o.timers->clock());
    return o;
}

void BM_OpenNoteOf5000Blocks(benchmark::State& state) {
    const QString draft = QString::fromUtf8(doc_codec::writeDraftJson(document(5000), 1));
    double firstFrame = 0;
    double installed = 0;
    int runs = 0;
    for (auto _ : state) {
        Opened o = make(draft);
        auto t0 = SteadyClock::now();
        o.state->initState();
        auto t1 = SteadyClock::now();
        o.timers->advance(50ms);  // the placeholder's wait; the real document goes in
        o.state->frames().runPostFrameCallbacks();
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(o.state->document()->nodeCount());
        firstFrame += seconds(t0, t1);
        installed += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t2));
        ++runs;
    }
    state.counters["first_frame_ms"] = benchmark::Counter(firstFrame * 1000 / runs);
    state.counters["first_frame_ratio"] = benchmark::Counter(firstFrame / runs / kFrameBudgetSeconds);
    report(state, installed, runs);
}
BENCHMARK(BM_OpenNoteOf5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenNoteOf5000BlocksAsShown(benchmark::State& state) {
    const QByteArray stored = doc_codec::writeDraftJson(document(kBlocks), 1);
    double topShown = 0;
    double wholeShown = 0;
    double wholeSettled = 0;
    int topFrames = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        Opened o = make(QString::fromUtf8(stored), nullptr, state.range(0) == 1);
        View view(*o.state);
        o.state->initState();
        double waited = 0;
        std::optional<double> top;
        std::optional<double> whole;
        double settled = 0;
        for (int frame = 1; frame <= 60 && !whole; ++frame) {
            view.paint();
            const double at = seconds(t0, SteadyClock::now()) + waited;
            if (!top && view.topNodeId() == kFirstId) {
                top = at;
                topFrames = frame;
            }
            if (top && !o.state->loading().isLoading_ && o.state->document()->nodeCount() >= kBlocks) whole = at;
            o.state->frames().runPostFrameCallbacks();
            // The next frame can start once the work queued after this one is done.
            if (whole) settled = seconds(t0, SteadyClock::now()) + waited;
            o.timers->advance(16ms);
            waited += kFrameBudgetSeconds;
        }
        if (!top || !whole) {
            state.SkipWithError("the note's top or its whole never showed");
            return;
        }
        topShown += *top;
        wholeShown += *whole;
        wholeSettled += settled;
        state.SetIterationTime(*whole);
        ++runs;
    }
    state.counters["top_shown_ms"] = benchmark::Counter(topShown * 1000 / runs);
    state.counters["top_shown_frame"] = benchmark::Counter(topFrames);
    state.counters["whole_shown_ms"] = benchmark::Counter(wholeShown * 1000 / runs);
    state.counters["whole_settled_ms"] = benchmark::Counter(wholeSettled * 1000 / runs);
}
// 0: the draft as text, 1: as the parsed map the store's read gives.
BENCHMARK(BM_OpenNoteOf5000BlocksAsShown)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UndoOneEditIn5000Blocks(benchmark::State& state) {
    int drafts = 0;
    Opened o = make(QString::fromUtf8(doc_codec::writeDraftJson(document(kBlocks), 1)), &drafts);
    View view(*o.state);
    o.state->initState();
    o.timers->advance(50ms);
    o.state->frames().runPostFrameCallbacks();
    o.timers->advance(1s);
    view.item.setContentY(view.item.contentHeight() / 2);
    view.paint();
    double total = 0;
    double toSaved = 0;
    int runs = 0;
    for (auto _ : state) {
        // An edit of one paragraph in the middle, recorded, then undone.
        const QString id = QStringLiteral("n_1767225600000000_2505");
        o.state->history().pushHistorySnapshot(QStringLiteral("paste"));
        o.state->editor()->execute(request<InsertTextRequest>(DocumentPosition::text(id, 0), QStringLiteral("x")));
        view.paint();
        o.state->frames().runPostFrameCallbacks();
        const int draftsBefore = drafts;
        auto t0 = SteadyClock::now();
        o.state->undo().undoWys();
        auto t1 = SteadyClock::now();
        view.paint();
        o.state->frames().runPostFrameCallbacks();
        auto t2 = SteadyClock::now();
        // Past the cooldown the poll's tick hands on the restored draft;
        // only the tick's own work is timed, not the wait.
        double tick = 0;
        for (int i = 0; i < 20 && drafts == draftsBefore; ++i) {
            const auto a = SteadyClock::now();
            o.timers->advance(100ms);
            tick += seconds(a, SteadyClock::now());
        }
        if (drafts == draftsBefore) {
            state.SkipWithError("the undo's draft was never handed on");
            return;
        }
        o.timers->advance(1s);
        total += seconds(t0, t1);
        toSaved += seconds(t0, t2) + tick;
        state.SetIterationTime(seconds(t0, t1));
        ++runs;
    }
    state.counters["restore_tier"] = benchmark::Counter(o.state->restore().lastRestoreTier());
    state.counters["undo_to_saved_ms"] = benchmark::Counter(toSaved * 1000 / runs);
    state.counters["undo_to_saved_ratio"] = benchmark::Counter(toSaved / runs / kFrameBudgetSeconds);
    report(state, total, runs);
}
BENCHMARK(BM_UndoOneEditIn5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace bench_editor_open

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
