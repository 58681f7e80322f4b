// The pointer over the editor body: hovers go to the link cards, the pointer
// shape changes at most once per frame, Control/Command releases follow links,
// secondary clicks are routed, and wheel and pinch gestures zoom the page.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include "core/blocks/virtual_nodes.h"
#include "utils/bilingual.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"

#include <QtCore/QPointer>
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

QList<docedit::ContentCursorDelegate*> RichDocEditorState::contentCursorDelegates() {
    using namespace detail_rich_doc_editor_pointer;
    if (!formatPainterCursorDelegate_) {
        formatPainterCursorDelegate_ = std::make_unique<FormatPainterCursorDelegate>([this] { return isFormatPainterArmed(); });
        imageCursorDelegate_ = std::make_unique<ImageCursorDelegate>();
        noteHeaderCursorDelegate_ = std::make_unique<NoteHeaderCursorDelegate>();
        // The lifecycle's painter callback rebuilds; the shape follows with it.
        connect(this, &RichDocEditorState::rebuildRequested, formatPainterCursorDelegate_.get(),
                &docedit::ContentCursorDelegate::notifyChanged);
    }
    return {formatPainterCursorDelegate_.get(), imageCursorDelegate_.get(), noteHeaderCursorDelegate_.get()};
}

void RichDocEditorState::onContentHover(const QPointF& globalPosition) {
    // An open link menu holds the pointer: no cards, no new shape under it.
    if (links_->linkMenuOpen()) return;
    links_->onLinkHover(globalPosition);
    Qt::CursorShape cursor = Qt::IBeamCursor;
    if (isFormatPainterArmed()) cursor = Qt::CrossCursor;
    else if (!links_->isPointerOverLink()) cursor = isPositionOverHeaderNode(globalPosition) ? Qt::ArrowCursor : Qt::IBeamCursor;
    else cursor = controlKeyDown_ || metaKeyDown_ ? Qt::PointingHandCursor : Qt::IBeamCursor;
    if (cursor != mouseCursor_) scheduleCursorUpdate(cursor);
}

void RichDocEditorState::scheduleCursorUpdate(Qt::CursorShape cursor) {
    if (cursor == mouseCursor_) {
        pendingMouseCursor_.reset();
        return;
    }
    pendingMouseCursor_ = cursor;
    if (cursorUpdateScheduled_) return;
    cursorUpdateScheduled_ = true;
    addPostFrameCallback([this] {
        cursorUpdateScheduled_ = false;
        if (!mounted_) return;
        const auto next = std::exchange(pendingMouseCursor_, std::nullopt);
        if (!next || *next == mouseCursor_) return;
        mouseCursor_ = *next;
        Q_EMIT mouseCursorChanged();
    });
    Q_EMIT frameRequested();
}

bool RichDocEditorState::isPositionOverHeaderNode(const QPointF& globalPosition) const {
    if (!layoutPort_) return false;
    const auto header = layoutPort_->nodeGlobalRect(blocks::kVirtualHeaderId);
    if (!header || header->isEmpty() || !header->contains(globalPosition)) return false;
    if (NoteHeaderComponentBuilder* builder = findHeaderBuilder()) {
        if (QQuickItem* title = builder->getTitleRenderBox(); title && title->window()) {
            const QRectF box(title->mapToGlobal(QPointF(0, 0)), title->size());
            if (box.contains(globalPosition)) return false;
        }
    }
    return true;
}

void RichDocEditorState::onContentPointerDown() {
    if (blockHandledSecondaryClick_) return;
    if (!focused_) Q_EMIT focusRequested();
}

void RichDocEditorState::onContentPointerUp(const QPointF& globalPosition, Qt::KeyboardModifiers modifiers) {
    // The event's own modifiers, not the keyboard's state now: a busy
    // application reads a quick Control-click's release after Control is up.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) links_->followLinkAt(globalPosition);
    const std::optional<docedit::DocumentSelection> captured = getCurrentSelection();
    addPostFrameCallback([this, captured] {
        if (!mounted_) return;
        computeAndReportSelectionRect();
        formatPainter_->applyPainterOnPointerUp(captured);
    });
    Q_EMIT frameRequested();
}

void RichDocEditorState::onContentSecondaryClick(const QPointF& globalPosition) {
    // A block's own item took this click and shows its own menu.
    if (std::exchange(blockHandledSecondaryClick_, false)) return;
    if (!mounted_) return;
    if (NoteHeaderComponentBuilder* builder = headerBuilder_ ? headerBuilder_ : findHeaderBuilder();
        builder && builder->focusHeaderFieldAt(globalPosition)) {
        menus_->showHeaderFieldContextMenuAt(globalPosition);
        return;
    }
    if (!isPositionInEditableContent(globalPosition)) return;
    if (links_->openLinkMenuAt(globalPosition)) return;
    if (!focused_) ensureFocus();
    contextMenuOpen_ = true;
    removeSelectionToolbarWys(false);
    QPointer<RichDocEditorState> self(this);
    menus_->showWysContextMenuAt(globalPosition);
    post(
        [self] {
            if (self && self->mounted_) self->contextMenuOpen_ = false;
        },
        Ms(500));
}

void RichDocEditorState::onPanZoomStart() {
    if (params_.onPagePinchStart) params_.onPagePinchStart();
}

void RichDocEditorState::onPanZoomUpdate(double scaleSinceStart) {
    if (!detail_rich_doc_editor_pointer::pinchPasses(scaleSinceStart)) return;
    if (params_.onPagePinchUpdate) params_.onPagePinchUpdate(scaleSinceStart);
}

void RichDocEditorState::onPanZoomEnd() {
    if (params_.onPagePinchEnd) params_.onPagePinchEnd();
}

bool RichDocEditorState::onPointerScrollSignal(double verticalDelta, Qt::KeyboardModifiers modifiers) {
    // The step's own keys: a busy application reads a wheel step queued
    // while Control was down after it is up, and the page would scroll.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    if (params_.onPageZoomStep) params_.onPageZoomStep(verticalDelta);
    return true;
}

bool RichDocEditorState::onPointerScaleSignal(double scale) {
    if (!detail_rich_doc_editor_pointer::pinchPasses(scale)) return false;
    if (params_.onPagePinchUpdate) params_.onPagePinchUpdate(scale);
    return true;
}

void RichDocEditorState::onMagnifierVisibilityChanged(bool firstVisible, bool secondVisible) {
    magnifierShown_ = firstVisible || secondVisible;
    if (!mounted_ || magnifierShown_) return;
    addPostFrameCallback([this] {
        if (mounted_) updateSelectionToolbarWys(selectionToolbarRect_);
    });
    Q_EMIT frameRequested();
}
