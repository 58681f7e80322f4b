#pragma once
// Opening a link from a note. Vault attachments go to the pane; web pages and
// mail addresses to the desktop only through the safe launcher; a local file
// only when the caller allows it, after the user confirmed its path, and
// never a program or launcher. Everything else (javascript:, custom schemes)
// is refused.
#include "utils/coro.h"

#include <QtCore/QString>

#include <functional>

namespace links {

enum class LinkTargetKind { attachment, web, localFile, refused };

struct LinkTarget {
    LinkTargetKind kind = LinkTargetKind::refused;
    // The attachment's resource reference, the web address to launch (with
    // "https://" put before a bare "www."), or the local path.
    QString value;
};

LinkTarget classifyLinkTarget(const QString& text);

enum class LocalFileOpening { refuse, afterConfirmation };

struct LinkOpenHooks {
    // Resource reference, empty name, no MIME type.
    std::function<QCoro::Task<>(QString resourceRef)> openAttachment;
    // Asks the user about this path; false or absent: not opened.
    std::function<QCoro::Task<bool>(QString path)> confirmOpenFile;
};

// Whether the link was handed on. Failures of the hooks are swallowed.
QCoro::Task<bool> openLinkTarget(QString text, LocalFileOpening files, LinkOpenHooks hooks);

}  // namespace links
