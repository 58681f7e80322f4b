#pragma once
// The chat that belongs to one editor pane: the conversation, the context
// chips that choose what the next message carries, the saved session it is
// written to, and the callbacks through which it reads and changes the open
// note. The pane installs the callbacks; they read the pane at the moment
// they are called, so they follow whichever note the pane shows. A callback
// left empty reads as an empty value, and its operation does nothing.
//
// Views listen to `changed`; every change also pushes the save of the
// conversation 2 s back. Timers run on the given source, so tests drive them.
#include "core/actions/action_registry.h"
#include "core/actions/workspace_context.h"
#include "core/ai/agent/adapters/tool_calling_adapter.h"
#include "core/ai/agent/agent_orchestrator.h"
#include "core/ai/chat/chat_replies.h"
#include "core/ai/chat/chat_session.h"
#include "core/ai/templates/ai_template_service.h"
#include "core/ai/writing/ai_text_broadcast.h"
#include "core/ai/writing/ai_writing_service.h"
#include "core/tags/tag_recommendation.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AiChatHistoryService;
class AiService;
class NoteEntry;
class RagService;

// The sentence every chat prompt ends its first line with.
QString buildChatLanguageInstruction(const QString& languageCode);
// Ideographic spaces become blanks; trimmed.
QString normalizeChatMessageWhitespace(const QString& text);

class AiChatController : public QObject {
    Q_OBJECT
    // What the chat's views read; they change only through `changed`.
    Q_PROPERTY(bool streaming READ isStreaming NOTIFY changed)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY changed)
    Q_PROPERTY(bool actionsExpanded READ actionsExpanded WRITE setActionsExpandedAndNotify NOTIFY changed)
    Q_PROPERTY(double historyRailWidth READ historyRailWidth WRITE setHistoryRailWidthAndNotify NOTIFY changed)
    Q_PROPERTY(bool toolCallingEnabled MEMBER toolCallingEnabled NOTIFY changed)

