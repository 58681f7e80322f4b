#pragma once
// How one export run is to look: a group per writer (PDF, HTML, Word,
// Markdown) and the settings they share. Values: a change makes a new value
// through copyWith, whose arguments left out keep what was there.
#include "export/models/export_types.h"
#include "models/page_margins.h"
#include "models/paper_size.h"
#include "services/print/print_orientation.h"
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

struct PdfExportOptions {
    PaperSize paperSize = PaperSize::a4;
    PrintOrientation orientation = PrintOrientation::portrait;
    PrintMargin margin = PrintMargin::standard;
    std::optional<PageMargins> customMargins;  // win over `margin`
    bool showHeader = true;
    bool showHeaderOnFirstPage = false;
    bool showMetadata = true;
    bool pageBreakBetweenNotes = true;
    QString orderedListStyle = QStringLiteral("simple");
    ListBreakBehavior listBreakBehavior = ListBreakBehavior::headingOnly;

    // Every page has its footer; nothing turns it off.
    bool showFooter() const { return true; }

    struct Changes {
        std::optional<PaperSize> paperSize;
        std::optional<PrintOrientation> orientation;
        std::optional<PrintMargin> margin;
        std::optional<PageMargins> customMargins;
        bool clearCustomMargins = false;  // wins over customMargins
        std::optional<bool> showHeader;
        std::optional<bool> showHeaderOnFirstPage;
        std::optional<bool> showMetadata;
        std::optional<bool> pageBreakBetweenNotes;
        std::optional<QString> orderedListStyle;
        std::optional<ListBreakBehavior> listBreakBehavior;
    };
    PdfExportOptions copyWith(const Changes& c) const;
    Json toJson() const;
    bool operator==(const PdfExportOptions&) const = default;
};

struct WordExportOptions {
    PaperSize paperSize = PaperSize::a4;
    PrintOrientation orientation = PrintOrientation::portrait;
    PrintMargin margin = PrintMargin::standard;
    std::optional<PageMargins> customMargins;
    bool showMetadata = true;
    bool mapHeadingStyles = true;

    struct Changes {
        std::optional<PaperSize> paperSize;
        std::optional<PrintOrientation> orientation;
        std::optional<PrintMargin> margin;
        std::optional<PageMargins> customMargins;
        bool clearCustomMargins = false;
        std::optional<bool> showMetadata;
        std::optional<bool> mapHeadingStyles;
    };
    WordExportOptions copyWith(const Changes& c) const;
    // The custom margins, else those of the preset.
    PageMargins effectiveMargins() const;
    Json toJson() const;
    bool operator==(const WordExportOptions&) const = default;
};

struct HtmlExportOptions {
    HtmlOutputMode mode = HtmlOutputMode::singleFile;
    bool embedFonts = false;
    bool showMetadata = true;
    std::optional<QString> customCss;

    HtmlTheme theme() const { return HtmlTheme::system; }

    struct Changes {
        std::optional<HtmlOutputMode> mode;
        std::optional<bool> embedFonts;
        std::optional<bool> showMetadata;
    };
    // The copy has no custom style sheet.
    HtmlExportOptions copyWith(const Changes& c) const;
    Json toJson() const;
    bool operator==(const HtmlExportOptions&) const = default;
};

struct MarkdownExportOptions {
    bool includeFrontmatter = true;
    ImageStrategy imageStrategy = ImageStrategy::link;
    bool preserveWikilinks = true;

    struct Changes {
        std::optional<bool> includeFrontmatter;
        std::optional<ImageStrategy> imageStrategy;
        std::optional<bool> preserveWikilinks;
    };
    MarkdownExportOptions copyWith(const Changes& c) const;
    Json toJson() const;
    bool operator==(const MarkdownExportOptions&) const = default;
};

struct ExportOptions {
    PdfExportOptions pdf;
    HtmlExportOptions html;
    WordExportOptions word;
    MarkdownExportOptions markdown;
    bool includeAttachments = true;
    bool compressAsZip = false;
    ExportColorMode colorMode = ExportColorMode::standard;
    std::optional<QString> paperColorHex;  // "#RRGGBB"
    std::optional<QString> inkColorHex;
    // The editor's look, set when the value is built and kept by copyWith.
    std::optional<QString> editorFontFamily;
    std::optional<double> editorFontSize;  // logical pixels
    std::optional<double> editorLineHeight;
    std::optional<bool> editorFirstLineIndent;
    std::optional<double> decorationFontScale;
    bool includePageInk = false;

    // Pictures always go with the notes.
    bool includeImages() const { return true; }

    struct Changes {
        std::optional<PdfExportOptions> pdf;
        std::optional<HtmlExportOptions> html;
        std::optional<WordExportOptions> word;
        std::optional<MarkdownExportOptions> markdown;
        std::optional<bool> includeAttachments;
        std::optional<bool> compressAsZip;
        std::optional<ExportColorMode> colorMode;
        std::optional<QString> paperColorHex;
        std::optional<QString> inkColorHex;
        std::optional<bool> editorFirstLineIndent;
        std::optional<bool> includePageInk;
    };
    ExportOptions copyWith(const Changes& c) const;
    // The groups and the switches; the colours and the editor's look are
    // no part of it.
    Json toJson() const;
    bool operator==(const ExportOptions&) const = default;
};
