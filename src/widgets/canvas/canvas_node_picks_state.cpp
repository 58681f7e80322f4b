// The whiteboard's cards made from a pick: a note from the host's note
// picker, a picture or a file from the file dialog through the host's import.
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "widgets/canvas/canvas_node_renderers.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

bool InfiniteCanvasWidgetState::canAddFiles() const {
    return editable() && bool(widget_.importFile) && FileOpenDialog::hasInstance();
}

QString InfiniteCanvasWidgetState::guessMimeFromPath(const QString& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".bmp", "image/bmp"},
        {".pdf", "application/pdf"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".ppt", "application/vnd.ms-powerpoint"},
        {".pptx", "application/vnd.ms-powerpoint"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.ms-excel"},
        {".txt", "text/plain"},
        {".md", "text/markdown"},
    };
    const QString lower = path.toLower();
    for (const auto& [ending, mime] : kTypes)
        if (lower.endsWith(QLatin1String(ending))) return QString::fromLatin1(mime);
    return QStringLiteral("application/octet-stream");
}

void InfiniteCanvasWidgetState::addPlacedNode(CanvasNode n, const QPointF& centre) {
    n.id = QStringLiteral("n_") + QString::number(nextIdBase(1));
    n.x = centre.x() - n.width / 2;
    n.y = centre.y() - n.height / 2;
    const QString id = n.id;
    data().nodes.append(std::move(n));
    setState([&] {
        selectedNodeIds_.clear();
        selectedEdgeIds_.clear();
        selectedNodeIds_.insert(id);
        editingNodeId_.reset();
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::createNoteRefNode(const QPointF& canvasPoint) {
    if (!canAddNoteRefs() || nodeCount() >= kNodeLimit) return;
    setPopupOpen(true);
    QPointer<InfiniteCanvasWidgetState> self(this);
    widget_.pickNote([self, canvasPoint](InfiniteCanvasSettings::NotePick pick) {
        if (!self) return;
        self->setPopupOpen(false);
        // The board may have filled up or gone read-only while the picker was open.
        if (!pick || !self->shown_ || !self->editable() || self->nodeCount() >= kNodeLimit) return;
        registerBuiltInCanvasRenderers();
        const QSizeF size = CanvasNodeRendererRegistry::instance().get(QStringLiteral("note_ref")).defaultSize();
        CanvasNode n;
        n.type = QStringLiteral("note_ref");
        n.width = size.width();
        n.height = size.height();
        n.targetNoteId = pick->first;
        n.targetTitle = pick->second;
        self->addPlacedNode(std::move(n), canvasPoint);
    });
}

QCoro::Task<> InfiniteCanvasWidgetState::createImageNode(QPointF canvasPoint) {
    co_await pickAndCreateFileNode(canvasPoint, true);
}

QCoro::Task<> InfiniteCanvasWidgetState::createFileNode(QPointF canvasPoint) {
    co_await pickAndCreateFileNode(canvasPoint, false);
}

QCoro::Task<> InfiniteCanvasWidgetState::pickAndCreateFileNode(QPointF canvasPoint, bool imagesOnly) {
    if (!canAddFiles() || nodeCount() >= kNodeLimit) co_return;
    QPointer<InfiniteCanvasWidgetState> self(this);
    FileKinds kinds;
    if (imagesOnly) {
        kinds.name = bilingual(QStringLiteral("Images"), QStringLiteral("图片"));
        kinds.extensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                            QStringLiteral("webp"), QStringLiteral("bmp")};
    }
    setPopupOpen(true);
    std::optional<QString> path;
    try {
        path = co_await FileOpenDialog::instance().pickFile(kinds);
    } catch (const std::exception& e) {
        qWarning() << "[Canvas] file dialog failed:" << e.what();
    }
    if (!self) co_return;
    setPopupOpen(false);
    if (!path || path->isEmpty() || !shown_ || !widget_.importFile) co_return;
    // The import answers through a callback; the card waits for its resource id.
    const QString chosen = *path;
    widget_.importFile(chosen, [self, canvasPoint, chosen](std::optional<QString> resourceId) {
        if (!self || !resourceId || resourceId->isEmpty() || !self->shown_ || !self->editable() ||
            self->nodeCount() >= kNodeLimit)
            return;
        registerBuiltInCanvasRenderers();
        const QSizeF size = CanvasNodeRendererRegistry::instance().get(QStringLiteral("image")).defaultSize();
        CanvasNode n;
        n.type = QStringLiteral("image");
        n.width = size.width();
        n.height = size.height();
        n.resourceId = *resourceId;
        n.mime = guessMimeFromPath(chosen);
        self->addPlacedNode(std::move(n), canvasPoint);
    });
}

void InfiniteCanvasWidgetState::createNoteRefNodeAtCenter() {
    if (nodeCount() < kNodeLimit) createNoteRefNode(viewportCenterInCanvas());
}

void InfiniteCanvasWidgetState::createImageNodeAtCenter() {
    if (nodeCount() < kNodeLimit) auto picking = createImageNode(viewportCenterInCanvas());
}

void InfiniteCanvasWidgetState::createFileNodeAtCenter() {
    if (nodeCount() < kNodeLimit) auto picking = createFileNode(viewportCenterInCanvas());
}

void InfiniteCanvasWidgetState::openNoteOf(const QString& nodeId) {
    const CanvasNode* n = data().nodeById(nodeId);
    if (!n || n->type != u"note_ref" || !n->targetNoteId || n->targetNoteId->isEmpty() || !widget_.onOpenNote) return;
    widget_.onOpenNote(*n->targetNoteId);
}
