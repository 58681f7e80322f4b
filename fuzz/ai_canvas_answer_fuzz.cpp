// A language model's answer for a whiteboard's cards: any text read as its
// JSON (fenced or bare), then put on a board already holding cards. Reading
// never fails, what it keeps has ids and labels, and the board never passes
// 200 cards nor holds an edge to a card it lacks.
#include "core/canvas/canvas_ai_generation.h"

#include "fuzz_input.h"

#include <QtCore/QSet>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    std::optional<AiCanvasResult> result;
    try {
        result = canvas_ai_generation::parseResponse(QString::fromUtf8(bytesOf(data, size)));
    } catch (...) {
        std::abort();
    }
    if (!result) return 0;
    if (result->nodes.isEmpty()) std::abort();
    for (const AiCanvasNode& n : result->nodes)
        if (n.id.isEmpty() || n.label.isEmpty()) std::abort();
    for (const AiCanvasEdge& e : result->edges)
        if (e.from.isEmpty() || e.to.isEmpty()) std::abort();

    CanvasData board;
    for (int i = 0; i < 190; ++i) {
        CanvasNode n;
        n.id = QStringLiteral("old%1").arg(i);
        n.text = i % 3 ? QStringLiteral("Card %1").arg(i) : QString();
        board.nodes << n;
    }
    const QStringList labels = canvas_ai_generation::listedLabels(board);
    canvas_ai_generation::apply(board, *result, QPointF(0, 0), labels, 1'000'000);
    if (board.nodes.size() > 200) std::abort();
    QSet<QString> ids;
    for (const CanvasNode& n : board.nodes) ids.insert(n.id);
    for (const CanvasEdge& e : board.edges)
        if (!ids.contains(e.fromNode) || !ids.contains(e.toNode)) std::abort();
    return 0;
}
