// Ghost text's cost per key: the same keys typed at a paragraph's end of a
// 1,000-block note with ghost text on (every key dismisses and restarts the
// pause; every 20 keys the pause ends, a completion is asked and shown) and
// off, in the same iterations; the ratio is on over off.
#include "bench_main.h"
#include "editor_bench_note.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>

#include <chrono>

using namespace docedit;

namespace {

constexpr int kNoteBlocks = 1000;
constexpr int kKeysPerIteration = 100;
constexpr int kKeysPerPause = 20;

// Answers at once, as a model that is never the bottleneck.
class InstantBackend : public EditorAiBackend {
public:
    bool providerConfigured() const override { return true; }
    AiWritingHandle requestCompletion(QString, std::optional<QString>, std::optional<QString>) override {
        AiWritingHandle h{QStringLiteral("job%1").arg(++asked), AiTextBroadcast::make()};
        h.stream->add(QStringLiteral(" and the rest of the thought"));
        h.stream->close();
        return h;
    }
    void cancelWriting(const QString&) override {}
    int asked = 0;
};

struct Editor {
    explicit Editor(bool ghost) {
        RichDocEditorParams p;
        p.noteId = QStringLiteral("bench");
        p.ghostTextEnabled = ghost;
        state = std::make_unique<RichDocEditorState>(std::move(p), timers, timers->clock());
        state->initEditorWithNodes(editor_bench::makeNote().mid(0, kNoteBlocks));
        state->frames().runPostFrameCallbacks();
        state->ai().setBackend(backend);
        state->viewPorts().setEditorFocused(true);
        const QString last = QStringLiteral("n%1").arg(kNoteBlocks - 1);
        const int end = asText(state->document()->nodeById(last))->text().length();
        state->editor()->execute({request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(last, end)))});
    }
    ~Editor() { state->dispose(); }
    double type() {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kKeysPerIteration; ++k) {
            state->typing().processKey(KeyEventInfo::down(Qt::Key_A, {}, QStringLiteral("a")));
            state->frames().runDueChangeReactions();
            if ((k + 1) % kKeysPerPause == 0) {
                timers->advance(std::chrono::milliseconds(1500));
                QCoreApplication::processEvents();
            }
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::shared_ptr<InstantBackend> backend = std::make_shared<InstantBackend>();
    std::unique_ptr<RichDocEditorState> state;
};

void BM_GhostTextPerKey(benchmark::State& state) {
    Editor on(true);
    Editor off(false);
    double onMs = 0;
    double offMs = 0;
    for (auto _ : state) {
        onMs += on.type();
        offMs += off.type();
    }
    setFloorCounters(state, onMs, offMs);
    const double keys = double(state.iterations()) * kKeysPerIteration;
    state.counters["us_per_key"] = onMs * 1000 / keys;
    state.counters["floor_us_per_key"] = offMs * 1000 / keys;
    state.counters["completions"] = on.backend->asked;
    state.counters["floor_completions"] = off.backend->asked;
}

}  // namespace

BENCHMARK(BM_GhostTextPerKey)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
