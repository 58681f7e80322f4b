#pragma once
// The in-process clipboard of copied strokes and entities, one for the
// running program (not the system clipboard): what one drawing copies,
// another pastes.
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"

#include <QtCore/QList>

class InkStrokeClipboard {
public:
    InkStrokeClipboard() = delete;

    // Replaces both lists; an empty list is held as none.
    static void setMixed(const QList<InkStroke>& strokes, const InkEntityList& entities);
    // The held lists, empty when none is held.
    static QList<InkStroke> strokes();
    static InkEntityList entities();
    static bool hasContent();
};
