// The whiteboard's web page cards: made from the address dialog, then
// filled in from the page once it has been read.
#include "core/canvas/canvas_web_embed.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include "utils/bilingual.h"

#include <QtCore/QPointer>

void InfiniteCanvasWidgetState::createWebEmbedNodeAtCenter() {
    if (!editable() || nodeCount() >= kNodeLimit) return;
    createWebEmbedNode(viewportCenterInCanvas());
}

void InfiniteCanvasWidgetState::createWebEmbedNode(const QPointF& canvasPoint) {
    if (!canAddWebEmbeds()) return;
    QPointer<InfiniteCanvasWidgetState> self(this);
    popupOpen_ = true;
    widget_.askWebAddress([self, canvasPoint](std::optional<QString> typed) {
        if (!self) return;
        self->popupOpen_ = false;
        if (!self->isShown()) return;
        // The dialog had the keys: they come back to the board.
        self->requestKeyboardFocus();
        if (typed) self->addWebEmbed(canvasPoint, *typed);
    });
}

std::optional<QString> InfiniteCanvasWidgetState::addWebEmbed(const QPointF& canvasPoint, const QString& typed) {
    if (!editable() || nodeCount() >= kNodeLimit || typed.trimmed().isEmpty()) return std::nullopt;
    const std::optional<QString> address = canvas_web_embed::normalizedAddress(typed);
    if (!address) {
        if (widget_.onMessage) widget_.onMessage(bilingual(QStringLiteral("Invalid URL"), QStringLiteral("无效的网址")));
        return std::nullopt;
    }
    const QString host = QUrl(*address).host();
    CanvasNode n;
    n.id = QStringLiteral("n_") + QString::number(nextIdBase(1));
    n.type = QStringLiteral("web_embed");
    n.x = canvasPoint.x() - 150;
    n.y = canvasPoint.y() - 90;
    n.width = 300;
    n.height = 180;
    n.url = *address;
    n.embedTitle = host;
    n.embedSiteName = host;
    const QString id = n.id;
    data().nodes.append(n);
    setState([&] {
        selectedNodeIds_.clear();
        selectedEdgeIds_.clear();
        selectedNodeIds_.insert(id);
        editingNodeId_.reset();
    });
    notifyCanvasChanged();
    auto pending = fetchAndApplyOgMetadata(id, *address);
    return id;
}

QCoro::Task<> InfiniteCanvasWidgetState::fetchAndApplyOgMetadata(QString nodeId, QString address) {
    QPointer<InfiniteCanvasWidgetState> self(this);
    const std::optional<OgMetadata> meta = co_await canvas_web_embed::fetch(address);
    if (!self || !meta || !isShown() || !data().nodeById(nodeId)) co_return;
    if (!meta->imageUrl || !widget_.importBytes) {
        applyOgMetadata(nodeId, *meta, std::nullopt);
        co_return;
    }
    const std::optional<QByteArray> picture = co_await canvas_web_embed::downloadThumbnail(*meta->imageUrl);
    if (!self || !isShown()) co_return;
    if (!picture || picture->isEmpty() || !widget_.importBytes) {
        applyOgMetadata(nodeId, *meta, std::nullopt);
        co_return;
    }
    widget_.importBytes(*picture, [self, nodeId, meta = *meta](std::optional<QString> resourceId) {
        if (self) self->applyOgMetadata(nodeId, meta, resourceId);
    });
}

void InfiniteCanvasWidgetState::applyOgMetadata(const QString& nodeId, const OgMetadata& meta,
                                                const std::optional<QString>& thumbnailId) {
    if (!isShown()) return;
    for (CanvasNode& n : data().nodes) {
        if (n.id != nodeId) continue;
        CanvasNode::Changes c;
        c.embedTitle = meta.title;
        c.embedDescription = meta.description;
        c.embedSiteName = meta.siteName;
        if (thumbnailId && !thumbnailId->isEmpty()) c.embedThumbnailResourceId = thumbnailId;
        const CanvasNode next = n.copyWith(c);
        setState([&] { n = next; });
        notifyCanvasChanged();
        return;
    }
}