public:
    static constexpr int kRagTopKMin = 1;
    static constexpr int kRagTopKMax = 50;
    static constexpr double kRailMin = 200;
    static constexpr double kRailMax = 400;
    static constexpr int kHistoryWindow = 20;
    static constexpr int kSummaryChars = 30000;
    static constexpr int kSummaryExcerpt = 300;
    static constexpr std::chrono::milliseconds kPersistDelay{2000};
    static constexpr std::chrono::milliseconds kStreamFlush{50};

    explicit AiChatController(QObject* parent = nullptr, std::shared_ptr<TimerSource> timers = TimerSource::system(),
                              std::shared_ptr<const Clock> clock = Clock::system());
    ~AiChatController() override;

    // ---- What the pane installs ----------------------------------------------
    std::function<QString()> getNoteContent;
    std::function<QString()> getSelectedText;
    std::function<QString()> getNoteTitle;
    std::function<QString()> getNoteId;
    // The conversation is saved only while this gives a folder.
    std::function<QString()> getVaultPath;
    std::function<void(const QString&)> insertAtCursor;
    std::function<void(const QString&)> replaceSelection;
    std::function<void(const QStringList&)> setNoteTags;
    std::function<void(const QString&)> setNoteTitle;
    std::function<void(QString noteId, QList<Decoration> decorations)> applyDecorations;
    std::function<QHash<QString, std::shared_ptr<NoteEntry>>()> getNoteIndex;
    std::function<bool()> hasSelection;
    std::function<QString()> getTranslateTargetLang;
    std::function<void(const QString&)> onTranslateLanguageChanged;
    std::function<QString()> getAiLanguageCode;
    std::function<void(const QString& content)> createNoteWithContent;
    std::function<void(const QString& content)> appendContentToNote;
    std::function<void(const QString& title)> aiCreateReminder;
    // A short notice under the chat (a snack bar), shown for `ms`.
    std::function<void(const QString& text, int ms)> showNotice;
    // The vault's reminders as Markdown tables.
    std::function<QString()> buildReminderContextForAi;
    // The answer and the note's content before it.
    std::function<void(const QString& answer, const QString& former)> adoptToCurrentNote;
    // "data:<mime>;base64,…" of the note's first pictures.
    std::function<QCoro::Task<QStringList>()> getImageResources;
    // Notes related to the open one by embeddings: (note id, score 0..1).
    std::function<QCoro::Task<QList<QPair<QString, double>>>()> findRelatedNotes;
    std::function<void(const QString& noteId)> openNote;
    std::function<QCoro::Task<void>()> refreshLibrary;
    std::function<void()> saveDocument;
    std::function<QCoro::Task<std::optional<QString>>(QString noteId, QString format)> exportNote;
    std::function<QCoro::Task<int>(QString filePath)> importNotes;
    std::function<QCoro::Task<std::optional<bool>>(Json canvas)> insertCanvas;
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
    std::function<void()> openAiSettings;
    std::function<void()> rebuildEmbeddingIndex;
    std::function<void()> toggleVision;
    std::function<bool()> isVisionEnabled;

    // Where sessions are kept, whose vault id they carry and who answers;
    // the shared store, the open vault and the AI service unless a test puts
    // others in.
    AiChatHistoryService* history = nullptr;
    RagService* rag = nullptr;
    AiService* ai = nullptr;
    std::function<QString(const QString& vaultPath)> vaultIdOf;

    // The system prompt's reminder section; none when there are no reminders.
    std::optional<QString> reminderDataPrompt() const;

    // ---- Values ------------------------------------------------------------------
    int ragTopK() const { return ragTopK_; }
    // Clamped to 1..50, reported through its callback, notified.
    void setRagTopK(int value);
    // The all-notes chip's badge: 3, 5, 10, 15, 20 and round again.
    void cycleRagTopK();
    bool actionsExpanded() const { return actionsExpanded_; }
    void setActionsExpanded(bool value);
    void setActionsExpandedAndNotify(bool value);
    double historyRailWidth() const { return historyRailWidth_; }
    // Clamped to 200..400; reported only when it changed.
    void setHistoryRailWidth(double value);
    void setHistoryRailWidthAndNotify(double value);
    int maxToolRounds = 10;
    int contextCharLimit = 8000;

    // ---- Tool calling ----------------------------------------------------------
    // Makes the action executor and the agent loop over the AI service.
    void initToolCalling(std::shared_ptr<ToolCallingAdapter> adapter, std::shared_ptr<ActionRegistry> registry);
    bool toolCallingEnabled = false;
    const std::shared_ptr<ToolCallingAdapter>& toolAdapter() const { return adapter_; }
    const std::shared_ptr<ActionRegistry>& toolRegistry() const { return registry_; }
    AgentOrchestrator* agent() const { return agent_.get(); }
    ActionExecutor* executor() const { return executor_.get(); }
    bool hasPendingApproval() const { return pendingApproval_ != nullptr; }
    // The approval card's answer; a second answer to one approval is ignored.
    void resolvePendingApproval(bool approved);
    bool canUndoAction() const;
    QCoro::Task<bool> undoLastAction();

    // ---- Conversation ------------------------------------------------------------
    QList<ChatMessage>& messages() { return messages_; }
    const QList<ChatMessage>& messages() const { return messages_; }
    const QList<ContextChip>& chips() const { return chips_; }
    bool isStreaming() const { return isStreaming_; }
    bool isEmpty() const { return messages_.isEmpty(); }
    // The chat belongs to an open note.
    bool hasNote() const { return getNoteId && !getNoteId().isEmpty(); }
    const std::optional<QString>& sessionId() const { return sessionId_; }
    const std::optional<QString>& customTitle() const { return customTitle_; }
    bool templateMode() const { return templateMode_; }
    // The AI service has a main provider.
    bool hasProvider() const;
    const QString& templateSourceContent() const { return templateSourceContent_; }

    // Removes the chips of that type, else adds the chip toggling on gives.
    void toggleChip(ContextChipType type);
    // Replaces the chips of its type and removes those it conflicts with.
    void addChip(ContextChip chip);
    void removeChip(ContextChipType type);
    // The current-note chip takes the note's present title and text.
    void refreshCurrentNoteChip();
    void refreshSelectionChip();
    // What another controller held (the floating chat moved over), with its
    // session, so the conversation keeps being saved as the same one.
    void adoptConversation(const AiChatController& from);
    void applyCustomTitleIfActive(const QString& sessionId, const QString& title);
    // Tells the views, then pushes the save back.
    void notifyListeners();

    // ---- Sending ---------------------------------------------------------------
    // A typed message: over all notes when an all-notes chip is on.
    void submit(const QString& text);
    QCoro::Task<void> sendMessage(QString text);
    QCoro::Task<void> sendWithRag(QString question);
    // One-click requests: "continueWriting", "rewrite", "translate", … .
    void sendQuickAction(const QString& id, std::optional<QString> preSelectedText = std::nullopt,
                         std::optional<AiTranslateLanguage> targetLanguage = std::nullopt);
    // The user's stop: ends the answer or the tool turn where it stands.
    Q_INVOKABLE void stopStreaming();
    // A quick action by its id, as the panel's buttons send it.
    Q_INVOKABLE void runQuickAction(const QString& id) { sendQuickAction(id); }
    QString buildSystemPrompt(const QList<ContextChip>& chips) const;
    // What the next request carries as history (the newest message left out).
    QList<AiMessage> toAiHistory() const;

    // ---- Sessions and templates ------------------------------------------------
    void loadSession(const ChatSession& session);
    Q_INVOKABLE void startNewSession();
    // The saved session was deleted (none: all were): the open conversation
    // lets go of it unsaved, and later messages start a new session.
    void detachSession(const std::optional<QString>& deletedId);
    // Saves at once; the snapshot is taken before anything waits.
    QCoro::Task<bool> persistNow();
    // The pending save now, before the conversation is handed on.
    void flushSave();
    void exitTemplateMode();
    void showTemplatePicker();
    QCoro::Task<void> applyTemplate(AiTemplate tmpl);
    // Whether "Apply to Note" may replace the note with this answer, and the
    // reason shown when it may not.
    std::optional<QString> applyRefusal(const ChatMessage& message) const;
    // "Apply to Note": hands the answer and the note's former text to the
    // pane; gives the refusal instead for an answer made from a cut note.
    std::optional<QString> applyToNote(const QString& messageId);

    // ---- Suggestions -------------------------------------------------------------
    std::optional<QList<TagRecommendation>> getPendingTagRecommendations(const QString& messageId) const;
    std::optional<QStringList> getPendingTitleSuggestions(const QString& messageId) const;
    void confirmTagFromChat(const QString& messageId, const QString& tagId);
    void rejectTagFromChat(const QString& messageId, const QString& tagId);
    void applyTitleFromChat(const QString& title);

    // The last save, answers every waiting approval "rejected", and lets go
    // of the callbacks; the owner calls it while its callbacks still work
    // (destroying the controller stops everything but saves nothing).
    // `keepMessages`: the floating chat carries them on.
    void dispose(bool keepMessages = false);
    bool isDisposed() const { return disposed_; }

