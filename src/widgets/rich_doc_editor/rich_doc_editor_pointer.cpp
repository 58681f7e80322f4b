// The pointer over the editor body: hovers go to the link cards, the pointer
// shape changes at most once per frame, Control/Command releases follow links,
// secondary clicks are routed, and wheel and pinch gestures zoom the page.
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/framework/content_cursor_delegate.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include "core/blocks/virtual_nodes.h"
#include "utils/bilingual.h"
#include "widgets/virtual_blocks/note_header_builder.h"

#include <QtQuick/QQuickItem>

#include <cmath>

namespace detail_rich_doc_editor_pointer {

// Asks the painter each time: arming and disarming change the shape at once.
class FormatPainterCursorDelegate : public docedit::ContentCursorDelegate {
public:
    explicit FormatPainterCursorDelegate(std::function<bool()> armed) : armed_(std::move(armed)) {}
    std::optional<Qt::CursorShape> cursorForContentHover(const docedit::Document&,
                                                         const std::optional<docedit::DocumentPosition>&) const override {
        if (armed_ && armed_()) return Qt::CrossCursor;
        return std::nullopt;
    }

private:
    std::function<bool()> armed_;
};

// Images draw their own handles; the slot keeps the order of the handlers.
class ImageCursorDelegate : public docedit::ContentCursorDelegate {
public:
    std::optional<Qt::CursorShape> cursorForContentHover(const docedit::Document&,
                                                         const std::optional<docedit::DocumentPosition>&) const override {
        return std::nullopt;
    }
};

// The header's fields are not body text.
class NoteHeaderCursorDelegate : public docedit::ContentCursorDelegate {
public:
    std::optional<Qt::CursorShape> cursorForContentHover(
        const docedit::Document&, const std::optional<docedit::DocumentPosition>& position) const override {
        if (position && position->nodeId == blocks::kVirtualHeaderId) return Qt::ArrowCursor;
        return std::nullopt;
    }
};

// |scale - 1| >= 0.005, read so that 1.005 itself passes.
bool pinchPasses(double scale) { return std::abs(scale - 1) >= kPinchThreshold - 1e-9; }

}  // namespace detail_rich_doc_editor_pointer

EditorPointer::EditorPointer(EditorContext& context, EditorPointerHost& host) : context_(context), host_(host) {}

EditorPointer::~EditorPointer() = default;

QList<docedit::ContentCursorDelegate*> EditorPointer::contentCursorDelegates() {
    using namespace detail_rich_doc_editor_pointer;
    if (!formatPainterCursorDelegate_) {
        formatPainterCursorDelegate_ =
            std::make_unique<FormatPainterCursorDelegate>([this] { return host_.isFormatPainterArmed(); });
        imageCursorDelegate_ = std::make_unique<ImageCursorDelegate>();
        noteHeaderCursorDelegate_ = std::make_unique<NoteHeaderCursorDelegate>();
    }
    return {formatPainterCursorDelegate_.get(), imageCursorDelegate_.get(), noteHeaderCursorDelegate_.get()};
}

void EditorPointer::notifyCursorDelegatesChanged() {
    // The lifecycle's painter callback rebuilds; the shape follows with it.
    if (formatPainterCursorDelegate_) formatPainterCursorDelegate_->notifyChanged();
}

void EditorPointer::onContentHover(const QPointF& globalPosition) {
    EditorLinks& links = host_.links();
    // An open link menu holds the pointer: no cards, no new shape under it.
    if (links.linkMenuOpen()) return;
    links.onLinkHover(globalPosition);
    Qt::CursorShape cursor = Qt::IBeamCursor;
    if (host_.isFormatPainterArmed()) cursor = Qt::CrossCursor;
    else if (!links.isPointerOverLink()) cursor = isPositionOverHeaderNode(globalPosition) ? Qt::ArrowCursor : Qt::IBeamCursor;
    else cursor = commandKeyDown() ? Qt::PointingHandCursor : Qt::IBeamCursor;
    if (cursor != mouseCursor_) scheduleCursorUpdate(cursor);
}

void EditorPointer::onContentHoverLeft() { host_.links().onPointerLeft(); }

void EditorPointer::scheduleCursorUpdate(Qt::CursorShape cursor) {
    if (cursor == mouseCursor_) {
        pendingMouseCursor_.reset();
        return;
    }
    pendingMouseCursor_ = cursor;
    if (cursorUpdateScheduled_) return;
    cursorUpdateScheduled_ = true;
    context_.addPostFrameCallback([this] {
        cursorUpdateScheduled_ = false;
        if (!context_.mounted()) return;
        const auto next = std::exchange(pendingMouseCursor_, std::nullopt);
        if (!next || *next == mouseCursor_) return;
        mouseCursor_ = *next;
        host_.emitMouseCursorChanged();
    });
    context_.requestFrame();
}

