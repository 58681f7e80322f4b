#include "widgets/ai/chat/ai_chat_actions_state.h"

#include "utils/bilingual.h"

#include <QtCore/QVariantMap>

namespace tessik::detail_chat_actions {

constexpr AiTranslateLanguage kLanguages[] = {AiTranslateLanguage::chinese, AiTranslateLanguage::english,
                                              AiTranslateLanguage::japanese, AiTranslateLanguage::korean,
                                              AiTranslateLanguage::french,  AiTranslateLanguage::spanish};

std::optional<AiTranslateLanguage> languageOf(const QString& code) {
    for (AiTranslateLanguage l : kLanguages) {
        if (aiTranslateLanguageInfo(l).code == code) return l;
    }
    return std::nullopt;
}

const ContextChip* firstSelectionChip(const AiChatController& c) {
    for (const ContextChip& chip : c.chips()) {
        if (chip.type == ContextChipType::selection) return &chip;
    }
    return nullptr;
}

}  // namespace tessik::detail_chat_actions

using namespace tessik::detail_chat_actions;

AiChatActionsState::AiChatActionsState(QObject* parent) : QObject(parent) {}

void AiChatActionsState::setControllerObject(QObject* controller) {
    setController(qobject_cast<AiChatController*>(controller));
}

void AiChatActionsState::setController(AiChatController* controller) {
    if (controller == controller_) return;
    disconnect(listening_);
    controller_ = controller;
    if (controller_) listening_ = connect(controller_, &AiChatController::changed, this, &AiChatActionsState::changed);
    Q_EMIT changed();
}

bool AiChatActionsState::hasSelection() const {
    if (!controller_) return false;
    if (controller_->hasSelection && controller_->hasSelection()) return true;
    const ContextChip* chip = firstSelectionChip(*controller_);
    return chip && !chip->content.isEmpty();
}

AiTranslateLanguage AiChatActionsState::savedLanguage() const {
    const QString code = controller_ && controller_->getTranslateTargetLang ? controller_->getTranslateTargetLang() : QString();
    return languageOf(code.isEmpty() ? QStringLiteral("en") : code).value_or(AiTranslateLanguage::english);
}

QString AiChatActionsState::savedLanguageCode() const { return aiTranslateLanguageInfo(savedLanguage()).code; }

QString AiChatActionsState::translateTip() const {
    return bilingual(QStringLiteral("Translate"), QStringLiteral("翻译")) + QStringLiteral(" → ") +
           aiTranslateLanguageInfo(savedLanguage()).label;
}

void AiChatActionsState::setMoreOpen(bool open) {
    if (open == moreOpen_) return;
    moreOpen_ = open;
    Q_EMIT changed();
}

QVariantList AiChatActionsState::languages() const {
    QVariantList out;
    for (AiTranslateLanguage l : kLanguages) {
        const AiTranslateLanguageInfo info = aiTranslateLanguageInfo(l);
        out << QVariantMap{{QStringLiteral("code"), info.code}, {QStringLiteral("label"), info.label}};
    }
    return out;
}

void AiChatActionsState::trigger(const QString& id) {
    if (!controller_ || streaming()) return;
    AiChatController& c = *controller_;
    if (id == u"rewrite" || id == u"translate") {
        QString selected = c.getSelectedText ? c.getSelectedText() : QString();
        if (selected.isEmpty()) {
            if (const ContextChip* chip = firstSelectionChip(c)) selected = chip->content;
        }
        if (!selected.isEmpty()) {
            c.addChip(ContextChip{ContextChipType::selection, bilingual(QStringLiteral("Selected Text"), QStringLiteral("选中文本")),
                                  selected, std::nullopt, std::nullopt});
        }
        c.sendQuickAction(id, selected);
        return;
    }
    if (id == u"continueWriting" || id == u"summarize" || id == u"extractKeyPoints" || id == u"extractActionItems") {
        if (c.chips().isEmpty()) c.toggleChip(ContextChipType::currentNote);
    }
    c.sendQuickAction(id);
}

void AiChatActionsState::translateNow() {
    if (!controller_ || streaming()) return;
    AiChatController& c = *controller_;
    const QString selected = c.getSelectedText ? c.getSelectedText() : QString();
    if (selected.isEmpty()) {
        c.sendQuickAction(QStringLiteral("translate"));
        return;
    }
    c.toggleChip(ContextChipType::selection);
    c.sendQuickAction(QStringLiteral("translate"), selected, savedLanguage());
}

void AiChatActionsState::toggleLanguages() {
    if (languagesOpen_) {
        languagesOpen_ = false;
    } else {
        // Taken now: choosing a language can take the editor's selection away.
        pickerSelection_ = controller_ && controller_->getSelectedText ? controller_->getSelectedText() : QString();
        languagesOpen_ = true;
    }
    Q_EMIT changed();
}

void AiChatActionsState::chooseLanguage(const QString& code) {
    const std::optional<AiTranslateLanguage> language = languageOf(code);
    if (!controller_ || !language) return;
    AiChatController& c = *controller_;
    if (c.onTranslateLanguageChanged) c.onTranslateLanguageChanged(code);
    languagesOpen_ = false;
    Q_EMIT changed();
    if (pickerSelection_.isEmpty()) return;
    c.toggleChip(ContextChipType::selection);
    c.sendQuickAction(QStringLiteral("translate"), pickerSelection_, language);
}

void AiChatActionsState::toggleTemplates() {
    if (!controller_ || streaming()) return;
    controller_->showTemplatePicker();
}
