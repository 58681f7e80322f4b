#include "widgets/rich_doc_editor/rich_doc_editor.h"

#include "platform/platform_undo.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickWindow>

RichDocEditor::RichDocEditor(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope, true);
    surface_ = new docedit::DocumentEditorItem(this);
    surface_->setSize(size());
    surface_->installEventFilter(this);
    // The Edit menu's shortcuts reach the editor's own history, through the
    // host's layers (page ink, decorations) first.
    surface_->keyboardActions().prepend(
        QStringLiteral("historyShortcuts"), [this](docedit::KeyContext&, const docedit::KeyEventInfo& e) {
            if (!state_ || !e.isDownOrRepeat()) return docedit::ExecutionInstruction::NotHandled;
            const bool ctrl = e.onlyModifiers(Qt::ControlModifier);
            const bool ctrlShift = e.onlyModifiers(Qt::ControlModifier | Qt::ShiftModifier);
            if (e.key == Qt::Key_Z && ctrl) {
                state_->handlePlatformUndo(UndoDirection::Undo);
                return docedit::ExecutionInstruction::Handled;
            }
            if ((e.key == Qt::Key_Z && ctrlShift) || (e.key == Qt::Key_Y && ctrl)) {
                state_->handlePlatformUndo(UndoDirection::Redo);
                return docedit::ExecutionInstruction::Handled;
            }
            return docedit::ExecutionInstruction::NotHandled;
        });
    connect(surface_, &QQuickItem::activeFocusChanged, this, [this](bool focused) {
        if (!state_) return;
        state_->setEditorFocused(focused);
        state_->handlePlatformUndoFocusChange();
    });
}

RichDocEditor::~RichDocEditor() {
    if (state_) state_->dispose();
    if (surface_) surface_->setEditor(nullptr);
}

void RichDocEditor::setTimerSource(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock) {
    timers_ = std::move(timers);
    clock_ = std::move(clock);
}

void RichDocEditor::setParams(RichDocEditorParams params) {
    if (state_) {
        state_->updateParams(std::move(params));
        return;
    }
    state_ = std::make_unique<RichDocEditorState>(std::move(params), timers_, clock_);
    RichDocEditorState* s = state_.get();
    s->setScrollPort(this);
    connect(s, &RichDocEditorState::documentInstalled, this, [this] { surface_->setEditor(state_->editor()); });
    connect(s, &RichDocEditorState::rebuildRequested, this, [this] {
        surface_->setOpacity(state_->contentOpacity_);
        surface_->update();
    });
    connect(s, &RichDocEditorState::frameRequested, this, [this] {
        if (window()) window()->update();
    });
    connect(s, &RichDocEditorState::focusRequested, this, [this] { surface_->forceActiveFocus(); });
    s->initState();
    if (surface_->hasActiveFocus()) {
        s->setEditorFocused(true);
        s->handlePlatformUndoFocusChange();
    }
}

void RichDocEditor::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (surface_) surface_->setSize(newGeometry.size());
}

void RichDocEditor::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) connectWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void RichDocEditor::connectWindow(QQuickWindow* window) {
    QObject::disconnect(frameConnection_);
    if (window) frameConnection_ = connect(window, &QQuickWindow::frameSwapped, this, &RichDocEditor::onFrameSwapped);
}

void RichDocEditor::onFrameSwapped() {
    if (!state_) return;
    state_->runPostFrameCallbacks();
    // Work added by these callbacks waits for a frame of its own.
    if (state_->hasPendingFrameCallbacks() && window()) window()->update();
}

bool RichDocEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_ && state_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        state_->setModifierKeys(key->modifiers().testFlag(Qt::ControlModifier), key->modifiers().testFlag(Qt::MetaModifier));
        if (event->type() == QEvent::KeyPress) state_->noteUserInput();
    }
    return QQuickItem::eventFilter(watched, event);
}

bool RichDocEditor::hasPosition() const { return surface_ && surface_->editor(); }
double RichDocEditor::offset() const { return surface_ ? surface_->contentY() : 0.0; }
double RichDocEditor::maxExtent() const { return surface_ ? std::max(0.0, surface_->contentHeight() - surface_->height()) : 0.0; }
void RichDocEditor::jumpTo(double offset) {
    if (surface_) surface_->setContentY(offset);
}
