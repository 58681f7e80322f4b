// The document item's input: keys and the input method, the pointer, hover
// and its cursor, the wheel and focus.
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/framework/item_input_method.h"

#include "core/doc_editor/edit_requests.h"

#include <QtCore/QScopedValueRollback>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>

namespace docedit {

KeyEventInfo DocumentEditorItem::toKeyInfo(const QKeyEvent* e, KeyEventInfo::Type type) const {
    KeyEventInfo info;
    info.type = e->isAutoRepeat() && type == KeyEventInfo::Type::Down ? KeyEventInfo::Type::Repeat : type;
    info.key = e->key();
    info.modifiers = e->modifiers();
    info.text = e->text();
    info.keypad = e->modifiers() & Qt::KeypadModifier;
    return info;
}

namespace detail_document_editor_item_input {
const char* const kPassesKeys = "docEditorPassesUnusedKeys";
}

void DocumentEditorItem::passUnusedKeysToDocument(QQuickItem* inner) {
    if (inner) inner->setProperty(detail_document_editor_item_input::kPassesKeys, true);
}

bool DocumentEditorItem::takesKeyFromInside() const {
    if (hasKeyboardFocus() || !window()) return true;
    for (const QQuickItem* i = window()->activeFocusItem(); i && i != this; i = i->parentItem()) {
        if (i->property(detail_document_editor_item_input::kPassesKeys).toBool()) return true;
    }
    return false;
}

bool DocumentEditorItem::runKeyPress(const QKeyEvent& event) {
    if (!editor_) return false;
    KeyContext ctx{*editor_, *inputMethod_->client(), this};
    const quint64 revision = editor_->document().revision();
    const std::optional<DocumentSelection> selection = editor_->composer().selection();
    const KeyEventInfo info = toKeyInfo(&event, KeyEventInfo::Type::Down);
    const auto result = keyActions_.run(ctx, info);
    const bool used = result.instruction == ExecutionInstruction::Handled || applyTextInputKey(ctx, info);
    if (used) {
        scrollToCaret();
        repaintAfterInput(revision, selection);
    }
    return used;
}

bool DocumentEditorItem::mayBeShortcut(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    const int key = event.key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || (key >= Qt::Key_F1 && key <= Qt::Key_F35);
}

bool DocumentEditorItem::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        earlyKey_.reset();
        // Only as the focused item itself: a focused part inside (a table
        // cell) answers for its own keys, which reach the editor as they do
        // without shortcuts.
        if (editor_ && hasKeyboardFocus() && mayBeShortcut(*key)) {
            if (window() != filteredWindow_) {
                if (filteredWindow_) filteredWindow_->removeEventFilter(this);
                filteredWindow_ = window();
                if (filteredWindow_) filteredWindow_->installEventFilter(this);
            }
            const bool used = runKeyPress(*key);
            earlyKey_ = EarlyKey{key->key(), key->modifiers(), used};
            key->setAccepted(used);
            return true;
        }
    }
    return QQuickPaintedItem::event(event);
}

bool DocumentEditorItem::eventFilter(QObject* watched, QEvent* event) {
    // The press after an accepted override: the editor did its work already,
    // whichever item holds the focus now.
    if (watched == filteredWindow_ && event->type() == QEvent::KeyPress && earlyKey_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!earlyKey_->matches(*key)) {
            earlyKey_.reset();
        } else if (earlyKey_->used) {
            earlyKey_.reset();
            return true;
        }
    }
    return QQuickPaintedItem::eventFilter(watched, event);
}

void DocumentEditorItem::keyPressEvent(QKeyEvent* event) {
    if (earlyKey_ && earlyKey_->matches(*event)) {
        event->setAccepted(std::exchange(earlyKey_, std::nullopt)->used);
        return;
    }
    earlyKey_.reset();
    if (!editor_ || !takesKeyFromInside()) {
        event->ignore();
        return;
    }
    event->setAccepted(runKeyPress(*event));
}

void DocumentEditorItem::keyReleaseEvent(QKeyEvent* event) {
    if (!editor_ || !takesKeyFromInside()) {
        event->ignore();
        return;
    }
    KeyContext ctx{*editor_, *inputMethod_->client(), this};
    event->setAccepted(keyActions_.run(ctx, toKeyInfo(event, KeyEventInfo::Type::Up)).instruction ==
                       ExecutionInstruction::Handled);
}

void DocumentEditorItem::inputMethodEvent(QInputMethodEvent* event) {
    const quint64 revision = editor_ ? editor_->document().revision() : 0;
    const std::optional<DocumentSelection> selection = editor_ ? editor_->composer().selection() : std::nullopt;
    const auto applied = inputMethod_->inputMethodEvent(*event);
    if (applied == ItemInputMethod::Applied::NoEditor) return event->ignore();
    event->accept();
    if (applied == ItemInputMethod::Applied::Nothing) return;
    scrollToCaret();
    repaintAfterInput(revision, selection);
}

