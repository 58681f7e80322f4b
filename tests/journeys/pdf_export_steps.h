#pragma once
// The PDF export journeys' way into the panel: a right click in a line of the
// open note, "Export...", PDF and the vector render.
#include "journeys/journey.h"

namespace journeys::pdf_export {

// `lineStart` begins the editor line clicked in; `vectorLabel` is the
// vector render's name in the journey's language (empty while unnamed).
inline void openVectorPdfExport(AppRun& app, const QString& lineStart, const QString& lineWhat, const QString& vectorLabel) {
    std::optional<Item> line;
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                if (b.text.startsWith(lineStart)) line = b;
            return line.has_value();
        },
        lineWhat);
    app.rightClickAt(*line, QPoint(30, line->rect.height() / 2));
    app.click(QStringLiteral("contextRow_export"));
    app.waitFor(QStringLiteral("exportPanel"));
    app.waitFor(QStringLiteral("exportStart"), [](const Item& i) { return i.enabled; });
    app.click(QStringLiteral("exportFormat_pdf"));
    const Item vector = app.waitFor(QStringLiteral("exportRender_semantic"));
    check(vector.text == vectorLabel || vector.text.isEmpty(), QStringLiteral("the render mode reads ") + vector.text);
    app.click(vector);
    app.waitFor(QStringLiteral("exportPaperSize"));
}

}  // namespace journeys::pdf_export
