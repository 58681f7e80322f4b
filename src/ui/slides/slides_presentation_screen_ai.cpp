// The deck's chat: the window's one floating chat, opened from the right
// edge's handle with the deck note as its context. It reads the note's id and
// title only (the slides are no editor text), so it changes nothing here.
#include "ui/slides/slides_presentation_screen_state.h"

#include "core/ai/ai_service.h"
#include "core/app_settings/app_settings.h"
#include "services/enc_store/encrypted_repo.h"
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_overlay.h"
#include "widgets/editor_edge_handle/editor_edge_handle.h"

namespace {

// The handle of a slide view: no toolbox, the AI zone lit.
EditorEdgeHandleInputs deckHandleInputs(SlidesPresentationScreenState* screen, const QString& paperColorHex) {
    EditorEdgeHandleInputs inputs;
    inputs.paperColorHex = paperColorHex;
    inputs.showToolbox = false;
    inputs.showAi = true;
    inputs.aiActive = true;
    inputs.onAiTap = [screen](QRectF) { screen->openAi(); };
    return inputs;
}

}  // namespace

void SlidesPresentationScreenState::setUpAi() {
    if (!deps_.hasAiProvider) deps_.hasAiProvider = [] { return AiService::instance().provider() != nullptr; };
    if (!deps_.hasNotePassword) {
        deps_.hasNotePassword = [](const QString& id) {
            if (id.isEmpty()) return false;
            try {
                const std::optional<IndexRecord> record = EncryptedRepo::to()->recordCopy(id);
                return record && record->isProtected();
            } catch (...) {
                // No open vault: no note, so nothing to offer the chat for.
                return true;
            }
        };
    }
    edgeHandle_ = new EditorEdgeHandleController(deckHandleInputs(this, paperColorHex_), deps_.timers, this);
    providersListener_ = AiService::instance().onProvidersChanged([this] { recheckAiOffered(); });
    connect(this, &SlidesPresentationScreenState::canEditChanged, this, &SlidesPresentationScreenState::recheckAiOffered);
    connect(this, &SlidesPresentationScreenState::noteIdChanged, this, &SlidesPresentationScreenState::recheckAiOffered);
    // A note password set or removed meanwhile shows in the note's record.
    deps_.store->watch(this, [this](const QString& id) {
        if (id == noteId_) recheckAiOffered();
    });
    aiOfferedShown_ = aiOffered();
}

void SlidesPresentationScreenState::releaseAi() {
    if (providersListener_ >= 0) AiService::instance().removeListener(providersListener_);
    providersListener_ = -1;
    if (!aiChat_) return;
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
    // Only a panel that still shows this deck's chat goes with the screen;
    // one a note's pane took over stays.
    if (overlay.controller() == aiChat_) overlay.hide();
    aiChat_->dispose();
    delete aiChat_;
    aiChat_ = nullptr;
}

void SlidesPresentationScreenState::recheckAiOffered() {
    const bool now = aiOffered();
    if (now == aiOfferedShown_) return;
    aiOfferedShown_ = now;
    // A chat left open for a deck that no longer offers it is closed.
    if (!now && aiChat_ && AiChatOverlayManager::instance().controller() == aiChat_) AiChatOverlayManager::instance().hide();
    Q_EMIT aiOfferedChanged();
}

bool SlidesPresentationScreenState::aiAvailable() const {
    return deps_.hasAiProvider() && !deps_.hasNotePassword(noteId_);
}

QObject* SlidesPresentationScreenState::edgeHandleObject() const { return edgeHandle_; }

void SlidesPresentationScreenState::setPaperColorHex(const QString& hex) {
    if (hex == paperColorHex_) return;
    paperColorHex_ = hex;
    edgeHandle_->setInputs(deckHandleInputs(this, hex));
    Q_EMIT paperColorHexChanged();
}

void SlidesPresentationScreenState::openAi() {
    if (!aiOffered()) return;
    if (!aiChat_) {
        aiChat_ = new AiChatController(nullptr, deps_.timers);
        AiChatController& c = *aiChat_;
        c.getNoteId = [this] { return noteId_; };
        c.getNoteTitle = [this] { return noteTitle_; };
        c.getNoteContent = [] { return QString(); };
        c.getSelectedText = [] { return QString(); };
        c.hasSelection = [] { return false; };
        c.getAiLanguageCode = [this] { return aiLanguageCode_.isEmpty() ? effectiveAiLanguageCode() : aiLanguageCode_; };
    }
    if (aiChat_->chips().isEmpty()) aiChat_->toggleChip(ContextChipType::currentNote);
    const SlideTheme& t = theme();
    AiChatOverlayManager::instance().toggle(aiChat_, t.foreground, t.background);
}
