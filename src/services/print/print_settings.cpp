#include "services/print/print_settings.h"

PrintSettings PrintSettings::fromPageLayout(const PageMargins& margins, const QString& orientation,
                                            const QString& paperPreset, PaperSize localeDefault) {
    const std::optional<PrintMargin> preset = matchPrintMargin(margins);
    return PrintSettings(PaperSize::fromPresetId(paperPreset, localeDefault), PrintOrientation::fromName(orientation),
                         preset.value_or(PrintMargin::standard), preset ? std::nullopt : std::optional<PageMargins>(margins));
}

PrintSettings PrintSettings::copyWith(std::optional<PaperSize> paperSize, std::optional<PrintOrientation> orientation,
                                      std::optional<PrintMargin> margin, bool clearCustomMargins) const {
    return PrintSettings(paperSize.value_or(paperSize_), orientation.value_or(orientation_), margin.value_or(margin_),
                         clearCustomMargins ? std::nullopt : customMargins_);
}

QSizeF PrintSettings::pageSize() const {
    return orientation_ == PrintOrientation::landscape ? paperSize_.landscapeSize() : paperSize_.size();
}

PageMargins PrintSettings::effectiveMargins() const {
    return customMargins_ ? *customMargins_ : PageMargins::fromPrintMargin(margin_);
}

QSizeF PrintSettings::contentSize() const {
    const QSizeF sheet = pageSize();
    const PageMargins m = effectiveMargins();
    return {sheet.width() - (m.left + m.right) * 72 / 25.4, sheet.height() - (m.top + m.bottom) * 72 / 25.4};
}
