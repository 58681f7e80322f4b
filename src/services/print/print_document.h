#pragma once
// A note laid out on paper: rich text cut into pages of a paper size, with
// margins and orientation, written as a PDF or drawn as a page picture for
// the preview. Pictures come with the content; nothing is fetched here.
#include "models/page_margins.h"
#include "services/print/print_orientation.h"
#include "services/print/print_settings.h"

#include <QtCore/QHash>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>

#include <QtGui/QColor>

#include <memory>

struct PrintPageSetup {
    PageMargins margins{25.4, 25.4, 25.4, 25.4};
    QString orientation = QStringLiteral("portrait");  // or "landscape" (PrintOrientation::name)
    QString paperPreset = QStringLiteral("A4");         // "A4", "A5", "B5", "Letter", "Legal"
    QPageLayout layout() const;
    // The printable width and height in CSS pixels (96 per inch): the
    // sheet's points less the margins, times 4/3, as PrintSettings has it.
    QSizeF contentSizePx() const;

    static PrintPageSetup fromSettings(const PrintSettings& settings);
    // The paper as a print setting; a preset it does not know gives `fallback`.
    PrintSettings settings(PaperSize fallback = PaperSize::a4) const;
};

struct PrintContent {
    QString html;
    // Pictures by the address the HTML gives them.
    QHash<QString, QImage> images;
};

class QPainter;
class QTextDocument;

// The content laid out once for a page setup, drawn page by page.
class PrintLayout {
public:
    PrintLayout(const PrintContent& content, const PrintPageSetup& setup);
    ~PrintLayout();
    PrintLayout(const PrintLayout&) = delete;
    PrintLayout& operator=(const PrintLayout&) = delete;

    int pageCount() const;
    // Page `page` with the painter in CSS pixels from the paper's top-left
    // corner, margins included.
    void drawPage(QPainter& painter, int page) const;
    const PrintPageSetup& setup() const { return setup_; }
    const QTextDocument& document() const { return *doc_; }

    // The whole sheet in this colour under the content (the editor's
    // paper); invalid leaves it white.
    void setPaper(const QColor& paper) { paper_ = paper; }
    QColor paper() const { return paper_; }
    // Drawn over page `page`'s whole sheet, margins included (handwriting).
    void setOverlays(QHash<int, QImage> overlays) { overlays_ = std::move(overlays); }
    const QHash<int, QImage>& overlays() const { return overlays_; }

private:
    PrintPageSetup setup_;
    std::unique_ptr<QTextDocument> doc_;
    QColor paper_;
    QHash<int, QImage> overlays_;
};

namespace print_document {

// Pages the content fills.
int pageCount(const PrintContent& content, const PrintPageSetup& setup);
// Writes every page; false when the file cannot be written.
bool writePdf(const PrintContent& content, const PrintPageSetup& setup, const QString& path, const QString& title);
bool writePdf(const PrintLayout& layout, const QString& path, const QString& title);
// The content as one column `width` CSS pixels wide, without page breaks:
// for writers that cut pages themselves and measure blocks one by one.
std::unique_ptr<QTextDocument> layOutColumn(const PrintContent& content, double width);
// Each "block:" anchor's block in document coordinates: from its first line
// to where the next block begins (the document's end for the last), the full
// width. A later anchor of the same id replaces an earlier one; "block:"
// alone is the empty id; other anchors are passed over.
QHash<QString, QRectF> blockRects(const QTextDocument& doc);
// The column's height.
double columnHeight(const QTextDocument& column);
// The column's top `size` on `paper`, `pixelRatio` device pixels to a CSS
// pixel; what lies below is clipped. A null image when it cannot be drawn.
QImage paintColumn(const QTextDocument& column, const QSizeF& size, double pixelRatio, const QColor& paper);

// One page as a picture `widthPx` wide, paper and margins included.
QImage renderPage(const PrintContent& content, const PrintPageSetup& setup, int page, int widthPx);
QImage renderPage(const PrintLayout& layout, int page, int widthPx);

}  // namespace print_document
