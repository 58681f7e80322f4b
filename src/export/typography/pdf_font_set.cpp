#include "export/typography/pdf_font_set.h"

#include "export/typography/asset_fonts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtGui/QFontDatabase>
#include <QtGui/QImage>

#include <fontconfig/fontconfig.h>

QString FontVariant::variantKey() const {
    return QString::number(weightNumber(weight)) + u'_' + (style == ExportFontStyle::italic ? QStringLiteral("italic") : QStringLiteral("normal"));
}

QFont PdfFontSet::qfont(const PdfFont& face, double pointSize) const {
    QFont f;
    QStringList families{face.family};
    for (const PdfFont& fallback : fallbackFonts)
        if (!families.contains(fallback.family)) families.append(fallback.family);
    f.setFamilies(families);
    f.setWeight(QFont::Weight(face.weight));
    f.setItalic(face.italic);
    f.setPointSizeF(pointSize);
    // Hinting tuned for a screen moves glyphs in a PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Shaped, digits in Latin text take glyphs the CJK fonts reach only by
    // substitution, which the PDF's text map cannot name: "Note 1" read back
    // as "Note". Scripts that need shaping are still shaped.
    f.setStyleStrategy(QFont::PreferNoShaping);
    // Resolved for 72 dots per inch, where a unit of the page is a point:
    // resolved for the screen, text was measured and drawn a third larger
    // than its size (96 / 72).
    static const QImage pointDevice = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return QFont(f, &pointDevice);
}

namespace pdf_fonts {

std::optional<QString> fontconfigFile(const QString& family, int weight, bool italic) {
    const QByteArray name = family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<QString> path;
    if (match) {
        FcChar8* matchedFamily = nullptr;
        FcChar8* file = nullptr;
        bool same = false;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i)
            same = same || QString::fromUtf8(reinterpret_cast<const char*>(matchedFamily)).compare(family, Qt::CaseInsensitive) == 0;
        if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = QString::fromUtf8(reinterpret_cast<const char*>(file));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

std::optional<QString> locateAsset(const QString& assetName) {
    for (const asset_fonts::AssetFont& f : asset_fonts::all()) {
        if (f.name != assetName) continue;
        const QString appDir = QCoreApplication::applicationDirPath();
        for (const QString& base : {appDir, appDir + QStringLiteral("/../share/tessik-notes")}) {
            const QString path = base + u'/' + f.asset;
            if (!appDir.isEmpty() && QFileInfo::exists(path)) return path;
        }
        for (const QString& family : f.systemFamilies)
            if (auto path = fontconfigFile(family, f.weight, false)) return path;
    }
    return std::nullopt;
}

}  // namespace pdf_fonts

FontResolver::FontResolver()
    : lookup_([](const QString& family, const FontVariant& v) {
          return pdf_fonts::fontconfigFile(family, weightNumber(v.weight), v.style == ExportFontStyle::italic);
      }) {}

const QStringList& FontResolver::knownFamilies() {
    static const QStringList families{QStringLiteral("Times New Roman"), QStringLiteral("Arial"),    QStringLiteral("Georgia"),
                                      QStringLiteral("Helvetica Neue"),  QStringLiteral("Monaco"),   QStringLiteral("PingFang SC"),
                                      QStringLiteral("Hiragino Sans GB")};
    return families;
}

std::optional<ResolvedFont> FontResolver::resolveFont(const QString& family, const FontVariant& variant) {
    const QString key = family + u'_' + variant.variantKey();
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) return *it;
    if (!knownFamilies().contains(family)) return std::nullopt;
    const std::optional<QString> path = lookup_(family, variant);
    if (!path || !QFileInfo::exists(*path)) return std::nullopt;
    cache_.insert(key, ResolvedFont{*path});
    return ResolvedFont{*path};
}

PdfFontCache::PdfFontCache(AssetLocator locator, FontResolver resolver)
    : locator_(locator ? std::move(locator) : AssetLocator(pdf_fonts::locateAsset)), resolver_(std::move(resolver)) {}

PdfFont PdfFontCache::helvetica() { return {QStringLiteral("Helvetica"), 400, false, QStringLiteral("Helvetica")}; }

