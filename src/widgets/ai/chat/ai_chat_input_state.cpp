#include "widgets/ai/chat/ai_chat_input_state.h"

#include "widgets/ai/chat/ai_chat_controller.h"

#include <algorithm>

namespace tessik::detail_chat_input {

bool hasChipOf(const AiChatController* c, ContextChipType type) {
    if (!c) return false;
    const QList<ContextChip>& chips = c->chips();
    return std::any_of(chips.begin(), chips.end(), [type](const ContextChip& chip) { return chip.type == type; });
}

constexpr int kModifierKeys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

}  // namespace tessik::detail_chat_input

using tessik::detail_chat_input::hasChipOf;
using tessik::detail_chat_input::kModifierKeys;

AiChatInputState::AiChatInputState(QObject* parent) : QObject(parent) {}

QObject* AiChatInputState::controllerObject() const { return controller_.data(); }

void AiChatInputState::setControllerObject(QObject* controller) { setController(qobject_cast<AiChatController*>(controller)); }

void AiChatInputState::setController(AiChatController* controller) {
    if (controller == controller_) return;
    disconnect(listening_);
    const bool first = !controller_;
    controller_ = controller;
    if (controller_) {
        listening_ = connect(controller_, &AiChatController::changed, this, &AiChatInputState::stateChanged);
        // The history starts from what this chat's user already said, once.
        if (first && history_.isEmpty()) {
            for (const ChatMessage& m : controller_->messages()) {
                const QString t = m.content.trimmed();
                if (m.role == ChatMessageRole::user && !t.isEmpty()) history_ << t;
            }
            Q_EMIT historyChanged();
        }
    }
    Q_EMIT controllerChanged();
    Q_EMIT stateChanged();
}

void AiChatInputState::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // Typing into a recalled entry ends the paging; the draft stays.
    if (historyIndex_ >= 0 && text_ != history_.value(history_.size() - 1 - historyIndex_)) {
        historyIndex_ = -1;
        Q_EMIT historyChanged();
    }
    Q_EMIT textChanged();
}

void AiChatInputState::showText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    Q_EMIT textChanged();
}

QString AiChatInputState::historyLabel() const {
    if (historyIndex_ < 0) return QString();
    return QString::number(historyIndex_ + 1) + QStringLiteral(" / ") + QString::number(history_.size()) + QStringLiteral("  ↑↓");
}

bool AiChatInputState::streaming() const { return controller_ && controller_->isStreaming(); }
bool AiChatInputState::directOn() const { return !controller_ || controller_->chips().isEmpty(); }
bool AiChatInputState::currentNoteOn() const { return hasChipOf(controller_, ContextChipType::currentNote); }
bool AiChatInputState::selectionOn() const { return hasChipOf(controller_, ContextChipType::selection); }
bool AiChatInputState::allNotesOn() const { return hasChipOf(controller_, ContextChipType::allNotes); }

QString AiChatInputState::topKBadge() const {
    return allNotesOn() ? QString::number(controller_->ragTopK()) : QString();
}

QString AiChatInputState::selectionPreview() const {
    if (!controller_) return QString();
    for (const ContextChip& c : controller_->chips()) {
        if (c.type != ContextChipType::selection) continue;
        return c.content.size() > 200 ? c.content.left(200) + QStringLiteral("…") : c.content;
    }
    return QString();
}

bool AiChatInputState::handleKey(int key, int modifiers, int cursorPosition) {
    const bool plain = (modifiers & kModifierKeys) == 0;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Shift+Enter and the other modified forms break the line in the field.
        if (!plain) return false;
        send();
        return true;
    }
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || !plain || history_.isEmpty()) return false;
    const int at = std::clamp(cursorPosition, 0, int(text_.size()));
    if (key == Qt::Key_Up) {
        if (text_.left(at).contains(QLatin1Char('\n'))) return false;
        navigateHistory(1);
        return true;
    }
    if (historyIndex_ < 0 || text_.indexOf(QLatin1Char('\n'), at) >= 0) return false;
    navigateHistory(-1);
    return true;
}

void AiChatInputState::navigateHistory(int delta) {
    if (historyIndex_ == -1 && delta > 0) draft_ = text_;
    const int next = std::clamp(historyIndex_ + delta, -1, int(history_.size()) - 1);
    if (next == historyIndex_) return;
    historyIndex_ = next;
    showText(next == -1 ? draft_ : history_.at(history_.size() - 1 - next));
    Q_EMIT historyChanged();
    Q_EMIT caretToEnd();
}

bool AiChatInputState::send() {
    const QString t = text_.trimmed();
    if (t.isEmpty()) return false;
    if (history_.isEmpty() || history_.last() != t) history_ << t;
    historyIndex_ = -1;
    draft_.clear();
    Q_EMIT historyChanged();
    if (controller_) controller_->submit(t);
    showText(QString());
    return true;
}

void AiChatInputState::pressSendButton() {
    if (streaming()) {
        controller_->stopStreaming();
        return;
    }
    send();
}

void AiChatInputState::toggleChip(const QString& type) {
    if (!controller_) return;
    if (type == u"currentNote") controller_->toggleChip(ContextChipType::currentNote);
    else if (type == u"selection") controller_->toggleChip(ContextChipType::selection);
    else if (type == u"allNotes") controller_->toggleChip(ContextChipType::allNotes);
}

void AiChatInputState::clearChips() {
    if (!controller_) return;
    for (ContextChipType t : {ContextChipType::currentNote, ContextChipType::selection, ContextChipType::allNotes,
                              ContextChipType::tag, ContextChipType::specificNote}) {
        controller_->removeChip(t);
    }
}

void AiChatInputState::cycleTopK() {
    if (controller_) controller_->cycleRagTopK();
}
