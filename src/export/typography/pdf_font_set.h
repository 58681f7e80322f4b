#pragma once
// Fonts of PDF output. A font here is a family Qt draws with (loaded from a
// file the look-up found) at a weight and style; the painter embeds what it
// draws. The fallback list is tried glyph by glyph after the main face.
#include "export/models/export_types.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QFont>

#include <functional>
#include <optional>

// 400 and 700.
inline int weightNumber(ExportFontWeight w) { return w == ExportFontWeight::bold ? 700 : 400; }

struct FontVariant {
    ExportFontWeight weight = ExportFontWeight::regular;
    ExportFontStyle style = ExportFontStyle::normal;
    // "700_italic"
    QString variantKey() const;
    bool operator==(const FontVariant&) const = default;
};

struct PdfFont {
    QString family;  // as Qt knows it
    int weight = 400;
    bool italic = false;
    QString source;  // the file or standard font it came from, for the log and tests
    bool operator==(const PdfFont&) const = default;
};

struct PdfFontSet {
    PdfFont bodyRegular;
    PdfFont bodyBold;
    PdfFont bodyItalic;
    PdfFont bodyBoldItalic;
    PdfFont headingRegular;
    PdfFont headingBold;
    PdfFont codeRegular;
    PdfFont codeBold;
    QList<PdfFont> fallbackFonts;

    // The face at a size with the fallback families behind it.
    QFont qfont(const PdfFont& face, double pointSize) const;
};

struct ResolvedFont {
    QString path;
};

// Finds font files of a few known families. Where the files lived in fixed
// folders, fontconfig is asked here, and only an installed face of that very
// family counts: a substitute would hide that the family is missing.
class FontResolver {
public:
    using Lookup = std::function<std::optional<QString>(const QString& family, const FontVariant& variant)>;
    FontResolver();
    explicit FontResolver(Lookup lookup) : lookup_(std::move(lookup)) {}

    static const QStringList& knownFamilies();
    std::optional<ResolvedFont> resolveFont(const QString& family, const FontVariant& variant);

private:
    Lookup lookup_;
    QHash<QString, ResolvedFont> cache_;
};

class PdfFontCache {
public:
    // Where the four asset fonts come from: a file path, or none when it
    // cannot be had. The default looks beside the application, then asks
    // fontconfig for the installed family.
    using AssetLocator = std::function<std::optional<QString>(const QString& assetName)>;
    explicit PdfFontCache(AssetLocator locator = {}, FontResolver resolver = {});

    void initialize();
    PdfFontSet buildFontSet(const QString& bodyFamily, const QString& headingFamily, const QString& codeFamily);
    std::optional<PdfFont> loadFromFile(const QString& path, int weight = 400, bool italic = false);

    PdfFont cjkRegular() const;
    PdfFont cjkBold() const;
    std::optional<PdfFont> emoji() const { return emoji_; }
    std::optional<PdfFont> latin() const { return latin_; }
    static PdfFont helvetica();
    int filesLoaded() const { return filesLoaded_; }

private:
    std::optional<PdfFont> tryLoadFont(const QString& family, const FontVariant& variant);

    AssetLocator locator_;
    FontResolver resolver_;
    QHash<QString, PdfFont> fonts_;
    std::optional<PdfFont> cjkRegular_, cjkBold_, emoji_, latin_;
    int filesLoaded_ = 0;
};

namespace pdf_fonts {
// The first file fontconfig names for the family at that weight and style,
// when its family is that family; none otherwise.
std::optional<QString> fontconfigFile(const QString& family, int weight, bool italic);
// The application's asset file of that name, or the installed file of its
// system family.
std::optional<QString> locateAsset(const QString& assetName);
}  // namespace pdf_fonts
