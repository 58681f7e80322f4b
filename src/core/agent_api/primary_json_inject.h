#pragma once
// Puts a slide deck or a canvas into a note's primary document: a block
// holding the data, then an empty paragraph so the note can be typed into
// after it.
#include "utils/json.h"

#include <QtCore/QString>

struct InjectResult {
    QString blockId;
    int replacedCount = 0;
};

// Only mode "append" is known; `nowUs` is the time in microseconds that
// names the blocks, `nowMs` stamps "meta"."updated_at".
InjectResult injectDeckIntoPrimaryJson(const QString& mode, const Json& deckData, Json& document, qint64 nowUs,
                                       qint64 nowMs);
InjectResult injectCanvasIntoPrimaryJson(const QString& mode, const Json& canvasData, Json& document, qint64 nowUs,
                                         qint64 nowMs);
