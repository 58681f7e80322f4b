#include "services/print/print_document.h"

#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

#include <memory>
#include <vector>

namespace tessik::detail_print_document {

QPageSize::PageSizeId presetId(const QString& preset) {
    const QString p = preset.trimmed().toUpper();
    if (p == u"A5") return QPageSize::A5;
    if (p == u"B5") return QPageSize::B5;
    if (p == u"LETTER") return QPageSize::Letter;
    if (p == u"LEGAL") return QPageSize::Legal;
    return QPageSize::A4;
}

constexpr double kPxPerMm = 96.0 / 25.4;

std::unique_ptr<QTextDocument> layOut(const PrintContent& content, const PrintPageSetup& setup) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    // After the HTML: setting it clears the document's resources.
    doc->setHtml(content.html);
    for (auto it = content.images.constBegin(); it != content.images.constEnd(); ++it)
        doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    doc->setPageSize(setup.contentSizePx());
    return doc;
}

// Draws page `page` of the laid-out document with the painter's origin at
// the paper's top-left corner, in CSS pixels.
void drawPage(QPainter& painter, QTextDocument& doc, const PrintPageSetup& setup, int page) {
    const QSizeF content = setup.contentSizePx();
    painter.save();
    painter.translate(setup.margins.left * kPxPerMm, setup.margins.top * kPxPerMm);
    const QRectF clip(0, 0, content.width(), content.height());
    painter.setClipRect(clip);
    painter.translate(0, -page * content.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, page * content.height(), content.width(), content.height());
    ctx.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, ctx);
    painter.restore();
}

}  // namespace tessik::detail_print_document

QPageLayout PrintPageSetup::layout() const {
    using namespace tessik::detail_print_document;
    return QPageLayout(QPageSize(presetId(paperPreset)),
                       PrintOrientation::fromName(orientation) == PrintOrientation::landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(margins.left, margins.top, margins.right, margins.bottom), QPageLayout::Millimeter);
}

QSizeF PrintPageSetup::contentSizePx() const {
    const QSizeF paper = layout().fullRect(QPageLayout::Point).size();
    const double k = PrintSettings::kPtPerMm;
    // Margins too wide for the paper leave a sliver rather than nothing.
    return QSizeF(std::max(20.0, (paper.width() - (margins.left + margins.right) * k) * PrintSettings::kPxPerPt),
                  std::max(20.0, (paper.height() - (margins.top + margins.bottom) * k) * PrintSettings::kPxPerPt));
}

PrintPageSetup PrintPageSetup::fromSettings(const PrintSettings& settings) {
    return PrintPageSetup{settings.effectiveMargins(), settings.orientation().name(), settings.paperSize().label()};
}

PrintSettings PrintPageSetup::settings(PaperSize fallback) const {
    PrintSettings s = PrintSettings::fromPageLayout(margins, orientation, paperPreset, fallback);
    return s;
}

PrintLayout::PrintLayout(const PrintContent& content, const PrintPageSetup& setup)
    : setup_(setup), doc_(tessik::detail_print_document::layOut(content, setup)) {}

PrintLayout::~PrintLayout() = default;

int PrintLayout::pageCount() const { return std::max(1, doc_->pageCount()); }

void PrintLayout::drawPage(QPainter& painter, int page) const {
    page = std::clamp(page, 0, pageCount() - 1);
    const QSizeF sheet = setup_.layout().fullRect(QPageLayout::Point).size() * PrintSettings::kPxPerPt;
    if (paper_.isValid()) painter.fillRect(QRectF(QPointF(0, 0), sheet), paper_);
    tessik::detail_print_document::drawPage(painter, *doc_, setup_, page);
    if (const auto it = overlays_.constFind(page); it != overlays_.cend() && !it->isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), sheet), *it);
        painter.restore();
    }
}

int print_document::pageCount(const PrintContent& content, const PrintPageSetup& setup) {
    return PrintLayout(content, setup).pageCount();
}

bool print_document::writePdf(const PrintContent& content, const PrintPageSetup& setup, const QString& path,
                              const QString& title) {
    return writePdf(PrintLayout(content, setup), path, title);
}

bool print_document::writePdf(const PrintLayout& layout, const QString& path, const QString& title) {
    QPdfWriter writer(path);
    writer.setResolution(96);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tessik Notes"));
    QPageLayout full = layout.setup().layout();
    // The document draws its own margins.
    full.setMargins(QMarginsF());
    writer.setPageLayout(full);
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    for (int i = 0; i < layout.pageCount(); ++i) {
        if (i > 0) writer.newPage();
        layout.drawPage(painter, i);
    }
    return painter.end();
}

namespace tessik::detail_block_rects {

struct Mark {
    QString id;
    double top = 0;
};

}  // namespace tessik::detail_block_rects

QHash<QString, QRectF> print_document::blockRects(const QTextDocument& doc) {
    using tessik::detail_block_rects::Mark;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    std::vector<Mark> marks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QRectF blockRect = layout->blockBoundingRect(b);
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            for (const QString& name : f.charFormat().anchorNames()) {
                if (!name.startsWith(QLatin1String("block:"))) continue;
                double top = blockRect.top();
                if (const QTextLayout* tl = b.layout(); tl && tl->lineCount() > 0) {
                    const QTextLine line = tl->lineForTextPosition(f.position() - b.position());
                    if (line.isValid()) top = blockRect.top() + line.y();
                }
                marks.push_back({name.mid(6), top});
            }
        }
    }
    const double end = layout->documentSize().height();
    const double width = doc.textWidth() > 0 ? doc.textWidth() : layout->documentSize().width();
    QHash<QString, QRectF> out;
    for (size_t i = 0; i < marks.size(); ++i) {
        double bottom = end;
        for (size_t j = i + 1; j < marks.size(); ++j) {
            if (marks[j].top > marks[i].top) {
                bottom = marks[j].top;
                break;
            }
        }
        out.insert(marks[i].id, QRectF(0, marks[i].top, width, std::max(0.0, bottom - marks[i].top)));
    }
    return out;
}

std::unique_ptr<QTextDocument> print_document::layOutColumn(const PrintContent& content, double width) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setHtml(content.html);
    for (auto it = content.images.constBegin(); it != content.images.constEnd(); ++it)
        doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    doc->setTextWidth(std::max(1.0, width));
    return doc;
}

double print_document::columnHeight(const QTextDocument& column) { return column.documentLayout()->documentSize().height(); }

QImage print_document::paintColumn(const QTextDocument& column, const QSizeF& size, double pixelRatio, const QColor& paper) {
    const QSize device(qRound(size.width() * pixelRatio), qRound(size.height() * pixelRatio));
    if (device.isEmpty() || pixelRatio <= 0) return {};
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(paper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(pixelRatio, pixelRatio);
    const QRectF clip(QPointF(0, 0), size);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    column.documentLayout()->draw(&painter, ctx);
    painter.end();
    return image;
}

QImage print_document::renderPage(const PrintContent& content, const PrintPageSetup& setup, int page, int widthPx) {
    return renderPage(PrintLayout(content, setup), page, widthPx);
}

QImage print_document::renderPage(const PrintLayout& layout, int page, int widthPx) {
    using namespace tessik::detail_print_document;
    const QSizeF paper = layout.setup().layout().fullRect(QPageLayout::Millimeter).size() * kPxPerMm;
    const double scale = widthPx / paper.width();
    QImage image(QSize(widthPx, int(paper.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    layout.drawPage(painter, page);
    return image;
}
