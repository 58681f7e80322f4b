#pragma once
// What the editor pane hands the overlay that shows a note's decorations
// over the rich editor. The overlay itself draws and edits them; until it
// exists the pane only prepares these inputs and stacks nothing.
#include "models/decoration.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct DecorationLayerInputs {
    QList<Decoration> decorations;
    QString paperColorHex;
    // Decorations grow with the text: editor font size / 16.5.
    double scale = 1;
    // Empty for notes not stored as primary documents.
    QString noteId;
    bool operator==(const DecorationLayerInputs&) const = default;
};
