#include "export/renderers/pdf_visual_renderer.h"

#include "core/diagram/diagram_render_service.h"
#include "core/ink/ink_raster_exporter.h"
#include "core/print/print_document_renderer.h"
#include "export/converters/document_converter.h"
#include "export/renderers/pdf_visual_paging.h"
#include "export/typography/typography_service.h"
#include "models/ink/page_ink_anchor.h"
#include "services/print/print_document.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextDocument>

#include <algorithm>
#include <cmath>

namespace tessik::detail_pdf_visual_renderer {

constexpr double kPxPerPt = 4.0 / 3.0;
constexpr double kPtPerMm = 72.0 / 25.4;
// The bands above and below a page's picture: 24 + 8 above, 8 + 24 below.
constexpr double kBandsPt = 64;

OrderedListHierarchyStyle listStyleOf(const QString& name) {
    if (name == QLatin1String("academic")) return OrderedListHierarchyStyle::academic;
    if (name == QLatin1String("chinese")) return OrderedListHierarchyStyle::chinese;
    if (name == QLatin1String("numeric")) return OrderedListHierarchyStyle::numeric;
    if (name == QLatin1String("outline")) return OrderedListHierarchyStyle::outline;
    return OrderedListHierarchyStyle::simple;
}

std::optional<QImage> decodeImage(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) return std::nullopt;
    return image;
}

void registerImage(QHash<QString, QImage>& map, const QString& key, const QImage& image) {
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(key));
    map.insert(key, image);
    map.insert(QStringLiteral("qv://asset/") + key, image);
    map.insert(QStringLiteral("att://") + encoded, image);
    map.insert(QStringLiteral("attachment://") + encoded, image);
}

QString visibleSource(const QString& text) {
    QString s = text;
    s.remove(QChar(0x200B));
    return s.trimmed();
}

bool isDiagramNode(const docedit::NodePtr& node) {
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return false;
    const docedit::AttributionPtr a = p->metaAttribution(QStringLiteral("blockType"));
    return a && a->id() == u"diagram";
}

QCoro::Task<QHash<QString, QImage>> preResolveImages(const ExportDocument& doc, const ExportContext& context) {
    QHash<QString, QImage> map;
    for (const auto& [id, resource] : doc.resources) {
        if (auto image = decodeImage(resource.data())) registerImage(map, id, *image);
    }
    for (const ExportBlock& block : doc.blocks) {
        if (block.type != ExportBlockType::image && block.type != ExportBlockType::asset) continue;
        // A resource id that is no text ends the note, as any malformed block does.
        const std::optional<QString> id = block.resourceId();
        if (!id || id->isEmpty() || map.contains(*id) || !context.resolveResource) continue;
        std::optional<QByteArray> bytes;
        try {
            auto loading = context.resolveResource(doc.noteId, *id);
            bytes = co_await std::move(loading);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[PdfVisualRenderer] resource" << *id << "not loaded:" << e.what();
        }
        if (!bytes) continue;
        if (auto image = decodeImage(*bytes)) registerImage(map, *id, *image);
    }
    co_return map;
}

QCoro::Task<QHash<QString, PrintDiagramPicture>> preRenderDiagrams(const QList<docedit::NodePtr>& nodes) {
    QHash<QString, PrintDiagramPicture> map;
    QSet<QString> seen;
    for (const docedit::NodePtr& node : nodes) {
        if (!isDiagramNode(node)) continue;
        const QString source = visibleSource(docedit::nodeAs<docedit::ParagraphNode>(node)->text().text());
        if (source.isEmpty() || seen.contains(source)) continue;
        seen.insert(source);
        try {
            QFuture<DiagramRenderResult> rendering = DiagramRenderService::instance().render(source, QStringLiteral("mermaid"));
            const DiagramRenderResult result = co_await rendering;
            if (!result.pngBytes) continue;
            std::optional<QImage> image = decodeImage(*result.pngBytes);
            if (!image) continue;
            map.insert(source, PrintDiagramPicture{*image, result.renderScale.value_or(1.0)});
        } catch (const std::exception& e) {
            qDebug().noquote() << "[PdfVisualRenderer] diagram pre-render error:" << e.what();
        }
    }
    co_return map;
}

// What every page of one note is printed with.
struct NoteRun {
    RichPrintDocument base;
    QString title;
};

