#pragma once
// Puts a slide deck or a canvas into a note's primary document: a block
// holding the data, then an empty paragraph so the note can be typed into
// after it.
#include "utils/json.h"

#include <QtCore/QString>

// The tools' note-id rule: 1 to 128 ASCII letters, digits, "_" or "-".
bool isValidInjectCanvasNoteId(const QString& id);

struct InjectResult {
    QString blockId;
    int replacedCount = 0;
};

// Mode "replace_decks" (decks) or "replace_canvases" (canvases) first drops
// every block of that type; any other mode only appends. `nowUs` is the time
// in microseconds that names the blocks, `nowMs` stamps "meta"."updated_at"
// (and a deck sets "meta"."is_deck"). TypeError for a root that holds
// anything but ids.
InjectResult injectDeckIntoPrimaryJson(const QString& mode, const Json& deckData, Json& document, qint64 nowUs,
                                       qint64 nowMs);
InjectResult injectCanvasIntoPrimaryJson(const QString& mode, const Json& canvasData, Json& document, qint64 nowUs,
                                         qint64 nowMs);
