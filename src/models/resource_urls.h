#pragma once
// Addresses of vault attachments inside note text: "att://" followed by the
// percent-encoded resource id, and the older "attachment://" + id.
#include <QtCore/QString>

#include <optional>

namespace links {

// The decoded rest after "att://" or "attachment://" (the raw rest when it
// does not decode); none for other addresses.
std::optional<QString> resourceIdFromAttachmentUrl(const QString& url);
// "att://" + the id encoded as a URI component.
QString attachmentUrlForResourceId(const QString& resourceId);

// An attachment address inside a text: the text itself when it starts with
// "att://" or "attachment://", else the address found in it, cut before ")"
// and white space; none when it holds none.
std::optional<QString> coerceToAttachmentUrl(const QString& text);
// The local file an image address names: a "file://" URL's path, or a text
// without a scheme as its decoded self; none for vault, web and data URLs.
std::optional<QString> tryLocalFilePathFromImageUrl(const QString& url);

// The MIME type of a file name by its ending (case ignored);
// "application/octet-stream" for anything unknown.
QString guessMimeFromName(const QString& name);

}  // namespace links
