#pragma once
// Which attachments a primary note document ("qvnote.primary") refers to:
// asset, image and ink blocks, "att://" links in text, the cover image and
// the page ink. The orphan cleanup compares the result with the note's
// attachment files.
#include "utils/json.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

// The referenced attachment names. TypeError when a member that must be an
// object, a list or a string holds another kind of value.
QSet<QString> collectReferencedAttachmentIds(const Json& document);

// The attachment name of an "att://" or "attachment://" URL: the rest after
// the prefix, cut at its first "?" and percent-decoded (kept as it is when it
// does not decode). nullopt for other URLs and for an empty name.
std::optional<QString> attachmentIdFromUrl(const QString& url);
