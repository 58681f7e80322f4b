#include "widgets/canvas/canvas_fullscreen_controller.h"

#include "utils/color_utils.h"
#include "widgets/canvas/infinite_canvas_widget.h"

CanvasFullscreenController::CanvasFullscreenController(Inputs inputs, std::function<void(CanvasData)> onClose,
                                                       QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), onClose_(std::move(onClose)), data_(inputs_.data) {
    lastJson_ = data_.toJson();
}

QColor CanvasFullscreenController::paperColor() const { return QVcolorWithFallback(inputs_.paperHex, Qt::white); }

QColor CanvasFullscreenController::inkColor() const { return QVgetHighContrastInkColor(paperColor()); }

void CanvasFullscreenController::attachCanvas(QQuickItem* canvas) {
    canvas_ = qobject_cast<InfiniteCanvasWidget*>(canvas);
    configureCanvas();
    if (canvas_ && canvas_->state()) canvas_->state()->requestKeyboardFocus();
}

void CanvasFullscreenController::configureCanvas() {
    if (!canvas_) return;
    QPointer<CanvasFullscreenController> self(this);
    InfiniteCanvasSettings s;
    s.data = &data_;
    s.initialViewport = viewport_ ? viewport_ : std::optional<CanvasViewport>(inputs_.viewport);
    s.paperColorHex = inputs_.paperHex.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.paperHex);
    s.fontFamily = inputs_.fontFamily.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.fontFamily);
    s.fontSize = 13;
    s.loadResource = inputs_.loadResource;
    s.pickNote = inputs_.pickNote;
    s.importFile = inputs_.importFile;
    s.onOpenNote = inputs_.onOpenNote;
    s.onOpenAttachment = inputs_.onOpenAttachment;
    s.notePreview = inputs_.notePreview;
    s.onChanged = [self](CanvasData&) {
        if (self) self->boardChanged();
    };
    s.onViewportChanged = [self](const CanvasViewport& v) {
        if (self) self->viewport_ = v;
    };
    s.onExit = [self] {
        if (self) self->requestClose();
    };
    s.onUndo = [self] {
        if (self) self->undo();
    };
    s.onRedo = [self] {
        if (self) self->redo();
    };
    canvas_->setWidget(std::move(s));
}

void CanvasFullscreenController::boardChanged() {
    // The board changes its lists in place: the board before the change is
    // only in the snapshot taken after the one before.
    Json now = data_.toJson();
    if (now == lastJson_) return;
    undo_.append(std::move(lastJson_));
    if (undo_.size() > kUndoLimit) undo_.removeFirst();
    redo_.clear();
    lastJson_ = std::move(now);
    Q_EMIT changed();
}

void CanvasFullscreenController::restore(const Json& snapshot) {
    data_ = CanvasData::fromJson(snapshot);
    lastJson_ = snapshot;
    configureCanvas();
    Q_EMIT changed();
}

void CanvasFullscreenController::undo() {
    if (undo_.isEmpty()) return;
    const Json back = undo_.takeLast();
    redo_.append(data_.toJson());
    if (redo_.size() > kRedoLimit) redo_.removeFirst();
    restore(back);
}

void CanvasFullscreenController::redo() {
    if (redo_.isEmpty()) return;
    const Json forward = redo_.takeLast();
    undo_.append(data_.toJson());
    if (undo_.size() > kUndoLimit) undo_.removeFirst();
    restore(forward);
}

void CanvasFullscreenController::requestClose() {
    if (closed_) return;
    closed_ = true;
    CanvasData result = data_;
    result.viewport = viewport_ ? *viewport_ : inputs_.viewport;
    if (onClose_) onClose_(std::move(result));
}
