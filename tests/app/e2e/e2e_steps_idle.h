#pragma once
// Steps of a window nobody uses: with a note open, the editor focused and the
// pointer resting over its text, the window stops drawing once the caret
// stands still, and nothing hidden runs an animation.
#include "e2e_driver.h"
#include "e2e_steps_notes.h"

#include "widgets/rich_doc_editor/breathing_caret_overlay.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace e2e::idle {

inline QCoro::Task<void> windowRests(Driver& d) {
    EditorPaneState* pane = notes::activePane(d);
    Driver::check(pane && pane->isLoaded(), QStringLiteral("no open note"));
    QQuickItem* editor = d.item(QStringLiteral("paneEditor"));
    Driver::check(editor && editor->hasActiveFocus(), QStringLiteral("the editor does not have the focus"));

    // Swapped on the render thread under a threaded render loop.
    auto frames = std::make_shared<std::atomic<int>>(0);
    const auto counting = QObject::connect(d.window(), &QQuickWindow::frameSwapped, d.window(),
                                           [frames] { ++*frames; }, Qt::DirectConnection);
    QTest::mouseMove(d.window(), editor->mapToScene(QPointF(editor->width() / 2, 40)).toPoint());
    // The caret breathes for a while after the last input, then stands.
    QElapsedTimer since;
    since.start();
    const qint64 limit = BreathingCaretDocumentOverlay::kBreathesFor.count() + 8000;
    int quietFor = 0;
    int last = frames->load();
    while (quietFor < 2000 && since.elapsed() < limit) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        const int now = frames->load();
        quietFor = now == last ? quietFor + 100 : 0;
        last = now;
    }
    QObject::disconnect(counting);
    // A running animation draws every frame: name those nobody can see.
    const QStringList hidden = quick_items::hiddenAnimations(d.window()->contentItem());
    Driver::check(hidden.isEmpty(), QStringLiteral("hidden items animate: ") + hidden.join(QStringLiteral(", ")));
    Driver::check(quietFor >= 2000, QStringLiteral("the window still draws %1 s after the last input (%2 frames)")
                                        .arg(since.elapsed() / 1000)
                                        .arg(frames->load()));
    std::printf("rested after %lld ms, %d frames\n", static_cast<long long>(since.elapsed() - quietFor), frames->load());
    Driver::check(editor->hasActiveFocus(), QStringLiteral("the editor lost the focus"));
}

inline void addSteps(std::map<QString, Step>& table) { table[QStringLiteral("window_rests")] = windowRests; }

}  // namespace e2e::idle
