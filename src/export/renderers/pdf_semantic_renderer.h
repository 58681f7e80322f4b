#pragma once
// The vector PDF writer: notes set as selectable text in the export theme
// on our page layout, each note from a new page under its note header,
// between a running header (the title over a rule) and footer (the page
// number), headings in the outline, formulas as vector paths.
#include "core/math/formula_drawing.h"
#include "export/layout/page_layout_engine.h"
#include "export/renderers/export_renderer.h"
#include "export/renderers/docx_decoration_helpers.h"
#include "export/renderers/pdf_text_spans.h"
#include "export/syntax/code_highlighter.h"
#include "export/theme/block_style_map.h"

#include <QtCore/QHash>

// A diagram's picture as the diagram service drew it (sizes in logical
// pixels); no PNG when it gave only SVG or failed.
struct PdfDiagramPicture {
    std::optional<QByteArray> png;
    std::optional<double> width;
    std::optional<double> height;
};
using PdfDiagramDrawer = std::function<QCoro::Task<PdfDiagramPicture>(QString source, QString language)>;

class PdfSemanticRenderer : public BinaryExportRenderer {
public:
    ExportFormat format() const override { return ExportFormat::pdf; }
    bool supportsBatch() const override { return true; }
    QCoro::Task<QByteArray> renderToBytes(const ExportDocument& document, const ExportContext& context) override;
    QCoro::Task<std::optional<ExportArtifact>> renderBatch(const QList<ExportDocument>& documents,
                                                           const ExportContext& context) override;

    QCoro::Task<QByteArray> renderDocuments(const QList<ExportDocument>& documents, const ExportContext& context);

    // Typesets a formula; the default asks the application's typesetter.
    using Typeset = std::function<QCoro::Task<TypesetFormula>(QString tex, MathMode mode)>;
    void setTypeset(Typeset typeset) { typeset_ = std::move(typeset); }

    // Draws the note's decorations for the pages; without one the
    // application's own rasterizer.
    void setDecorationRasterizer(export_decorations::DecorationRasterizer r) { decorations_ = std::move(r); }
    // Draws diagrams before layout; without one a diagram shows its source.
    void setDiagramDrawer(PdfDiagramDrawer drawer) { diagrams_ = std::move(drawer); }
    // The diagram service as a drawer.
    static PdfDiagramDrawer diagramServiceDrawer();
    // Colours code by its tokens; the default is the writers' shared lexer.
    void setCodeHighlighter(CodeHighlighter highlighter) { highlighter_ = std::move(highlighter); }

    // The note's date as the header shows it: 2024.03.05.
    static QString dateText(const QDateTime& time);

