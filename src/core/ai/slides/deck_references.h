#pragma once
// The deterministic steps around the model when it writes a deck from the
// user's notes: source notes appear to it as "nr_<i>" and their pictures as
// "img_<i>"; what it writes back is mapped to note ids and media entries,
// and the deck JSON is held to its layouts and limits.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct DeckSourceImage {
    QString alias;  // "img_<position>"
    QString hint;   // alternative text and the heading above, joined by " — "
    QString noteId;
    QString resourceId;
};

namespace deck_refs {

// The nine layouts a slide may have.
const QStringList& layouts();
// A slide's "id", or "#<position>" when it has none.
QString slideKey(const Json& slide, int position);

// The prompt text that lists the pictures; "" without pictures.
QString buildImageDigest(const QList<DeckSourceImage>& images, const QStringList& sourceNoteIds, bool chinese);
// "source_note_ids" of each slide as note ids: references mapped, real ids
// kept, anything else dropped; when no slide keeps one, each gets the first
// three sources.
void resolveSlideProvenance(Json& deck, const QStringList& sourceNoteIds);
// Picture aliases (the slide's own, else its outline slide's) become media
// entries; gives slide key → the note that holds the picture.
QMap<QString, QString> resolveMediaRefs(Json& deck, const Json& outline, const QList<DeckSourceImage>& images);
// Unknown layouts become "bullets", at most 5 bullets of at most 80
// characters, media whose resource id could name another path removed.
void postProcessDeckJson(Json& deck);

}  // namespace deck_refs
