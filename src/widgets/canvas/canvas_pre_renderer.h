#pragma once
// Whiteboards leave an export as pictures: before any writer runs, every
// board of the documents with at least one card is drawn off screen, added
// to its document's resources and its block turned into a reference to
// that picture, so each writer draws it like a centred image.
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "models/canvas/canvas_data.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>

#include <optional>

namespace canvas_pre_renderer {

// What the boards are drawn with: the editor's paper and font only when
// the export keeps the editor's colours.
struct Appearance {
    QString paperColorHex = QStringLiteral("#FFFFFF");
    std::optional<QString> fontFamily;
    double fontSize = 13;
};
Appearance appearanceFor(const ExportOptions& options);

// The stored board, or none when it does not read.
std::optional<CanvasData> safeParseCanvas(const Json& value);

// The board fitted into 1600 x 1000 with 40 of padding (zoom at most 5), at
// three pixels a logical pixel, as PNG; none for a board without cards.
// `pictures` answers the cards' pictures by resource id.
std::optional<QByteArray> renderCanvasOffscreen(CanvasData& data, const Appearance& appearance,
                                                const QHash<QString, QByteArray>& pictures);

// Every board of the documents, one after another; a board that does not
// read or draw stays as it is.
QCoro::Task<void> preRenderAll(QList<ExportDocument>& documents, const ExportContext& context);

}  // namespace canvas_pre_renderer
