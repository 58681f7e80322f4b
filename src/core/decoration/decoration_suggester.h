#pragma once
// Recommends built-in stickers for a note from its words and its kind. Every
// resource id it gives exists in the sticker catalogue.
#include "models/note_kind.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct DecorationSuggestion {
    QString resourceId;
    QString reason;
    Json toJson() const { return Json{{"resourceId", json::toStd(resourceId)}, {"reason", json::toStd(reason)}}; }
};

class DecorationSuggester {
public:
    // At most `count` (clamped to 1..10) suggestions, best first, no id twice.
    static QList<DecorationSuggestion> suggest(const QString& aiLanguageCode, int count, const QString& plainText,
                                               NoteKind kind, const QString& title);
};
