// Touch selection: the handles at the selection's two ends and the magnifier.
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/editor_magnifier.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"

#include <QtCore/QVariantAnimation>

std::optional<QPointF> RichDocEditor::selectionEndPoint(const docedit::DocumentPosition& position) {
    if (!surface_ || !surface_->editor()) return std::nullopt;
    const auto r = surface_->rectForPosition(position);
    if (!r) return std::nullopt;
    return surface_->mapToItem(this, surface_->documentToItem(QPointF(r->left(), r->bottom())));
}

void RichDocEditor::updateTouchHandles() {
    const auto selection = state_ && state_->editorReady() ? state_->getCurrentSelection() : std::nullopt;
    const bool show = touchMode_ && selection && !selection->isCollapsed();
    std::optional<QPointF> ends[2];
    if (show) {
        ends[0] = selectionEndPoint(selection->base);
        ends[1] = selectionEndPoint(selection->extent);
    }
    const QColor ink = inkColorFor(state_ ? state_->params().paperColorHex : QString(),
                                   state_ ? state_->params().fontColorHex : QString());
    for (int which = 0; which < 2; ++which) {
        if (!show || !ends[which]) {
            // The handle being dragged stays until the finger lifts.
            if (touchHandles_[which] && draggedHandle_ != which) {
                delete touchHandles_[which].data();
                touchHandles_[which] = nullptr;
            }
            continue;
        }
        if (!touchHandles_[which]) {
            auto* handle = new TouchSelectionHandleItem(this);
            handle->setObjectName(which == 0 ? QStringLiteral("touchHandleBase") : QStringLiteral("touchHandleExtent"));
            handle->setZ(50);
            handle->onDragStart = [this, which](QPointF at) {
                draggedHandle_ = which;
                showMagnifier(true);
                dragTouchHandle(which, at);
            };
            handle->onDrag = [this, which](QPointF at) { dragTouchHandle(which, at); };
            handle->onDragEnd = [this] {
                draggedHandle_ = -1;
                showMagnifier(false);
                updateTouchHandles();
            };
            touchHandles_[which] = handle;
        }
        touchHandles_[which]->setColor(ink);
        if (draggedHandle_ != which) touchHandles_[which]->placeAt(*ends[which]);
    }
}

void RichDocEditor::dragTouchHandle(int which, QPointF at) {
    if (!state_ || !surface_->editor()) return;
    TouchSelectionHandleItem* handle = touchHandles_[which];
    if (handle) handle->placeAt(at);
    // The finger points at the line above the handle's knob.
    const double line = std::max(8.0, state_->styles().lineMetrics().lineHeight);
    const QPointF focal = at - QPointF(0, line / 2);
    if (magnifier_) {
        magnifier_->setFocalPoint(mapToItem(magnifier_->parentItem(), focal));
        if (window()) {
            const QImage frame = window()->grabWindow();
            const double ratio = frame.devicePixelRatio() > 0 ? frame.devicePixelRatio() : 1.0;
            const double half = EditorMagnifierItem::kDiameter / EditorMagnifierItem::kMagnification / 2;
            const QPointF scene = mapToScene(focal);
            const QRect source = QRectF((scene.x() - half) * ratio, (scene.y() - half) * ratio, 2 * half * ratio,
                                        2 * half * ratio)
                                     .toAlignedRect();
            QImage content = frame.copy(source);
            content.setDevicePixelRatio(1);
            magnifier_->setContent(content.scaled(QSize(int(2 * half), int(2 * half)), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
        }
    }
    const auto position = surface_->positionAt(surface_->itemToDocument(surface_->mapFromItem(this, focal)));
    const auto selection = state_->getCurrentSelection();
    if (!position || !selection) return;
    docedit::DocumentSelection moved = *selection;
    (which == 0 ? moved.base : moved.extent) = *position;
    // Both ends on one spot would drop the handles mid-drag.
    if (moved.base == moved.extent) return;
    state_->setSelection(moved);
}

void RichDocEditor::showMagnifier(bool on) {
    if (on && !magnifier_) {
        QQuickItem* overlay = window() ? window()->contentItem() : this;
        magnifier_ = buildCustomMagnifier(overlay);
        magnifier_->setZ(2000);
        magnifier_->setAcceptedMouseButtons(Qt::NoButton);
    }
    if (!magnifier_) return;
    if (on && state_ && !state_->pointer().isMagnifierShown()) state_->pointer().onMagnifierVisibilityChanged(true, false);
    if (!magnifierFade_) {
        magnifierFade_ = new QVariantAnimation(this);
        magnifierFade_->setDuration(150);
        connect(magnifierFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            if (magnifier_) magnifier_->setProgress(v.toDouble());
        });
        connect(magnifierFade_, &QVariantAnimation::finished, this, [this] {
            if (!magnifier_ || magnifier_->progress() > 0) return;
            delete magnifier_.data();
            magnifier_ = nullptr;
            if (state_) state_->pointer().onMagnifierVisibilityChanged(false, false);
        });
    }
    magnifierFade_->stop();
    magnifierFade_->setStartValue(magnifier_->progress());
    magnifierFade_->setEndValue(on ? 1.0 : 0.0);
    magnifierFade_->start();
}

EditorMagnifierItem* RichDocEditor::buildCustomMagnifier(QQuickItem* parent) {
    const QString paper = state_ ? state_->params().paperColorHex : QString();
    const QString font = state_ ? state_->params().fontColorHex : QString();
    return new EditorMagnifierItem(inkColorFor(paper, font), colorFromHex(paper, Qt::white), parent);
}
