#include "models/paper_size.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tessik::detail_paper_size {

struct Format {
    double width;
    double height;
    const char* label;
    const char16_t* dimension;
};

constexpr Format kFormats[] = {
    {595.0, 842.0, "A4", u"210×297mm"},
    {612.0, 792.0, "Letter", u"8.5×11\""},
    {612.0, 1008.0, "Legal", u"8.5×14\""},
    {420.0, 595.0, "A5", u"148×210mm"},
};

}  // namespace tessik::detail_paper_size

using tessik::detail_paper_size::kFormats;

const std::array<PaperSize, 4>& PaperSize::values() {
    static const std::array<PaperSize, 4> all{a4, letter, legal, a5};
    return all;
}

double PaperSize::width() const { return kFormats[value_].width; }
double PaperSize::height() const { return kFormats[value_].height; }
QString PaperSize::label() const { return QString::fromLatin1(kFormats[value_].label); }
QString PaperSize::dimensionText() const { return QString::fromUtf16(kFormats[value_].dimension); }

PaperSize PaperSize::fromPresetId(const QString& id, PaperSize fallback) {
    const QString lower = id.toLower();
    if (lower == QLatin1String("letter")) return letter;
    if (lower == QLatin1String("legal")) return legal;
    if (lower == QLatin1String("a5")) return a5;
    if (lower == QLatin1String("a4")) return a4;
    return fallback;
}

PaperSize PaperSize::getDefaultForLocale(const QString& localeName) {
    // The country is the region subtag: the first later part of two letters.
    const QStringList parts = localeName.split(QRegularExpression(QStringLiteral("[-_.@]")));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].size() != 2) continue;
        const QString country = parts[i].toUpper();
        return country == QLatin1String("US") || country == QLatin1String("CA") ? letter : a4;
    }
    return a4;
}
