#pragma once
// One printed page described once: paper, orientation, margin preset and,
// optionally, margins of the user's own. The sheet, the margins and the area
// between them are all derived from it, for print and the image PDF export
// alike. Paper in points, margins in millimetres, layout in CSS pixels.
#include "models/page_margins.h"
#include "models/paper_size.h"
#include "services/print/print_orientation.h"

#include <QtCore/QSizeF>

#include <optional>

class PrintSettings {
public:
    PrintSettings(PaperSize paperSize, PrintOrientation orientation, PrintMargin margin,
                  std::optional<PageMargins> customMargins = std::nullopt)
        : paperSize_(paperSize), orientation_(orientation), margin_(margin), customMargins_(customMargins) {}

    // What a page layout stores (margins, "orientation", "paperPreset") as
    // the print preview opens it: margins matching a preset take it, others
    // stay as custom margins over the standard preset.
    static PrintSettings fromPageLayout(const PageMargins& margins, const QString& orientation, const QString& paperPreset,
                                        PaperSize localeDefault);

    PaperSize paperSize() const { return paperSize_; }
    PrintOrientation orientation() const { return orientation_; }
    PrintMargin margin() const { return margin_; }
    const std::optional<PageMargins>& customMargins() const { return customMargins_; }

    // New custom margins come only through the constructor.
    PrintSettings copyWith(std::optional<PaperSize> paperSize = std::nullopt,
                           std::optional<PrintOrientation> orientation = std::nullopt,
                           std::optional<PrintMargin> margin = std::nullopt, bool clearCustomMargins = false) const;

    // The sheet as it lies, in points.
    QSizeF pageSize() const;
    PageMargins effectiveMargins() const;
    // Inside the margins, in points; not clamped, so margins wider than the
    // sheet give zero or less.
    QSizeF contentSize() const;
    // contentSize in CSS pixels: where a page's content is laid out.
    QSizeF layoutContentSize() const { return contentSize() * kPxPerPt; }
    QSizeF pageSizePx() const { return pageSize() * kPxPerPt; }

    bool operator==(const PrintSettings&) const = default;

    static constexpr double kPxPerPt = 1.3333333333333333;
    static constexpr double kPtPerMm = 72.0 / 25.4;

private:
    PaperSize paperSize_;
    PrintOrientation orientation_;
    PrintMargin margin_;
    std::optional<PageMargins> customMargins_;
};