QVariant DocumentEditorItem::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImFont && editor_) return stylesheet_.styleFor(editor_->document(), 0).font;
    if (auto answer = inputMethod_->inputMethodQuery(query, [this] { return cursorRectangle(); })) return *answer;
    return QQuickPaintedItem::inputMethodQuery(query);
}

QString DocumentEditorItem::nodeIdAt(const QPointF& itemPoint) {
    if (!editor_ || entries_.empty()) return {};
    const QPointF d = itemToDocument(itemPoint);
    ensureTops();
    if (d.y() < 0 || d.y() >= tops_.last()) return {};
    Entry* e = realize(indexAtY(d.y()));
    return e ? e->node->id() : QString();
}

bool DocumentEditorItem::sendPointer(const QString& nodeId, ComponentPointerEvent::Type type, const QPointF& itemPoint,
                                     Qt::MouseButton button, qint64 timestampMs) {
    if (!editor_ || nodeId.isEmpty()) return false;
    const int i = editor_->document().indexOf(nodeId);
    Entry* e = realize(i);
    if (!e) return false;
    ensureTops();
    const QPointF local = itemToDocument(itemPoint) - QPointF(0, tops_[i]);
    const bool used = e->component->pointerEvent({type, local, button, timestampMs});
    // Qt repeats the last hover move after every frame while items change, so
    // a repaint on each one would keep the window drawing for ever.
    if (type != ComponentPointerEvent::Type::Move || used) repaintAll();
    return used;
}

void DocumentEditorItem::setContentCursorDelegates(QList<ContentCursorDelegate*> delegates) {
    for (const auto& c : cursorDelegateConnections_) QObject::disconnect(c);
    cursorDelegateConnections_.clear();
    cursorDelegates_.clear();
    for (ContentCursorDelegate* d : delegates) {
        if (!d) continue;
        cursorDelegates_ << QPointer<ContentCursorDelegate>(d);
        cursorDelegateConnections_ << connect(d, &ContentCursorDelegate::changed, this, [this] { refreshHoverCursor(); });
    }
    refreshHoverCursor();
}

void DocumentEditorItem::setDefaultCursor(Qt::CursorShape shape) {
    if (defaultCursor_ == shape) return;
    defaultCursor_ = shape;
    refreshHoverCursor();
}

void DocumentEditorItem::refreshHoverCursor() {
    if (!hoverPoint_ || !editor_) {
        setCursor(defaultCursor_);
        return;
    }
    const QPointF docPoint = itemToDocument(*hoverPoint_);
    const auto position = positionAt(docPoint);
    for (const auto& d : cursorDelegates_) {
        if (!d) continue;
        if (const auto shape = d->cursorForContentHover(editor_->document(), position)) {
            setCursor(*shape);
            return;
        }
    }
    Qt::CursorShape shape = Qt::IBeamCursor;
    const QString id = nodeIdAt(*hoverPoint_);
    const int i = id.isEmpty() ? -1 : editor_->document().indexOf(id);
    if (Entry* e = i >= 0 ? realize(i) : nullptr) {
        ensureTops();
        shape = e->component->cursorAt(docPoint - QPointF(0, tops_[i]));
    }
    setCursor(shape == Qt::IBeamCursor ? defaultCursor_ : shape);
}

void DocumentEditorItem::hoverMoveEvent(QHoverEvent* event) {
    const QString id = nodeIdAt(event->position());
    if (id != hoveredNodeId_) sendPointer(hoveredNodeId_, ComponentPointerEvent::Type::Leave, event->position());
    hoveredNodeId_ = id;
    sendPointer(id, ComponentPointerEvent::Type::Move, event->position());
    hoverPoint_ = event->position();
    refreshHoverCursor();
}

void DocumentEditorItem::hoverLeaveEvent(QHoverEvent* event) {
    sendPointer(hoveredNodeId_, ComponentPointerEvent::Type::Leave, event->position());
    hoveredNodeId_.clear();
    hoverPoint_.reset();
}

bool DocumentEditorItem::hasKeyboardFocus() const {
    return hasActiveFocus() && window() && window()->activeFocusItem() == this;
}

void DocumentEditorItem::takeKeyboardFocus(Qt::FocusReason reason) {
    // The inner item loses its focus first, so that it commits what it holds.
    if (QQuickItem* inner = scopedFocusItem()) inner->setFocus(false, reason);
    forceActiveFocus(reason);
}

namespace detail_document_editor_item_input {

// The word around a text offset, as a (start, end) pair; none on white space,
// punctuation or an inline placeholder.
std::optional<std::pair<int, int>> wordAround(const AttributedText& text, int offset) {
    const QString& t = text.text();
    if (t.isEmpty()) return std::nullopt;
    int at = std::clamp(offset, 0, int(t.size()) - 1);
    // A click just after a word's last letter still means that word.
    if (!t.at(at).isLetterOrNumber() && at > 0 && t.at(at - 1).isLetterOrNumber()) --at;
    if (!t.at(at).isLetterOrNumber() || text.placeholderAt(at)) return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, t);
    finder.setPosition(at);
    const int start = finder.isAtBoundary() ? at : int(finder.toPreviousBoundary());
    finder.setPosition(at);
    const int end = int(finder.toNextBoundary());
    if (start < 0 || end <= at) return std::make_pair(at, at + 1);
    return std::make_pair(start, end);
}

