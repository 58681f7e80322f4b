#pragma once
// The fixed catalogue behind the editor's symbol pickers: LaTeX commands and
// formula templates in 13 categories, plain Unicode characters in 10. It is
// constant data compiled in; nothing is read or written.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// One catalogue row. "·" in `latex` marks a slot for the user to fill.
struct SymbolEntry {
    QString id;        // unique over the catalogue
    QString glyph;     // what a chip shows
    QString latex;     // what is inserted; the glyph itself for a Unicode row
    QString category;  // the category's id
    QStringList keywords;  // English search words; for a Unicode row the first is its label
    bool isTemplate = false;

    bool isUnicode() const { return category.startsWith(QLatin1String("unicode_")); }
    // The chip's hover text: a template shows its glyph over its LaTeX, a
    // Unicode row its label and glyph, any other row its glyph and LaTeX.
    QString tooltip() const;
};

struct SymbolCategory {
    QString id;
    // Read in the interface's language at each call, so a list kept across a
    // language switch shows the new one.
    QString name() const;
};

class LatexSymbolDatabase {
public:
    // The row whose insertion opens the math dialog's matrix generator.
    static constexpr const char* kMatrixMarker = "__MATRIX__";

    static const QList<SymbolEntry>& symbols();
    static QList<SymbolCategory> categories();
    static const QStringList& latexCategoryIds();
    static const QStringList& unicodeCategoryIds();
    static QList<SymbolEntry> getByCategory(const QString& categoryId);
    // Every row of the given categories, in catalogue order.
    static QList<SymbolEntry> inCategories(const QStringList& categoryIds);
    static const SymbolEntry* byId(const QString& id);
    // Rows whose glyph, LaTeX, id or a keyword holds the trimmed, lower-cased
    // query, in catalogue order; none for an empty query.
    static QList<SymbolEntry> search(const QString& query);
};
