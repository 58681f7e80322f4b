#pragma once
// Printing the open note: in source mode its text laid out for paper, in the
// rich editor its document with the note's header, style, decorations and
// page ink, handed to the print preview. The decorations' places measured
// here serve the exports too.
#include "core/print/print_document_renderer.h"
#include "services/print/print_document.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QQuickItem;

class EditorPanePrint : public EditorPanePart {
    Q_OBJECT

public:
    // `sourceSurface`: what the preview opens over in source mode (the
    // rendering while it shows, else the field).
    EditorPanePrint(EditorPaneContext& pane, std::function<QQuickItem*()> sourceSurface);

    // The print preview of the open note, in either mode.
    Q_INVOKABLE void handlePrint();
    // What prints for a printable size: the note's text laid out for paper
    // with its formulas typeset and its pictures loaded.
    QCoro::Task<PrintContent> buildPrintContent(QString markdown, QSizeF pageSize);
    // What the rich editor prints: its nodes with the note's header, style,
    // decorations and page ink; none while it has nothing to print.
    std::optional<RichPrintDocument> richPrintDocument() const;
    // The bytes of an "att://" or "attachment://" picture of the open note;
    // none for any other address or when it cannot be read.
    QCoro::Task<std::optional<QByteArray>> resolveImageForPrint(QString url);
    // Decoration id to its anchored point in the editor's document
    // coordinates; decorations that cannot be measured are left out.
    QHash<QString, QPointF> measureAllDecorationPositionsInDocCoords() const;

    void buildingEditor(RichDocEditorParams& params) override;

private:
    std::function<QQuickItem*()> sourceSurface_;
};
