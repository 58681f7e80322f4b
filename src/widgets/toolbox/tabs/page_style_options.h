#pragma once
// The fixed choices of the page style editors: fonts, colours, paper
// patterns and line styles, shared by the toolbox's Style tab and the Page
// Settings dialog so both offer the same lists in the same order.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct PaperColorOption {
    QString hex;    // "#RRGGBB"
    QString name;   // English in both languages
    QString group;  // group key
};

namespace page_style {

// The 61 families the pickers offer; not compared with installed fonts.
const QStringList& editorFontFamilies();

struct FontGroup {
    QString key;
    int first = 0;  // positions in editorFontFamilies, both inclusive
    int last = 0;
    QString en;
    QString zh;
};
// The Style tab's groups; the last four families lie in none of them.
const QList<FontGroup>& fontGroups();
QString fontGroupLabel(const QString& key);

const QStringList& fontColorSwatches();
const QList<PaperColorOption>& fontColorOptions();
const QStringList& paperColorSwatches();
const QList<PaperColorOption>& paperColorOptions();
const QStringList& lineColorSwatches();
const QList<PaperColorOption>& lineColorOptions();

// The Style tab's paper colour groups in display order.
struct ColorGroup {
    QString key;
    QString en;
    QString zh;
};
const QList<ColorGroup>& paperColorGroups();
QString paperColorGroupLabel(const QString& key);

// The 19 ruling styles, in the drop-down's order.
const QStringList& lineStyleKeys();

// The English name of a paper colour, compared in upper case; "Custom" when
// none has it.
QString findColorName(const QString& hex);
// The label of a paper pattern; an unknown key is shown as it stands.
QString paperStyleLabel(const QString& key);

bool sameColor(const QString& a, const QString& b);

}  // namespace page_style

#include "models/note_kind.h"
#include "models/note_style_override.h"

namespace page_style {
// The colours and pattern suggested for each note kind: only
// fontColorHex, paperColorHex and paperStyle are set.
NoteStyleOverride kindSuggestedStyles(NoteKind kind);
}  // namespace page_style