std::optional<qint64> inputTime(const QMouseEvent* event) {
    const auto at = qint64(event->timestamp());
    return at > 0 ? std::optional(at) : std::nullopt;
}

}  // namespace detail_document_editor_item_input

void DocumentEditorItem::mouseDoubleClickEvent(QMouseEvent* event) {
    const QScopedValueRollback inHand(pointerTimeInHand_, detail_document_editor_item_input::inputTime(event));
    if (!editor_ || event->button() != Qt::LeftButton) return QQuickPaintedItem::mouseDoubleClickEvent(event);
    lastDoubleClickAt_ = event->position();
    lastDoubleClick_ = TapTime::of(qint64(event->timestamp()), *Clock::system());
    const auto p = positionAt(itemToDocument(event->position()));
    const auto* t = p && p->position.isText() ? asText(editor_->document().nodeById(p->nodeId)) : nullptr;
    const auto word = t ? detail_document_editor_item_input::wordAround(t->text(), p->position.offset) : std::nullopt;
    if (!word) {
        event->accept();
        return;
    }
    selecting_ = false;
    editor_->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(p->nodeId, word->first), DocumentPosition::text(p->nodeId, word->second)},
        reason::kUserInteraction));
    event->accept();
}

void DocumentEditorItem::mousePressEvent(QMouseEvent* event) {
    const QScopedValueRollback inHand(pointerTimeInHand_, detail_document_editor_item_input::inputTime(event));
    takeKeyboardFocus(Qt::MouseFocusReason);
    if (!editor_) return;
    pressedNodeId_ = nodeIdAt(event->position());
    if (sendPointer(pressedNodeId_, ComponentPointerEvent::Type::Press, event->position(), event->button(),
                    qint64(event->timestamp()))) {
        event->accept();
        return;
    }
    auto p = pressPositionAt(itemToDocument(event->position()));
    if (!p) return;
    inputMethod_->finishComposing();
    // The third click of a triple click takes the whole block of text.
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const std::optional<qint64> sinceDoubleClick =
        lastDoubleClick_ ? TapTime::of(qint64(event->timestamp()), *Clock::system()).since(*lastDoubleClick_) : std::nullopt;
    if (event->button() == Qt::LeftButton && sinceDoubleClick &&
        *sinceDoubleClick <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (event->position() - lastDoubleClickAt_).manhattanLength() <= distance) {
        lastDoubleClick_.reset();
        if (auto* t = asText(editor_->document().nodeById(p->nodeId))) {
            editor_->execute(request<ChangeSelectionRequest>(
                DocumentSelection{DocumentPosition::text(p->nodeId, 0), DocumentPosition::text(p->nodeId, t->text().length())},
                reason::kUserInteraction));
            event->accept();
            return;
        }
    }
    lastDoubleClick_.reset();
    const auto& sel = editor_->composer().selection();
    DocumentSelection next = (event->modifiers() & Qt::ShiftModifier) && sel ? DocumentSelection{sel->base, *p}
                                                                               : DocumentSelection::collapsed(*p);
    const bool inPlace = sel == next;
    editor_->execute(request<ChangeSelectionRequest>(next, reason::kUserInteraction));
    selecting_ = true;
    event->accept();
    // An equal selection notifies nobody, yet the press was a click there.
    if (inPlace) Q_EMIT pressedInPlace();
}

void DocumentEditorItem::mouseMoveEvent(QMouseEvent* event) {
    const QScopedValueRollback inHand(pointerTimeInHand_, detail_document_editor_item_input::inputTime(event));
    if (!selecting_ || !editor_) return;
    auto p = positionAt(itemToDocument(event->position()));
    const auto& sel = editor_->composer().selection();
    if (!p || !sel) return;
    editor_->execute(request<ChangeSelectionRequest>(DocumentSelection{sel->base, *p}, reason::kUserInteraction));
}

void DocumentEditorItem::mouseReleaseEvent(QMouseEvent* event) {
    selecting_ = false;
    // The release goes to the component the press went to, wherever it ends.
    const QString pressed = std::exchange(pressedNodeId_, QString());
    sendPointer(pressed, ComponentPointerEvent::Type::Release, event->position(), event->button(),
                qint64(event->timestamp()));
    Q_EMIT pointerReleased();
}

void DocumentEditorItem::wheelEvent(QWheelEvent* event) {
    // Ctrl/Cmd + wheel zooms the page: it belongs to the page around the editor.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    const qreal dy = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 60;
    setContentY(contentY_ - dy);
    event->accept();
}

}  // namespace docedit