    struct Run {
        ExportTheme theme;
        LayoutSpec layoutSpec;
        PdfFontSet fonts;
        ResolvedLayout resolved;
        BlockStyleMap styles;
        QHash<QString, FormulaDrawing> formulas;  // "block:" / "inline:" and the trimmed TeX
        QHash<QString, QString> formulaErrors;    // the same keys: TeX that does not parse
        bool showMetadata = true;
        // The pictures and files of the document being set.
        const OrderedMap<QString, ResolvedResource>* resources = nullptr;
        QHash<QString, PdfDiagramPicture> diagrams;  // by trimmed source
        // Figures drawn so far in the note being set.
        mutable int figure = 0;
    };
    // One block's drawing; public for the tests of single blocks.
    pdf_layout::NodePtr renderBlock(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const;
    pdf_layout::NodePtr buildHeader(const ExportDocument& document, const BlockStyleMap& styles, const Run& run) const;
    pdf_layout::NodePtr renderDropCapParagraph(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const;

    // The rest of a drop-cap paragraph: the text after its first unit, the
    // spans moved one to the left, those that ended on the letter dropped.
    static ExportTextRun dropCapRest(const ExportTextRun& run);
    // The block that opens with a drop cap, -1 for none: the first paragraph
    // of two or more units that is not the block after a heading.
    static int dropCapBlock(const ExportDocument& document);
    // Filled circle, hollow circle, square, filled and hollow triangle by level.
    static pdf_layout::ShapeKind bulletShape(int level);
    static double bulletSize(const ExportTheme& theme, double fontSize);
    static QString numberMarker(const ExportBlock& block);
    static int headingLevelOf(const ExportBlock& block);

    // A code block: monospaced lines in a light frame, coloured by token
    // when the block names its language.
    pdf_layout::NodePtr renderCodeBlock(const ExportBlock& block, const CodeBlockStyle& style, const PdfFontSet& fonts) const;
    // Pictures (image, asset and the pictured boards and drawings), sized to
    // the page and numbered as the note's figures.
    pdf_layout::NodePtr renderImage(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const;
    pdf_layout::NodePtr renderDiagram(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const;
    pdf_layout::NodePtr renderRaw(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const;
    pdf_layout::NodePtr renderReference(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const;
    pdf_layout::NodePtr renderCollapsible(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const;
    // The note's decorations that read, and where the editor measured them
    // (by decoration id, editor pixels of its text column and content).
    static QList<Decoration> parseDecorations(const QList<Json>& raw);
    static QHash<QString, QPointF> extractDocPositions(const QList<Json>& raw);
    // Page geometry the overlay needs: sizes in points.
    struct OverlayPage {
        int pageNumber = 1;  // over the whole file
        int sectionPage = 0; // within the note's own pages
        QSizeF pageSize;
        QMarginsF margins;
        double editorMarginLeftPx = 0;
        double editorMarginTopPx = 0;
        double editorPageHeightPx = 0;
    };
    // One page's decorations at their editor places, over the whole page
    // (null when none lands on it): measured ones by their place, others by
    // their anchor, a free one down the note's pages and a block's beside
    // where that block first landed.
    static pdf_layout::NodePtr buildDecorationOverlay(const PdfDecorationImageCache& cache,
                                                      const OverlayPage& page, const QList<Decoration>& decorations,
                                                      const QHash<QString, QPointF>& positions,
                                                      const pdf_layout::BlockPositionRegistry& registry);
    // A diagram's source: its "code", else its text.
    static QString diagramSource(const ExportBlock& block);

    // A table: one grid whose header row repeats on every page, or, with
    // merged cells, a stack of one-row strips in which cells span.
    pdf_layout::NodePtr renderTable(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const;
    pdf_layout::NodePtr buildTableCellWidget(const ExportTableCell& cell, bool header, const Run& run, double size) const;
    struct MergeRegion {
        int startRow = 0, startCol = 0, endRow = 0, endCol = 0;
        bool operator==(const MergeRegion&) const = default;
    };
    // The run cut into `parts` runs of about equal lines at a width (each
    // character counted 0.6 of the size wide), spans moved with their text.
    static QList<ExportTextRun> splitExportTextRun(const ExportTextRun& run, int parts, double width, double fontSize);
    // A picture decoded no larger than needed to fill `box` points at three
    // pixels a point, within the decoder's allocation limit; null when the
    // bytes are no picture or too large to decode.
    static QImage decodePicture(const QByteArray& bytes, QSizeF box);

    // One coloured stretch of code (it may hold line feeds); no colour keeps
    // the default ink.
    struct HighlightSegment {
        QString text;
        std::optional<QString> color;
        bool operator==(const HighlightSegment&) const = default;
    };
    // A token class's colour: the writers' shared table, and "subst" black.
    static std::optional<QString> highlightColor(const QString& className);
    static void flattenHighlightNodes(const QList<CodeHighlightNode>& nodes, QList<HighlightSegment>& segments,
                                      const std::optional<QString>& inherited);
    // The code's lines as coloured pieces, or none when it cannot be
    // coloured (the lines are then set plain).
    static std::optional<QList<QList<pdf_text_spans::Piece>>> highlightCodeToSpanLines(
        const QString& code, const QString& language, const PdfFontSet& fonts, const CodeBlockStyle& style,
        const CodeHighlighter& highlighter);

    // The note's page ink, a picture per editor page over the pages, and
    // plain pages after the text as far as the ink goes.
    static void addPageInk(const ExportDocument& document, const Run& run, pdf_layout::FlowSection& section);

private:
    Typeset typeset_;
    CodeHighlighter highlighter_ = &code_highlighter::highlight;
    PdfDiagramDrawer diagrams_;
    export_decorations::DecorationRasterizer decorations_;
};
