#pragma once
// A board to and from JSON Canvas, the open format infinite-canvas tools
// exchange: {"nodes", "edges"}, integer geometry, four node types. What the
// format can hold survives a round trip (arrows, colours, group membership by
// geometry, stacking order, a web page's address); our own node settings
// travel in "tessik:" keys that other tools ignore.
#include "models/canvas/canvas_data.h"
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

class JsonCanvasAdapter {
public:
    static Json toJsonCanvas(const CanvasData& data);
    // Throws TypeError when "nodes" or "edges" is not an array or a key that
    // is read holds a value of another JSON type. Nodes and edges without an
    // "id", or with one an earlier node or edge of the file took, get "n_" and
    // "e_" with the time in microseconds, counted upward past every id the
    // file uses, so none repeats.
    static CanvasData fromJsonCanvas(const Json& document, qint64 nowUs);
    static CanvasData fromJsonCanvas(const Json& document);
    // A ".canvas" or ".json" file read and converted; a failure throws an
    // AppError that says what failed in both languages.
    static CanvasData readFile(const QString& path, qint64 nowUs);

    static std::optional<QString> guessMimeFromName(const QString& name);
    // The attachment name an "att://" value names, when it is a single name
    // within the note's attachments.
    static std::optional<QString> attachmentName(const QString& fileValue);
};
