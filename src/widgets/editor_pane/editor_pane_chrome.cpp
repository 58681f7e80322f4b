// The pane's side of the chrome around the editor: what the header, the
// edge handle and the status row read of the note and the link index.
#include "widgets/editor_pane/editor_pane_state.h"

#include "widgets/editor_pane/editor_pane_ai.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"

#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "core/ai/ai_service.h"

QStringList EditorPaneState::headerTags() const { return args_.note ? args_.note->tags() : QStringList(); }

qreal EditorPaneState::createdMsValue() const {
    return args_.note && args_.note->meta().createdMs ? qreal(*args_.note->meta().createdMs) : -1;
}

QDateTime EditorPaneState::noteUpdated() const { return args_.note ? args_.note->updated() : QDateTime::fromMSecsSinceEpoch(0); }

int EditorPaneState::backlinkCount() const {
    const DerivedService& derived = DerivedService::instance();
    return args_.note && derived.isInitialized() ? derived.getInDegree(noteId()) : 0;
}

EditorEdgeHandleInputs EditorPaneState::edgeHandleInputs() {
    EditorEdgeHandleInputs in;
    in.toolbox = part<EditorPaneToolbox>()->controller();
    in.paperColorHex = args_.paperColorHex;
    in.showToolbox = true;
    // The AI zone only with a provider and a chat to open, and not for a note
    // with its own password. A tap opens the pane's chat, unless the host
    // places it itself.
    const bool ai = AiService::instance().provider() != nullptr && part<EditorPaneAi>()->aiChat() && !(args_.note && args_.note->meta().hasNp);
    in.showAi = ai;
    in.aiActive = ai;
    std::weak_ptr<bool> alive = alive_;
    in.onAiTap = [this, alive](QRectF at) {
        if (alive.expired()) return;
        if (args_.onAiChatAt) args_.onAiChatAt(at);
        else part<EditorPaneAi>()->openAiChatPanel();
    };
    in.onIntroShown = [this, alive] {
        if (alive.expired() || args_.appSettings.toolboxHandleIntroShown) return;
        if (args_.onToolboxIntroShown) {
            args_.appSettings.toolboxHandleIntroShown = true;
            args_.onToolboxIntroShown();
            return;
        }
        AppSettings next = args_.appSettings;
        next.toolboxHandleIntroShown = true;
        QCoro::connect(handleSettingsChanged(std::move(next)), this, [] {});
    };
    return in;
}
