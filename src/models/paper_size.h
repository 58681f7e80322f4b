#pragma once
// The paper formats print and export offer, in points (1/72 inch, portrait),
// and the mapping from the page presets the settings store.
#include <QtCore/QLocale>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <array>

class PaperSize {
public:
    enum Value { a4, letter, legal, a5 };

    constexpr PaperSize(Value v = a4) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // In declaration order: the order of the paper choice lists.
    static const std::array<PaperSize, 4>& values();

    double width() const;
    double height() const;
    QString label() const;
    // The member's name ("a4", "letter", ...), as option files write it.
    QString name() const { return label().toLower(); }
    // "210×297mm", or inches with an inch mark.
    QString dimensionText() const;
    QSizeF size() const { return {width(), height()}; }
    QSizeF landscapeSize() const { return {height(), width()}; }

    // "Letter", "LEGAL", "a5", "A4" by their lower case; anything else
    // ("Custom" among them) gives the fallback.
    static PaperSize fromPresetId(const QString& id, PaperSize fallback = a4);
    // Letter when the locale's country is the United States or Canada, else
    // A4 (also when it names no country). Takes "en-US", "fr_CA", "zh".
    static PaperSize getDefaultForLocale(const QString& localeName);
    // The platform's locale always carries its country.
    static PaperSize getDefaultForLocale(const QLocale& locale) { return getDefaultForLocale(locale.name()); }

    // Millimetres to points, for margins subtracted from a format.
    static constexpr double kPointsPerMm = 72.0 / 25.4;

private:
    Value value_;
};
