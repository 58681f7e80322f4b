#pragma once
// Cleaning of what a language model or an outside client puts into a note:
// dangerous markup out of texts, and web embeds only of allowed schemes.
#include "utils/json.h"

#include <QtCore/QString>

// Removes script, iframe, object, embed, form and style elements, their
// leftover opening tags and inline event handlers; nothing else changes.
QString stripDangerous(const QString& text);

// Whether a canvas node may stay: anything but a web embed whose URL is not
// https, http or an app asset.
bool isAllowedCanvasNode(const Json& node);

// Cleans the texts of a canvas's "nodes" and "edges" (lists) in place, on
// copies of their entries. StateError for a web embed of another scheme.
void sanitizeInjectedCanvasInPlace(Json& canvas);

// Cleans the texts of a deck (its title and subtitle; each slide's title,
// subtitle, body, speaker notes, bullet texts, emphasis and media caption) in
// place, on copies of its slides, bullets, emphasis and media, so values the
// caller shares stay untouched. TypeError when the deck is not an object.
void sanitizeInjectedDeckInPlace(Json& deck);
