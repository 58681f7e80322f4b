#pragma once
// The fonts of PDF output for the whole process: loaded once, one set per
// theme id.
#include "export/models/export_theme.h"
#include "export/typography/pdf_font_set.h"
#include "utils/instance_slot.h"

#include <QtCore/QHash>

#include <memory>

class TypographyService {
public:
    static TypographyService& instance();
    explicit TypographyService(std::unique_ptr<PdfFontCache> cache = nullptr);

    void initialize();
    bool isInitialized() const { return initialized_; }
    PdfFontSet loadFontsForTheme(const ExportTheme& theme);
    // Body and heading "Noto Sans SC", code "Courier"; not cached.
    PdfFontSet loadPdfFonts();
    PdfFontCache& cache() { return *cache_; }

private:
    std::unique_ptr<PdfFontCache> cache_;
    bool initialized_ = false;
    QHash<QString, PdfFontSet> sets_;
};