bool EditorPointer::isPositionOverHeaderNode(const QPointF& globalPosition) const {
    EditorLayoutPort* layout = context_.layoutPort();
    if (!layout) return false;
    const auto header = layout->nodeGlobalRect(blocks::kVirtualHeaderId);
    if (!header || header->isEmpty() || !header->contains(globalPosition)) return false;
    if (NoteHeaderComponentBuilder* builder = host_.findHeaderBuilder()) {
        if (QQuickItem* title = builder->getTitleRenderBox(); title && title->window()) {
            const QRectF box(title->mapToGlobal(QPointF(0, 0)), title->size());
            if (box.contains(globalPosition)) return false;
        }
    }
    return true;
}

void EditorPointer::onContentPointerDown() {
    if (blockHandledSecondaryClick_) return;
    if (!host_.focused()) host_.requestFocus();
}

void EditorPointer::onContentPointerUp(const QPointF& globalPosition, Qt::KeyboardModifiers modifiers) {
    // The event's own modifiers, not the keyboard's state now: a busy
    // application reads a quick Control-click's release after Control is up.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) host_.links().followLinkAt(globalPosition);
    const std::optional<docedit::DocumentSelection> captured = host_.currentSelection();
    context_.addPostFrameCallback([this, captured] {
        if (!context_.mounted()) return;
        host_.computeAndReportSelectionRect();
        host_.formatPainter().applyPainterOnPointerUp(captured);
    });
    context_.requestFrame();
}

void EditorPointer::onContentSecondaryClick(const QPointF& globalPosition) {
    // A block's own item took this click and shows its own menu.
    if (std::exchange(blockHandledSecondaryClick_, false)) return;
    if (!context_.mounted()) return;
    if (NoteHeaderComponentBuilder* builder = host_.headerBuilder();
        builder && builder->focusHeaderFieldAt(globalPosition)) {
        host_.showHeaderFieldContextMenuAt(globalPosition);
        return;
    }
    if (!context_.caret().isPositionInEditableContent(globalPosition)) return;
    if (host_.links().openLinkMenuAt(globalPosition)) return;
    if (!host_.focused()) host_.ensureFocus();
    host_.setContextMenuOpen(true);
    host_.removeSelectionToolbar();
    host_.showContextMenuAt(globalPosition);
    const quint64 id = ++contextMenuSeq_;
    contextMenuTimers_[id] = context_.timers().startSingleShot(std::chrono::milliseconds(500), [this, id] {
        auto handle = std::move(contextMenuTimers_[id]);
        contextMenuTimers_.erase(id);
        if (context_.mounted()) host_.setContextMenuOpen(false);
    });
}

void EditorPointer::onPanZoomStart() {
    if (context_.params().onPagePinchStart) context_.params().onPagePinchStart();
}

void EditorPointer::onPanZoomUpdate(double scaleSinceStart) {
    if (!detail_rich_doc_editor_pointer::pinchPasses(scaleSinceStart)) return;
    if (context_.params().onPagePinchUpdate) context_.params().onPagePinchUpdate(scaleSinceStart);
}

void EditorPointer::onPanZoomEnd() {
    if (context_.params().onPagePinchEnd) context_.params().onPagePinchEnd();
}

bool EditorPointer::onPointerScrollSignal(double verticalDelta, Qt::KeyboardModifiers modifiers) {
    // The step's own keys: a busy application reads a wheel step queued
    // while Control was down after it is up, and the page would scroll.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    if (context_.params().onPageZoomStep) context_.params().onPageZoomStep(verticalDelta);
    return true;
}

bool EditorPointer::onPointerScaleSignal(double scale) {
    if (!detail_rich_doc_editor_pointer::pinchPasses(scale)) return false;
    if (context_.params().onPagePinchUpdate) context_.params().onPagePinchUpdate(scale);
    return true;
}

void EditorPointer::onMagnifierVisibilityChanged(bool firstVisible, bool secondVisible) {
    magnifierShown_ = firstVisible || secondVisible;
    if (!context_.mounted() || magnifierShown_) return;
    context_.addPostFrameCallback([this] {
        if (context_.mounted()) host_.replaceSelectionToolbar();
    });
    context_.requestFrame();
}

void EditorPointer::setModifierKeys(bool control, bool meta) {
    const bool changed = controlKeyDown_ != control || metaKeyDown_ != meta;
    controlKeyDown_ = control;
    metaKeyDown_ = meta;
    if (changed && host_.links().isPointerOverLink() && !host_.isFormatPainterArmed()) {
        scheduleCursorUpdate(control || meta ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
}

void EditorPointer::commandKeyChanged(int key, bool down) {
    if (key == Qt::Key_Control) controlKeyDown_ = down;
    if (key == Qt::Key_Meta) metaKeyDown_ = down;
}