Q_SIGNALS:
    void changed();
    // A save reached the store: the history lists it.
    void sessionSaved();

private:
    struct Stream;
    struct Turn;
    struct Approval;

    QString nextId() { return QStringLiteral("chat_%1").arg(idCounter_++); }
    QString newSessionId() const;
    std::optional<ContextChip> createChipForType(ContextChipType type) const;
    QList<ContextChip> snapshotChips() const;
    static bool isPersistable(const ChatMessage& m);
    void schedulePersist();
    ChatMessage* messageById(const QString& id);
    void addErrorMessage(const QString& text);
    void appendMessage(ChatMessage m);
    QString text(const QString& en, const QString& zh) const;
    bool zh() const;

    // Answers.
    void handleStream(AiTextStream stream, const QString& messageId);
    void handleBroadcast(const AiTextHandle& handle, const QString& messageId);
    void onPiece(quint64 generation, const QString& messageId, const QString& piece);
    void onStreamEnd(quint64 generation, const QString& messageId, std::exception_ptr error);
    QCoro::Task<void> followStream(AiTextStream stream, QString messageId, quint64 generation, AiCancelToken cancel);
    void cancelRunning();
    void finishCurrentStream();
    void streamPlainRequest(AiRequest request);
    void sendWithNotesSummary(const QString& question, const QHash<QString, std::shared_ptr<NoteEntry>>& notes);
    QString failureText(std::exception_ptr error) const;

    // Tool turns.
    bool canUseToolCalling() const;
    QCoro::Task<void> sendMessageWithTools(QString text);
    bool handleAgentEvent(const AgentEvent& event);
    QCoro::Task<bool> handleToolApproval(ActionDefPtr action, std::optional<ActionPreview> preview, ActionSafety safety);
    void rejectPendingApproval();
    WorkspaceContext buildWorkspaceContext() const;

    // Quick actions.
    QCoro::Task<void> sendTitleSuggestionAction();
    QCoro::Task<void> sendTagSuggestionAction();
    QCoro::Task<void> sendRelatedNotesAction();
    void sendReminderAction(const QString& id);
    void startQuickAnswer(const QString& id, const QString& source, const QString& selected,
                          std::optional<AiTranslateLanguage> language);

    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    int ragTopK_ = 5;
    bool actionsExpanded_ = false;
    double historyRailWidth_ = 240;
    std::shared_ptr<ToolCallingAdapter> adapter_;
    std::shared_ptr<ActionRegistry> registry_;
    std::shared_ptr<ActionExecutor> executor_;
    // Shared with a running turn, which a new set-up or dispose must not pull from under it.
    std::shared_ptr<AgentOrchestrator> agent_;

    QList<ChatMessage> messages_;
    QList<ContextChip> chips_;
    bool isStreaming_ = false;
    std::optional<QString> activeJobId_;
    int idCounter_ = 0;
    std::optional<QString> sessionId_;
    std::optional<QDateTime> sessionCreatedAt_;
    std::optional<QString> customTitle_;
    // The vault the session was first saved into: it is never written into
    // another, even when the pane's vault changed under a floating chat.
    std::optional<QString> sessionVault_;
    std::unique_ptr<TimerSource::Handle> persistTimer_;
    bool disposed_ = false;
    QString templateSourceContent_;
    bool templateMode_ = false;
    std::unique_ptr<TimerSource::Handle> streamFlushTimer_;
    std::shared_ptr<Stream> stream_;
    std::shared_ptr<Turn> turn_;
    std::shared_ptr<Approval> pendingApproval_;
    quint64 generation_ = 0;
    QHash<QString, QList<TagRecommendation>> pendingTagRecommendations_;
    QHash<QString, QStringList> pendingTitleSuggestions_;
    // Template answers made from a note longer than the prompt could hold.
    QSet<QString> cutTemplateReplies_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