QCoro::Task<std::unique_ptr<QTextDocument>> layOut(RichPrintDocument doc, QString title, double width) {
    auto rendering = print_render::renderDocument(std::move(doc), std::move(title), {}, width);
    const PrintContent content = co_await std::move(rendering);
    co_return print_document::layOutColumn(content, width);
}

// A node alone at the content width; 50 px when it cannot be laid out.
QCoro::Task<double> measureNode(const NoteRun& run, docedit::NodePtr node, double width) {
    RichPrintDocument one = run.base;
    one.nodes = {node};
    one.listNumbers.reset();
    one.firstLineIndentEnabled = false;
    one.dropCapEnabled = false;
    try {
        auto laying = layOut(std::move(one), QString(), width);
        const std::unique_ptr<QTextDocument> column = co_await std::move(laying);
        co_return std::min(10000.0, print_document::columnHeight(*column));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[PdfVisualRenderer] measureWidget error:" << e.what();
    }
    co_return 50.0;
}

struct PagePictures {
    QImage content;
    QImage ink;
};

class PageFailed : public AppError {
public:
    explicit PageFailed(const QString& message) : AppError(message, {}, QStringLiteral("export_page_failed")) {}
};

QString pageFailure(int page, const QString& why) {
    return bilingual(QStringLiteral("page %1 could not be drawn (%2)").arg(page + 1).arg(why),
                     QStringLiteral("第 %1 页无法绘制（%2）").arg(page + 1).arg(why));
}

// The page's picture: its nodes laid out together, the decorations over
// them, clipped at the content height; the handwriting apart, over the page.
QCoro::Task<PagePictures> capturePage(const NoteRun& run, QList<docedit::NodePtr> nodes, QHash<int, qint64> numbers,
                                      int page, const ExportDocument& doc, const PdfVisualRenderer::Geometry& g,
                                      const QList<Decoration>& decorations, const QHash<QString, QPointF>& positions,
                                      const PageInkExportData& ink, QColor paper, double fontScale,
                                      PdfDecorationImageCache& pictures) {
    RichPrintDocument d = run.base;
    d.nodes = std::move(nodes);
    d.listNumbers = std::move(numbers);
    d.dropCapEnabled = run.base.dropCapEnabled && page == 0;
    auto laying = layOut(std::move(d), page == 0 ? run.title : QString(), g.contentPx.width());
    const std::unique_ptr<QTextDocument> column = co_await std::move(laying);
    // A page bigger than any picture can be is refused before it is allocated.
    const double devicePixels = g.contentPx.width() * g.contentPx.height() * PdfVisualRenderer::kPageRatio * PdfVisualRenderer::kPageRatio;
    if (devicePixels > double(InkRasterExporter::kMaxPixels)) throw PageFailed(pageFailure(page, QStringLiteral("too large")));
    PagePictures out;
    out.content = print_document::paintColumn(*column, g.contentPx, PdfVisualRenderer::kPageRatio, paper);
    if (out.content.isNull()) throw PageFailed(pageFailure(page, QStringLiteral("no picture")));
    if (decorations.isEmpty() && ink.isEmpty()) co_return out;
    try {
        const QHash<QString, QRectF> rects = print_document::blockRects(*column);
        const OffscreenDecorationLayer layer(PdfVisualRenderer::placeDecorations(decorations, positions, rects, page, doc, g),
                                             QStringLiteral("#FFFFFF"), fontScale);
        if (!layer.isEmpty()) {
            QList<Decoration> placed;
            for (const DecorationPlacement& p : layer.placements()) placed << p.decoration;
            auto drawing = pictures.preRender(std::move(placed), QStringLiteral("#FFFFFF"), fontScale);
            co_await std::move(drawing);
        }
        // Drawn into the page's own picture, so what lies past the content is cut with it.
        layer.paintOver(out.content, PdfVisualRenderer::kPageRatio, pictures);
        const QList<InkStroke> onPage = PdfVisualRenderer::strokesForPage(ink, rects, page, doc, g);
        if (const std::optional<QByteArray> png = rasterizePageInkStrokes(g.pagePx, onPage, PdfVisualRenderer::kInkRatio)) {
            if (!out.ink.loadFromData(*png, "PNG")) throw PageFailed(QStringLiteral("ink picture unreadable"));
        }
    } catch (const std::exception& e) {
        // The page still prints, without what could not be drawn over it.
        qDebug().noquote() << "[PdfVisualRenderer] decoration capture error:" << e.what();
        out.content = print_document::paintColumn(*column, g.contentPx, PdfVisualRenderer::kPageRatio, paper);
        out.ink = QImage();
        if (out.content.isNull()) throw PageFailed(pageFailure(page, QStringLiteral("no picture")));
    }
    co_return out;
}

