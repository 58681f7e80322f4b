#include "services/print/print_document.h"

#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextDocument>

#include <memory>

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
    using namespace tessik::detail_print_document;
    const QSizeF paper = layout().fullRect(QPageLayout::Millimeter).size();
    // Margins too wide for the paper leave a sliver rather than nothing.
    return QSizeF(std::max(20.0, (paper.width() - margins.left - margins.right) * kPxPerMm),
                  std::max(20.0, (paper.height() - margins.top - margins.bottom) * kPxPerMm));
}

PrintLayout::PrintLayout(const PrintContent& content, const PrintPageSetup& setup)
    : setup_(setup), doc_(tessik::detail_print_document::layOut(content, setup)) {}

PrintLayout::~PrintLayout() = default;

int PrintLayout::pageCount() const { return std::max(1, doc_->pageCount()); }

void PrintLayout::drawPage(QPainter& painter, int page) const {
    tessik::detail_print_document::drawPage(painter, *doc_, setup_, std::clamp(page, 0, pageCount() - 1));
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
