#pragma once
// A board saved as a picture (PNG, or JPEG over white) and as a JSON Canvas
// file, and a JSON Canvas file added to a board. The pictures are drawn off
// screen, fitted to every node, without the grid or any chrome, so the view
// on screen keeps its pan, zoom, selection and hover.
#include "models/canvas/canvas_data.h"
#include "widgets/canvas/infinite_canvas_painter.h"

#include <QtCore/QByteArray>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>

namespace canvas_export {

// The whole board in a view `viewSize` large at `pixelRatio`: PNG bytes;
// none without nodes or when encoding fails.
std::optional<QByteArray> png(CanvasData& data, QSizeF viewSize, double pixelRatio,
                              const InfiniteCanvasImageOptions& look = {});
// The same at pixel ratio 2 over white, as JPEG of quality 92.
std::optional<QByteArray> jpeg(CanvasData& data, QSizeF viewSize, const InfiniteCanvasImageOptions& look = {});

enum class PictureKind { png, jpeg };
// Where a chosen picture path is written and as what: ".jpg" or ".jpeg" in
// any case is JPEG; otherwise PNG, with ".png" appended unless it ends so.
std::pair<QString, PictureKind> picturePath(const QString& chosen);

// The board as JSON Canvas text, indented by two spaces.
QByteArray jsonCanvasText(const CanvasData& data);

struct Imported {
    QStringList nodeIds;  // the nodes added, in file order
    int edges = 0;
};
// Adds what fits under the node limit of the JSON Canvas file at `path` to
// `data`, with the edges between the nodes taken. A node or edge whose id
// the board (or an earlier one of the file) already uses gets a new id, and
// the edges naming it follow. A file that cannot be read or converted
// throws an AppError in both languages and leaves `data` as it was.
Imported importJsonCanvas(const QString& path, CanvasData& data, qint64 nowUs);

// Writes the bytes to `path`, replacing any file there; an AppError in
// both languages when that fails.
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace canvas_export