struct PageText {
    QString title;
    QString date;  // empty without metadata
    QString pageText;
    bool showHeader = false;
};

QFont fontOf(const QString& family, double pt) {
    QFont f(family);
    f.setPointSizeF(pt);
    return f;
}

void drawBottomAligned(QPainter& p, const QRectF& band, const QString& text, const QFont& font, const QColor& color,
                       Qt::Alignment h) {
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font, p.device());
    const QString shown = fm.elidedText(text, Qt::ElideRight, band.width());
    p.drawText(band, int(h | Qt::AlignBottom) | Qt::TextSingleLine, shown);
}

// The title on the left, the date on the right, on one line.
void drawTitleRow(QPainter& p, const QRectF& band, const PageText& t, const QString& family) {
    const QFont font = fontOf(family, 9);
    const QColor grey(0x61, 0x61, 0x61);
    double dateWidth = 0;
    if (!t.date.isEmpty()) {
        dateWidth = QFontMetricsF(font, p.device()).horizontalAdvance(t.date) + 2;
        drawBottomAligned(p, band, t.date, font, grey, Qt::AlignRight);
    }
    drawBottomAligned(p, band.adjusted(0, 0, -dateWidth - (dateWidth > 0 ? 8 : 0), 0), t.title, font, grey, Qt::AlignLeft);
}

void rule(QPainter& p, double x, double y, double w, double thickness) {
    p.fillRect(QRectF(x, y, w, thickness), QColor(0xE0, 0xE0, 0xE0));
}

// One PDF page in points: the paper, the picture in its place between the
// bands, and what lies over the whole page.
void composePage(QPainter& p, const PdfVisualRenderer::Geometry& g, const PagePictures& pictures, const PageText& t,
                 const QString& family, const QColor& paper) {
    const QRectF page(QPointF(0, 0), g.pagePt);
    p.fillRect(page, paper);
    const QRectF content = page.marginsRemoved(g.marginsPt);
    auto fit = [](const QRectF& area, const QSizeF& size) {
        const QSizeF s = size.scaled(area.size(), Qt::KeepAspectRatio);
        return QRectF(area.center() - QPointF(s.width() / 2, s.height() / 2), s);
    };
    const QSizeF pictureSize = QSizeF(pictures.content.size()) / PdfVisualRenderer::kPageRatio;
    if (g.editorGeometry) {
        p.drawImage(fit(content, pictureSize), pictures.content);
    } else {
        const QRectF header(content.left(), content.top(), content.width(), 24);
        if (t.showHeader) {
            drawTitleRow(p, header, t, family);
            rule(p, content.left(), header.bottom() - 0.5, content.width(), 0.5);
        }
        const QRectF area(content.left(), content.top() + PdfVisualRenderer::kHeaderBandPt, content.width(),
                          std::max(1.0, content.height() - kBandsPt));
        p.drawImage(fit(area, pictureSize), pictures.content);
        rule(p, content.left(), area.bottom() + 8, content.width(), 0.5);
        const QRectF footer(content.left(), area.bottom() + 8.5, content.width(), 24);
        const QFont brand = fontOf(family, 8);
        const QFont number = fontOf(family, 9);
        // Spread over the width: brand, page text, and a 60 pt box.
        const double brandW = QFontMetricsF(brand, p.device()).horizontalAdvance(QStringLiteral("Tessik Notes"));
        const double numberW = QFontMetricsF(number, p.device()).horizontalAdvance(t.pageText);
        const double gap = std::max(0.0, (footer.width() - brandW - numberW - 60) / 2);
        p.setFont(brand);
        p.setPen(QColor(0xBD, 0xBD, 0xBD));
        p.drawText(footer, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, QStringLiteral("Tessik Notes"));
        p.setFont(number);
        p.setPen(QColor(0x75, 0x75, 0x75));
        p.drawText(QRectF(footer.left() + brandW + gap, footer.top(), numberW + 1, footer.height()),
                   int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, t.pageText);
    }
    if (!pictures.ink.isNull()) p.drawImage(page, pictures.ink);
    if (!g.editorGeometry) return;
    const double lineH = QFontMetricsF(fontOf(family, 9), p.device()).height();
    if (t.showHeader) {
        const double top = std::clamp(g.marginsPt.top() - 28, 2.0, std::max(2.0, g.marginsPt.top()));
        const QRectF row(g.marginsPt.left(), top, content.width(), lineH);
        drawTitleRow(p, row, t, family);
        rule(p, row.left(), row.bottom() + 3, row.width(), 0.4);
    }
    const double bottom = std::clamp(g.marginsPt.bottom() - 28, 2.0, std::max(2.0, g.marginsPt.bottom()));
    const double footerTop = g.pagePt.height() - bottom - (0.4 + 3 + lineH);
    rule(p, g.marginsPt.left(), footerTop, content.width(), 0.4);
    p.setFont(fontOf(family, 9));
    p.setPen(QColor(0x75, 0x75, 0x75));
    p.drawText(QRectF(g.marginsPt.left(), footerTop + 3.4, content.width(), lineH), int(Qt::AlignHCenter | Qt::AlignVCenter),
               t.pageText);
}

}  // namespace tessik::detail_pdf_visual_renderer

