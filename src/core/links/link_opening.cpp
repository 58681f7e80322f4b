#include "core/links/link_opening.h"

#include "models/resource_urls.h"
#include "utils/platform_utils.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>

namespace links {

LinkTarget classifyLinkTarget(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    if (trimmed.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        const QString web = QStringLiteral("https://") + trimmed;
        if (launchableUrl(web)) return {LinkTargetKind::web, web};
        return {};
    }
    // Resource ids need not make a valid host, so these are read as text.
    if (const auto id = resourceIdFromAttachmentUrl(trimmed)) {
        if (id->isEmpty()) return {};
        return {LinkTargetKind::attachment, *id};
    }
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("qv") && url.host().toLower() == QLatin1String("asset"))
        return {LinkTargetKind::attachment, trimmed};
    if (scheme == QLatin1String("file")) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) return {};
        return {LinkTargetKind::localFile, path};
    }
    if (const auto web = launchableUrl(trimmed)) return {LinkTargetKind::web, web->toString(QUrl::FullyEncoded)};
    return {};
}

QCoro::Task<bool> openLinkTarget(QString text, LocalFileOpening files, LinkOpenHooks hooks) {
    const LinkTarget target = classifyLinkTarget(text);
    switch (target.kind) {
    case LinkTargetKind::attachment:
        if (!hooks.openAttachment) co_return false;
        try {
            co_await hooks.openAttachment(target.value);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Asset] onOpenAttachment failed:" << e.what();
        }
        co_return true;
    case LinkTargetKind::web: co_return safeLaunchUrl(target.value);
    case LinkTargetKind::localFile: {
        if (files != LocalFileOpening::afterConfirmation || !hooks.confirmOpenFile) co_return false;
        // Programs are refused before the user is even asked.
        if (!isOpenableLocalTarget(target.value)) co_return false;
        bool confirmed = false;
        try {
            confirmed = co_await hooks.confirmOpenFile(target.value);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Link] confirmation failed:" << e.what();
        }
        if (!confirmed) co_return false;
        co_return launchLocalTarget(target.value);
    }
    case LinkTargetKind::refused: break;
    }
    qDebug().noquote() << "[Link] not opened:" << text.left(80);
    co_return false;
}

}  // namespace links
