#pragma once
// A whiteboard's cards made by the language model: the prompt (which lists
// the board's labelled cards so new ones can link to them), the reading of
// its JSON answer, and the answer put on the board: text cards in rows of
// four from a point, the busiest one a hexagon, labelled edges without
// repeats, and one more edge to every part left unconnected.
#include "models/canvas/canvas_data.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>

struct AiCanvasNode {
    QString id;
    QString label;
    bool operator==(const AiCanvasNode&) const = default;
};

struct AiCanvasEdge {
    QString from;
    QString to;
    std::optional<QString> label;
    bool operator==(const AiCanvasEdge&) const = default;
};

struct AiCanvasResult {
    QList<AiCanvasNode> nodes;  // never empty
    QList<AiCanvasEdge> edges;
};

namespace canvas_ai_generation {

inline constexpr double kTemperature = 0.7;
inline constexpr int kMaxTokens = 2000;

// The board's cards with text, trimmed, in board order.
QStringList listedLabels(const CanvasData& data);
QString systemPrompt(bool chinese, const QStringList& labels);

// Nothing for an answer that is not a JSON object (a code fence around it
// is fine), whose "nodes" or "edges" are not lists of objects, or that
// leaves no node with an id and a label.
std::optional<AiCanvasResult> parseResponse(const QString& text);

// The ids the model used, mapped to the board's, in the order they were
// mapped: the listed cards as "e_0", "e_1", …, then every card made.
using IdMap = QList<std::pair<QString, QString>>;

// Puts the answer on the board from the point; ids count up from `ts`
// (cards ts + i, edges ts + 1000 + i, links ts + 2000 + …). Stops making
// cards at the node limit. The ids the model used, mapped.
IdMap apply(CanvasData& data, const AiCanvasResult& result, const QPointF& at, const QStringList& labels, qint64 ts);

// Links every part of the mapped cards that no edge joins to the first.
void connectDisconnectedComponents(CanvasData& data, const IdMap& ids, qint64 firstEdgeNumber);

}  // namespace canvas_ai_generation
