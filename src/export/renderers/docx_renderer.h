#pragma once
// One note as a Word document: an Office Open XML word-processing package
// built from text in memory and zipped. Formulas, diagrams, decorations and
// the page ink become pictures through drawers handed in, since drawing them
// needs the typesetter, the diagram service and the views; a drawer that is
// missing or gives nothing leaves the text form (formulas, diagrams) or
// leaves the picture out (decorations, page ink).
#include "core/backup/zip_archive.h"
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "export/models/export_options.h"
#include "export/models/resolved_resource.h"
#include "export/renderers/docx_decoration_helpers.h"
#include "export/renderers/export_renderer.h"
#include "export/syntax/code_highlighter.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

// A formula drawn at twice its logical size; width and height are logical
// pixels with the drawing's margin.
struct DocxMathPicture {
    QByteArray png;
    double width = 0;
    double height = 0;
};
using DocxMathRenderer = std::function<QCoro::Task<std::optional<DocxMathPicture>>(
    QString source, QColor background, QColor text, double fontSize, bool display)>;

struct DocxDiagramPicture {
    std::optional<QByteArray> png;
    std::optional<double> width;  // logical pixels
    std::optional<double> height;
};
using DocxDiagramRenderer = std::function<QCoro::Task<DocxDiagramPicture>(QString source, QString language)>;

class DocxRenderer : public BinaryExportRenderer {
public:
    ExportFormat format() const override { return ExportFormat::doc; }
    QCoro::Task<QByteArray> renderToBytes(const ExportDocument& document, const ExportContext& context) override;
    // The package's entries in their order, before they are zipped.
    QCoro::Task<QList<zip_archive::MemoryEntry>> renderParts(const ExportDocument& document, const ExportContext& context);

    void setMathRenderer(DocxMathRenderer renderer) { math_ = std::move(renderer); }
    void setDiagramRenderer(DocxDiagramRenderer renderer) { diagram_ = std::move(renderer); }
    void setCodeHighlighter(CodeHighlighter highlighter) { highlighter_ = std::move(highlighter); }
    // Without one, the application's default rasterizer draws.
    void setDecorationRasterizer(export_decorations::DecorationRasterizer r) { decorations_ = std::move(r); }

    // The diagram service as a drawer.
    static DocxDiagramRenderer diagramServiceRenderer();

    // Element text and attribute values: & < > " ' as entities, characters
    // XML forbids left out.
    static QString esc(const QString& text);
    // Lower-cased, trimmed, aliases ("js", "c++", ...) to the highlighter's names.
    static QString normalizeLanguage(const QString& language);
    // The colour of a highlighter class by its first word; none when unlisted.
    static std::optional<QString> hlColor(const QString& className);
    // A colour as Word reads it, six hex digits: "#" signs dropped, #AARRGGBB
    // without its alpha, #RGB doubled; none for anything else, which Word
    // would refuse the whole file for.
    static std::optional<QString> wordHexColor(const QString& color);
    static QString mimeToExt(const QString& mimeType);
    // The page's printable width in pixels.
    static int contentWidthPx(const WordExportOptions& options);
    // The centred crop of a width × height picture that fills the band.
    static std::optional<QRect> coverCropRect(int width, int height, int bandWidth, int bandHeight);
    // The crop drawn into a band-sized PNG; none when the picture has no
    // size or does not decode.
    static std::optional<QByteArray> cropImageToCover(const ResolvedResource& resource, int bandWidth, int bandHeight);

private:
    DocxMathRenderer math_;
    DocxDiagramRenderer diagram_;
    CodeHighlighter highlighter_;
    export_decorations::DecorationRasterizer decorations_;
};