namespace dpvr = tessik::detail_pdf_visual_renderer;

QCoro::Task<QByteArray> PdfVisualRenderer::renderToBytes(const ExportDocument& document, const ExportContext& context) {
    auto rendering = renderDocuments({document}, context);
    co_return co_await std::move(rendering);
}

QCoro::Task<std::optional<ExportArtifact>> PdfVisualRenderer::renderBatch(const QList<ExportDocument>& documents,
                                                                          const ExportContext& context) {
    ExportArtifact artifact;
    artifact.title = QStringLiteral("%1 Notes").arg(documents.size());
    auto rendering = renderDocuments(documents, context);
    artifact.bytes = co_await std::move(rendering);
    artifact.fileName = suggestBatchFileName(documents, context);
    co_return artifact;
}

PdfVisualRenderer::Geometry PdfVisualRenderer::geometryFor(const ExportDocument& first, const PdfExportOptions& pdf) {
    using namespace dpvr;
    Geometry g;
    g.editorGeometry = first.editorPageWidthPx > 0 && first.editorPageHeightPx > 0;
    if (g.editorGeometry) {
        const double W = first.editorPageWidthPx, H = first.editorPageHeightPx;
        const double L = first.editorMarginLeftPx, T = first.editorMarginTopPx;
        g.pagePt = QSizeF(W * 0.75, H * 0.75);
        g.marginsPt = QMarginsF(L * 0.75, T * 0.75, L * 0.75, T * 0.75);
        g.contentPx = QSizeF(std::max(1.0, W - 2 * L), std::max(1.0, H - 2 * T));
    } else {
        // The same page value the print path derives its sheet from.
        const PrintSettings settings(pdf.paperSize, pdf.orientation, pdf.margin, pdf.customMargins);
        g.pagePt = settings.pageSize();
        const PageMargins m = settings.effectiveMargins();
        g.marginsPt = QMarginsF(m.left * kPtPerMm, m.top * kPtPerMm, m.right * kPtPerMm, m.bottom * kPtPerMm);
        const double cw = std::max(1.0, settings.contentSize().width());
        const double ch = settings.contentSize().height();
        g.contentPx = QSizeF(cw * kPxPerPt, std::max(1.0, (ch - kBandsPt) * kPxPerPt));
    }
    g.pagePx = g.pagePt * kPxPerPt;
    return g;
}

QCoro::Task<QList<QList<int>>> PdfVisualRenderer::settlePages(QList<QList<int>> pages, PageHeight height, double pageHeight) {
    for (int j = 0; j < pages.size(); ++j) {
        int moved = 0;
        while (pages[j].size() > 1) {
            auto measuring = height(pages[j], j);
            if (co_await std::move(measuring) <= pageHeight) break;
            if (j + 1 == pages.size()) pages << QList<int>{};
            pages[j + 1].insert(0, pages[j].takeLast());
            ++moved;
        }
        if (moved > 0) qDebug().noquote() << "[PdfVisualRenderer] page" << j + 1 << "handed" << moved << "nodes on";
    }
    co_return pages;
}

