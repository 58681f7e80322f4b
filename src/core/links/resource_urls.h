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

}  // namespace links
