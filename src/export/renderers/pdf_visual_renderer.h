#pragma once
// The PDF writer that prints notes the way the editor shows them: each note
// turned back into editor nodes, laid out by the print renderer at the
// width of the page's content, cut into pages and drawn page by page as a
// picture with the note's decorations over it, on the paper colour between
// a running header and footer; handwriting goes over the whole page as a
// second picture. The text is pixels; the vector writer is the searchable
// alternative for the same format.
#include "export/renderers/export_renderer.h"
#include "export/renderers/page_ink_export.h"
#include "export/renderers/pdf_decoration_overlay.h"
#include "models/decoration.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMarginsF>
#include <QtCore/QPointF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <functional>

class PdfVisualRenderer : public BinaryExportRenderer {
public:
    ExportFormat format() const override { return ExportFormat::pdf; }
    bool supportsBatch() const override { return true; }
    QCoro::Task<QByteArray> renderToBytes(const ExportDocument& document, const ExportContext& context) override;
    // Always an artifact, titled "3 Notes" for three.
    QCoro::Task<std::optional<ExportArtifact>> renderBatch(const QList<ExportDocument>& documents,
                                                           const ExportContext& context) override;
    // Every note from a new page, its page numbers from 1. A page that
    // cannot be drawn fails the whole run: its text would be lost.
    // Takes its own copies: a caller's temporary list would be gone when
    // the run resumes after its first wait.
    QCoro::Task<QByteArray> renderDocuments(QList<ExportDocument> documents, ExportContext context);

    // Page pictures are drawn at 4 device pixels per logical pixel, page ink at 3.
    static constexpr double kPageRatio = 4;
    static constexpr double kInkRatio = 3;
    // The header band and its rule above the content, in points.
    static constexpr double kHeaderBandPt = 32;

    struct Geometry {
        QSizeF pagePt;
        QMarginsF marginsPt;
        QSizeF contentPx;  // where one page's nodes are laid out and drawn
        QSizeF pagePx;
        bool editorGeometry = false;
    };
    // From the first note's editor page when it has one, else from the
    // PDF options' paper, orientation and margins, less 64 pt for the bands.
    static Geometry geometryFor(const ExportDocument& first, const PdfExportOptions& pdf);
    // Nodes measured one by one can add up to less than the page they make
    // together: a page whose nodes laid out together (`height` of the node
    // indexes and the page index) are taller than `pageHeight` hands its
    // last nodes on to the next page, so nothing is clipped away. A node
    // alone on its page stays there.
    using PageHeight = std::function<QCoro::Task<double>(QList<int> nodes, int page)>;
    static QCoro::Task<QList<QList<int>>> settlePages(QList<QList<int>> pages, PageHeight height, double pageHeight);
    // The editor's paper in "as editor" mode, else white; a hex that is no
    // hexadecimal gives white too, rather than ending the run.
    static QColor paperColor(const ExportOptions& options);
    // 2024-03-07.
    static QString formatDate(const QDateTime& time);
    // Decoration id -> its "_export_doc_pos" (editor document coordinates).
    static QHash<QString, QPointF> extractDocPositions(const QList<Json>& entries);
    // The decorations that belong on page `page`: by document position when
    // the note has an editor page height, else by the block they hang on,
    // else (free ones) by their offset in content heights.
    static QList<Decoration> selectDecorationsForPage(const QList<Json>& entries, const QHash<QString, QPointF>& positions,
                                                      const QSet<QString>& nodeIds, int page, double editorTopMargin,
                                                      double editorPageHeight, double contentHeight);
    // Where the page's decorations lie in content coordinates: one on a
    // block measured on this page by that block; else one with an editor
    // position on its editor page; else by its anchor (free ones down the
    // pages by content heights).
    static QList<DecorationPlacement> placeDecorations(const QList<Decoration>& decorations,
                                                       const QHash<QString, QPointF>& positions,
                                                       const QHash<QString, QRectF>& blockRects, int page,
                                                       const ExportDocument& doc, const Geometry& geometry);
    // The handwriting of page `page` in coordinates of the whole PDF page: a
    // stroke whose block was measured on the page follows that block, any
    // other goes by the editor page it starts on.
    static QList<InkStroke> strokesForPage(const PageInkExportData& ink, const QHash<QString, QRectF>& blockRects, int page,
                                           const ExportDocument& doc, const Geometry& geometry);
};
