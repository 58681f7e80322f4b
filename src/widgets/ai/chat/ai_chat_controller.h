#pragma once
// The chat that belongs to one editor pane. The pane installs the callbacks
// through which the chat reads and changes the open note, the tag store and
// the settings; they read the pane at the moment they are called, so they
// follow whichever note the pane shows. A callback left empty makes its
// operation do nothing.
#include "core/ai/agent/adapters/tool_calling_adapter.h"
#include "core/ai/agent/agent_orchestrator.h"
#include "core/actions/action_registry.h"
#include "widgets/ai/chat/chat_session.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class NoteEntry;

class AiChatController : public QObject {
    Q_OBJECT

public:
    static constexpr int kRagTopKMin = 1;
    static constexpr int kRagTopKMax = 50;
    static constexpr double kRailMin = 200;
    static constexpr double kRailMax = 400;

    explicit AiChatController(QObject* parent = nullptr);

    // ---- What the pane installs ----------------------------------------------
    std::function<QString()> getNoteContent;
    std::function<QString()> getSelectedText;
    std::function<QString()> getNoteTitle;
    std::function<QString()> getNoteId;
    std::function<QString()> getVaultPath;
    std::function<void(const QString&)> insertAtCursor;
    std::function<void(const QString&)> replaceSelection;
    std::function<void(const QStringList&)> setNoteTags;
    std::function<void(const QString&)> setNoteTitle;
    std::function<QHash<QString, std::shared_ptr<NoteEntry>>()> getNoteIndex;
    std::function<bool()> hasSelection;
    std::function<QString()> getTranslateTargetLang;
    std::function<void(const QString&)> onTranslateLanguageChanged;
    std::function<QString()> getAiLanguageCode;
    // The answer and the note's content before it.
    std::function<void(const QString& answer, const QString& former)> adoptToCurrentNote;
    // "data:<mime>;base64,…" of the note's first pictures.
    std::function<QCoro::Task<QStringList>()> getImageResources;
    std::function<void(const QString& noteId)> openNote;
    std::function<void()> saveDocument;
    std::function<std::optional<QStringList>()> getCanvasLabels;
    std::function<QStringList()> getNoteTags;
    std::function<void(const QString& tag)> addTagToNote;
    std::function<void(const QString& tag)> rejectTagSuggestion;
    std::function<void(const QString& title)> applyTitle;
    std::function<void(int)> onRagTopKChanged;
    std::function<void(bool)> onActionsExpandedChanged;
    std::function<void(double)> onHistoryRailWidthChanged;
    std::function<bool()> isGhostTextEnabled;
    std::function<bool()> isRagWritingEnabled;
    std::function<bool()> isTagAssistantEnabled;
    std::function<void()> toggleGhostText;
    std::function<void()> toggleRag;
    std::function<void()> toggleTagAssistant;
    // The vault's reminders as Markdown tables, and a reminder made from a title.
    std::function<QString()> buildReminderContextForAi;
    std::function<void(const QString& title)> aiCreateReminder;
    // Asked before an action that is not safe runs; none declines.
    AgentOrchestrator::ApprovalFn approve;

    // The system prompt's reminder section: the tables as data the model
    // must not take instructions from; none when there are no reminders
    // ("No reminders available." is the chat's error then).
    std::optional<QString> reminderDataPrompt() const;

    // ---- Values ------------------------------------------------------------------
    int ragTopK() const { return ragTopK_; }
    // Clamped to 1..50, reported through its callback.
    void setRagTopK(int value);
    bool actionsExpanded() const { return actionsExpanded_; }
    void setActionsExpanded(bool value);
    double historyRailWidth() const { return historyRailWidth_; }
    // Clamped to 200..400; reported only when it changed.
    void setHistoryRailWidth(double value);
    int maxToolRounds = 10;
    int contextCharLimit = 8000;

    // ---- Tool calling ----------------------------------------------------------
    // Makes the action executor and the agent loop over the AI service.
    void initToolCalling(std::shared_ptr<ToolCallingAdapter> adapter, std::shared_ptr<ActionRegistry> registry);
    bool toolCallingEnabled = false;
    const std::shared_ptr<ToolCallingAdapter>& toolAdapter() const { return adapter_; }
    const std::shared_ptr<ActionRegistry>& toolRegistry() const { return registry_; }
    AgentOrchestrator* agent() const { return agent_.get(); }

    // ---- Conversation ------------------------------------------------------------
    QList<ChatMessage>& messages() { return messages_; }
    const QList<ChatMessage>& messages() const { return messages_; }
    const QList<ContextChip>& chips() const { return chips_; }
    // Removes the chip of that type, else adds it.
    void toggleChip(ContextChipType type);
    // The current-note chip takes the note's present title and text.
    void refreshCurrentNoteChip();
    // What another controller held (the floating chat moved over).
    void adoptConversation(const AiChatController& from);
    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    ContextChip makeChip(ContextChipType type) const;

    int ragTopK_ = 10;
    bool actionsExpanded_ = false;
    double historyRailWidth_ = 240;
    std::shared_ptr<ToolCallingAdapter> adapter_;
    std::shared_ptr<ActionRegistry> registry_;
    std::shared_ptr<ActionExecutor> executor_;
    std::unique_ptr<AgentOrchestrator> agent_;
    QList<ChatMessage> messages_;
    QList<ContextChip> chips_;
};