PdfFont PdfFontCache::cjkRegular() const { return cjkRegular_.value_or(helvetica()); }
PdfFont PdfFontCache::cjkBold() const { return cjkBold_ ? *cjkBold_ : cjkRegular(); }

std::optional<PdfFont> PdfFontCache::loadFromFile(const QString& path, int weight, bool italic) {
    const QString key = path + u'|' + QString::number(weight) + (italic ? QStringLiteral("i") : QString());
    if (auto it = fonts_.constFind(key); it != fonts_.constEnd()) return *it;
    if (!QFileInfo(path).isFile()) return std::nullopt;
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        qDebug().noquote() << "[PdfFontCache] cannot read" << path;
        return std::nullopt;
    }
    ++filesLoaded_;
    const PdfFont font{families.front(), weight, italic, path};
    fonts_.insert(key, font);
    return font;
}

void PdfFontCache::initialize() {
    using asset_fonts::Role;
    auto load = [this](Role role) -> std::optional<PdfFont> {
        const asset_fonts::AssetFont& asset = asset_fonts::of(role);
        const std::optional<QString> path = locator_(asset.name);
        if (!path) {
            qDebug().noquote() << "[PdfFontCache] missing" << asset.name;
            return std::nullopt;
        }
        std::optional<PdfFont> font = loadFromFile(*path, asset.weight, false);
        if (font) fonts_.insert(asset.name, *font);
        return font;
    };
    cjkRegular_ = load(Role::cjkRegular);
    cjkBold_ = load(Role::cjkBold);
    if (!cjkBold_) cjkBold_ = cjkRegular_;
    emoji_ = load(Role::emoji);
    latin_ = load(Role::latin);
    qDebug().noquote() << "[PdfFontCache] cjkRegular" << bool(cjkRegular_) << "cjkBold" << bool(cjkBold_) << "emoji"
                       << bool(emoji_) << "latin" << bool(latin_);
}

std::optional<PdfFont> PdfFontCache::tryLoadFont(const QString& family, const FontVariant& variant) {
    const QString lower = family.toLower();
    for (const char* marker : {"noto", "cjk", "sc", "yahei", "simhei", "simsun", "pingfang"})
        if (lower.contains(QLatin1String(marker))) return weightNumber(variant.weight) < 600 ? cjkRegular() : cjkBold();
    const std::optional<ResolvedFont> resolved = resolver_.resolveFont(family, variant);
    if (!resolved) return std::nullopt;
    return loadFromFile(resolved->path, weightNumber(variant.weight), variant.style == ExportFontStyle::italic);
}

PdfFontSet PdfFontCache::buildFontSet(const QString& bodyFamily, const QString& headingFamily, const QString& codeFamily) {
    PdfFontSet set;
    if (latin_) set.fallbackFonts.append(*latin_);
    if (cjkRegular_) set.fallbackFonts.append(*cjkRegular_);
    if (cjkBold_ && cjkBold_ != cjkRegular_) set.fallbackFonts.append(*cjkBold_);
    if (emoji_) set.fallbackFonts.append(*emoji_);
    const FontVariant regular{ExportFontWeight::regular, ExportFontStyle::normal};
    const FontVariant bold{ExportFontWeight::bold, ExportFontStyle::normal};
    const FontVariant italic{ExportFontWeight::regular, ExportFontStyle::italic};
    const FontVariant boldItalic{ExportFontWeight::bold, ExportFontStyle::italic};
    auto get = [&](const QString& family, const FontVariant& v) {
        if (std::optional<PdfFont> f = tryLoadFont(family, v)) return *f;
        return weightNumber(v.weight) >= 600 ? cjkBold() : cjkRegular();
    };
    set.bodyRegular = get(bodyFamily, regular);
    set.bodyBold = get(bodyFamily, bold);
    set.bodyItalic = get(bodyFamily, italic);
    set.bodyBoldItalic = get(bodyFamily, boldItalic);
    set.headingRegular = get(headingFamily, regular);
    set.headingBold = get(headingFamily, bold);
    set.codeRegular = get(codeFamily, regular);
    set.codeBold = get(codeFamily, bold);
    return set;
}
