#pragma once
// The LaTeX commands the math dialog offers while a command is typed after a
// backslash. Constant data; the order is the order of suggestions.
#include <QtCore/QList>
#include <QtCore/QString>

struct AutocompleteEntry {
    QString command;     // with its backslash
    QString glyph;       // a small preview for the popup
    QString insertText;  // replaces the typed command; "·" marks slots
    QString description; // English only
    bool operator==(const AutocompleteEntry&) const = default;
};

class LatexAutocompleteService {
public:
    static const QList<AutocompleteEntry>& entries();
    // Rows whose command without its backslash starts with the prefix,
    // ignoring case, in table order and without limit; none for "".
    static QList<AutocompleteEntry> suggest(const QString& prefix);
};