QColor PdfVisualRenderer::paperColor(const ExportOptions& options) {
    QString hex = options.colorMode == ExportColorMode::asEditor && options.paperColorHex ? *options.paperColorHex
                                                                                          : QStringLiteral("#FFFFFF");
    hex.remove(u'#');
    hex = hex.rightJustified(6, u'0');
    bool ok = false;
    const qulonglong value = (QStringLiteral("FF") + hex).toULongLong(&ok, 16);
    if (!ok || value > 0xFFFFFFFFULL) {
        qDebug().noquote() << "[PdfVisualRenderer] paper colour is no hex, white instead:" << hex;
        return QColor(Qt::white);
    }
    return QColor::fromRgba(QRgb(value));
}

QString PdfVisualRenderer::formatDate(const QDateTime& time) {
    const QDate d = time.date();
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

QHash<QString, QPointF> PdfVisualRenderer::extractDocPositions(const QList<Json>& entries) {
    return pdf_decorations::extractDocPositions(entries);
}

QList<Decoration> PdfVisualRenderer::selectDecorationsForPage(const QList<Json>& entries, const QHash<QString, QPointF>& positions,
                                                              const QSet<QString>& nodeIds, int page, double editorTopMargin,
                                                              double editorPageHeight, double contentHeight) {
    QList<Decoration> out;
    for (const Json& e : entries) {
        Decoration d;
        try {
            d = Decoration::fromJson(e);
        } catch (const std::exception&) {
            continue;
        }
        if (const auto it = positions.constFind(d.id); it != positions.cend() && editorPageHeight > 0) {
            if (int((it->y() + editorTopMargin) / editorPageHeight) == page) out << d;
        } else if (d.anchor.rel != AnchorRelation::free) {
            if (d.anchor.blockId && nodeIds.contains(*d.anchor.blockId)) out << d;
        } else if (contentHeight > 0 && int(d.anchor.dy / contentHeight) == page) {
            out << d;
        }
    }
    return out;
}

QList<DecorationPlacement> PdfVisualRenderer::placeDecorations(const QList<Decoration>& decorations,
                                                               const QHash<QString, QPointF>& positions,
                                                               const QHash<QString, QRectF>& blockRects, int page,
                                                               const ExportDocument& doc, const Geometry& g) {
    using namespace dpvr;
    const double m = g.marginsPt.left() * kPxPerPt;
    const double o = g.marginsPt.top() * kPxPerPt;
    const double H = doc.editorPageHeightPx;
    QList<DecorationPlacement> out;
    QList<Decoration> byBlock;
    for (const Decoration& d : decorations) {
        const bool onBlock = d.anchor.rel != AnchorRelation::free && d.anchor.blockId && blockRects.contains(*d.anchor.blockId);
        const auto measured = positions.constFind(d.id);
        if (onBlock || measured == positions.cend() || !(H > 0)) {
            byBlock << d;
            continue;
        }
        const double y = measured->y() + doc.editorMarginTopPx;
        if (int(y / H) != page) continue;
        out << DecorationPlacement{d, QPointF(measured->x() + doc.editorMarginLeftPx - m, y - page * H - o)};
    }
    out << computeDecorationPlacementsForPage(blockRects, byBlock, page, g.contentPx.height());
    return out;
}

QList<InkStroke> PdfVisualRenderer::strokesForPage(const PageInkExportData& ink, const QHash<QString, QRectF>& blockRects,
                                                   int page, const ExportDocument& doc, const Geometry& g) {
    using namespace dpvr;
    const PageInkGeometry editor{doc.editorMarginLeftPx, doc.editorMarginTopPx, doc.editorPageHeightPx,
                                 g.marginsPt.left() * kPxPerPt, g.marginsPt.top() * kPxPerPt};
    // Content coordinates to the page's: the header band sits above the content.
    const double bandPx = g.editorGeometry ? 0 : kHeaderBandPt * kPxPerPt;
    QList<InkStroke> out;
    for (const InkStroke& s : ink.strokes) {
        const std::optional<double> r = pageInkStrokeRefY(s);
        if (!r || !std::isfinite(*r)) continue;
        const PageInkAnchor* anchor = ink.anchors.find(s.id);
        InkStroke moved;
        if (anchor && blockRects.contains(anchor->block)) {
            moved = translatePageInkStrokeY(s, blockRects.value(anchor->block).top() + anchor->dy - *r);
        } else if (pageInkPageIndex(*r, doc.editorMarginTopPx, doc.editorPageHeightPx) == page) {
            moved = movePageInkStrokeOntoPage(s, page, editor);
        } else {
            continue;
        }
        out << translatePageInkStroke(moved, editor.contentLeftPx, editor.contentTopPx + bandPx);
    }
    return out;
}

QCoro::Task<QByteArray> PdfVisualRenderer::renderDocuments(QList<ExportDocument> documents, ExportContext context) {
    using namespace dpvr;
    if (documents.isEmpty()) throw AppError(QStringLiteral("No notes to print"), {}, QStringLiteral("export_no_documents"));
    const ExportOptions& options = context.options;
    const double fontScale = options.decorationFontScale.value_or(1.0);
    const QColor paper = paperColor(options);
    const Geometry g = geometryFor(documents.first(), options.pdf);
    const QString family = TypographyService::instance().loadPdfFonts().bodyRegular.family;
    const DocumentConverter converter;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);  // painter units are points
    writer.setCreator(QStringLiteral("Tessik Notes Export"));
    writer.setTitle(documents.size() == 1 ? documents.first().metadata.title : QStringLiteral("%1 Notes").arg(documents.size()));
    writer.setPageLayout(QPageLayout(QPageSize(g.pagePt, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter painter;
    bool first = true;
    for (const ExportDocument& doc : documents) {
        context.cancelToken->throwIfCancelled();
        auto resolving = preResolveImages(doc, context);
        NoteRun run;
        run.base.imageMap = co_await std::move(resolving);
        run.base.nodes = converter.convert(doc);
        auto drawing = preRenderDiagrams(run.base.nodes);
        run.base.diagramMap = co_await std::move(drawing);
        run.base.baseTextStyle.color = QColor(0, 0, 0, 0xDD);
        run.base.baseTextStyle.fontSize = options.editorFontSize.value_or(14);
        run.base.baseTextStyle.lineHeight = options.editorLineHeight.value_or(1.6);
        run.base.baseTextStyle.family = options.editorFontFamily.value_or(QString());
        run.base.orderedListStyle = listStyleOf(options.pdf.orderedListStyle);
        run.base.firstLineIndentEnabled = doc.metadata.firstLineIndent.value_or(false);
        run.base.dropCapEnabled = doc.metadata.dropCap;
        run.base.subtitle = doc.metadata.subtitle;
        run.base.authorLine = doc.metadata.authorLine;
        run.base.abstractText = doc.metadata.abstractText;
        run.base.tags = doc.metadata.tags;
        run.base.updatedAt = doc.metadata.updated;
        // The note's own header opens its first page when it has anything to show.
        const bool hasHeader = !doc.metadata.title.trimmed().isEmpty() || (doc.metadata.subtitle && !doc.metadata.subtitle->isEmpty()) ||
                               !doc.metadata.tags.isEmpty();
        run.title = hasHeader ? (doc.metadata.title.trimmed().isEmpty() ? QStringLiteral(" ") : doc.metadata.title) : QString();

        const QHash<QString, QPointF> positions = extractDocPositions(doc.decorations);
        const PageInkExportData ink = PageInkExportData::decode(doc.pageInkBytes, doc.pageInkAnchors);

        // The heights come from the note laid out whole, where every node keeps
        // its "block:" mark: measured alone, nodes add up to less than the page
        // they make together. A node without a mark of its own is measured alone.
        double headerHeight = 0;
        QList<double> heights;
        {
            auto laying = layOut(run.base, run.title, g.contentPx.width());
            const std::unique_ptr<QTextDocument> whole = co_await std::move(laying);
            const QHash<QString, QRectF> rects = print_document::blockRects(*whole);
            const double end = print_document::columnHeight(*whole);
            QHash<QString, int> seen;
            for (const docedit::NodePtr& node : run.base.nodes) seen[node->id()] += 1;
            auto topOf = [&](int i) -> std::optional<double> {
                const QString id = run.base.nodes[i]->id();
                if (seen.value(id) != 1 || !rects.contains(id)) return std::nullopt;
                return rects.value(id).top();
            };
            if (hasHeader && !run.base.nodes.isEmpty()) headerHeight = topOf(0).value_or(0);
            else if (hasHeader) headerHeight = end;
            for (int i = 0; i < run.base.nodes.size(); ++i) {
                const std::optional<double> top = topOf(i);
                std::optional<double> next;
                for (int k = i + 1; k < run.base.nodes.size() && !next; ++k) next = topOf(k);
                if (top && (next || i + 1 == run.base.nodes.size())) {
                    heights << std::max(0.0, next.value_or(end) - *top);
                    continue;
                }
                auto measuring = measureNode(run, run.base.nodes[i], g.contentPx.width());
                heights << co_await std::move(measuring);
            }
        }
        QList<QList<int>> pages = pdf_visual_paging::groupNodesIntoPages(heights, run.base.nodes, g.contentPx.height(), headerHeight);
        {
            auto settling = settlePages(
                pages,
                [&run, &g](QList<int> indexes, int j) -> QCoro::Task<double> {
                    RichPrintDocument d = run.base;
                    d.nodes.clear();
                    for (int i : indexes) d.nodes << run.base.nodes[i];
                    d.listNumbers.reset();
                    d.dropCapEnabled = run.base.dropCapEnabled && j == 0;
                    auto laying = layOut(std::move(d), j == 0 ? run.title : QString(), g.contentPx.width());
                    const std::unique_ptr<QTextDocument> column = co_await std::move(laying);
                    co_return print_document::columnHeight(*column);
                },
                g.contentPx.height());
            pages = co_await std::move(settling);
        }
        if (g.editorGeometry && ink.isNotEmpty() && doc.editorPageHeightPx > 0) {
            double lowest = -1;
            for (const InkStroke& s : ink.strokes) {
                if (const auto r = pageInkStrokeRefY(s)) lowest = std::max(lowest, *r);
            }
            const int wanted = pdf_visual_paging::pagesWithInk(int(pages.size()), doc.editorMarginTopPx, lowest, doc.editorPageHeightPx);
            while (pages.size() < wanted) pages << QList<int>{};
        }
        const QMap<int, int> numbers = pdf_visual_paging::precomputeOrderedListNumbers(run.base.nodes, options.pdf.listBreakBehavior);

        // Each decoration is drawn once for the note, when a page first needs it.
        PdfDecorationImageCache decorationPictures;
        for (int j = 0; j < pages.size(); ++j) {
            QList<docedit::NodePtr> nodes;
            QHash<int, qint64> pageNumbers;
            QSet<QString> ids;
            for (int k = 0; k < pages[j].size(); ++k) {
                const int index = pages[j][k];
                nodes << run.base.nodes[index];
                ids.insert(run.base.nodes[index]->id());
                if (numbers.contains(index)) pageNumbers.insert(k, numbers.value(index));
            }
            const QList<Decoration> onPage = selectDecorationsForPage(doc.decorations, positions, ids, j, doc.editorMarginTopPx,
                                                                      doc.editorPageHeightPx, g.contentPx.height());
            auto capturing = capturePage(run, nodes, pageNumbers, j, doc, g, onPage, positions, ink, paper, fontScale,
                                         decorationPictures);
            // A page that cannot be drawn throws: the note fails rather than losing its text.
            const PagePictures pictures = co_await std::move(capturing);
            if (first) {
                if (!painter.begin(&writer)) throw AppError(QStringLiteral("The PDF could not be started"), {}, QStringLiteral("export_pdf_failed"));
                painter.setRenderHint(QPainter::LosslessImageRendering);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.setRenderHint(QPainter::Antialiasing);
                first = false;
            } else {
                writer.newPage();
            }
            PageText t;
            t.title = doc.metadata.title;
            t.date = options.pdf.showMetadata ? formatDate(doc.metadata.updated) : QString();
            t.pageText = QStringLiteral("%1 / %2").arg(j + 1).arg(pages.size());
            t.showHeader = options.pdf.showHeader && (j > 0 || options.pdf.showHeaderOnFirstPage);
            composePage(painter, g, pictures, t, family, paper);
        }
    }
    if (first) throw AppError(QStringLiteral("Nothing was printed"), {}, QStringLiteral("export_pdf_failed"));
    painter.end();
    buffer.close();
    co_return bytes;
}
