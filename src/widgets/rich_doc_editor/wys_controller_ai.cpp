// The handle's in-editor AI commands: each reaches the attached editor's AI
// while it is mounted, and does nothing otherwise.
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

void WysController::launchAiWriting(AiWritingAction action) {
    if (state_ && state_->mounted()) state_->ai().launchAiWritingAction(action);
}

void WysController::launchAiExtraction(const QString& kind) {
    if (state_ && state_->mounted()) state_->ai().launchAiExtraction(kind);
}

void WysController::showAiCustomInstructionDialog() {
    if (state_ && state_->mounted()) state_->ai().showAiCustomInstructionDialog();
}

void WysController::showAiTranslateDialog() {
    if (state_ && state_->mounted()) state_->ai().showAiTranslateLanguageDialog();
}

void WysController::showAiTemplateDialog() {
    if (state_ && state_->mounted()) state_->ai().showAiTemplateDialog(state_->params().onNewNoteWithContent);
}

bool WysController::runAiMenuAction(const QString& id) {
    return state_ && state_->mounted() && state_->ai().runMenuAction(id);
}
