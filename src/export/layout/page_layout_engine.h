#pragma once
// The page format of the vector PDF from its layout description, margins
// kept from eating the page, and the running header and footer of a page.
#include "export/layout/pdf_layout.h"
#include "export/models/export_theme.h"
#include "export/typography/pdf_font_set.h"

#include <QtCore/QSizeF>

#include <optional>

struct PageFormat {
    double width = 0;
    double height = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;
};

struct ResolvedLayout {
    QSizeF contentSize;
    PageFormat pageFormat;
};

namespace MarginCalculator {
// At least 300 x 400 of content, each margin narrowed no lower than 18 (nor
// raised above what it was).
MarginSpec ensureMinimumContent(QSizeF pageSize, const MarginSpec& margins);
}  // namespace MarginCalculator

namespace PageLayoutEngine {
ResolvedLayout resolve(const LayoutSpec& spec, const ExportTheme& theme);
}  // namespace PageLayoutEngine

using PageContext = pdf_layout::PageContext;

class PageDecorator {
public:
    PageDecorator(LayoutSpec spec, PdfFontSet fonts, double baseSize)
        : spec_(std::move(spec)), fonts_(std::move(fonts)), baseSize_(baseSize) {}

    // None without a header; an empty item on a first page that hides it.
    std::optional<pdf_layout::NodePtr> buildPdfHeader(const PageContext& page) const;
    pdf_layout::NodePtr buildPdfFooter(const PageContext& page) const;

    // "{page}", "{total}", "{title}", "{date}"; "{section}" and "{author}" empty.
    static QString fillTemplate(const QString& text, const PageContext& page);
    QString pageNumberText(const PageContext& page) const;

private:
    LayoutSpec spec_;
    PdfFontSet fonts_;
    double baseSize_;
};
