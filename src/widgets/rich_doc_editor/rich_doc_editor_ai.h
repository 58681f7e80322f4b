#pragma once
// The editor's AI: the six writing actions and the four extractions with
// their result overlay, the free instruction's input, the template dialog,
// answers written back as one undo step where the action's selection was,
// ghost text after a pause at a paragraph's end, and AI graphs merged into
// a whiteboard block. A note with its own password never reaches the AI.
#include "core/ai/extraction/ai_extraction_service.h"
#include "core/ai/templates/ai_template_service.h"
#include "core/ai/writing/ai_writing_service.h"
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/nodes.h"
#include "utils/timer_source.h"
#include "widgets/ai/inline/ai_ghost_text_controller.h"
#include "widgets/ai/inline/ai_instruction_input_controller.h"
#include "widgets/ai/inline/ai_suggestion_controller.h"
#include "widgets/ai/inline/ai_template_dialog_controller.h"

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class RichDocEditorState;

// What the editor's AI asks of the AI layer: the app's services unless a
// test gives another (one whose streams it feeds piece by piece).
class EditorAiBackend {
public:
    virtual ~EditorAiBackend() = default;
    virtual bool providerConfigured() const;
    virtual AiWritingHandle request(AiWritingAction action, std::optional<QString> noteId,
                                    std::optional<QString> noteTitle, QString text, AiWritingOptions options);
    virtual AiWritingHandle requestWithHistory(AiWritingAction action, QString instruction, QList<AiMessage> history,
                                               std::optional<QString> noteId);
    virtual AiWritingHandle requestCompletion(QString context, std::optional<QString> noteId,
                                              std::optional<QString> noteTitle);
    virtual void cancelWriting(const QString& jobId);
    virtual AiExtractionHandle extract(QString content, std::optional<QString> noteId,
                                       std::optional<QString> noteTitle, AiExtractionType type);
    virtual void cancelExtraction(const QString& jobId);
    virtual std::optional<AiTranslateLanguage> translateTarget() const;
    virtual void setTranslateTarget(AiTranslateLanguage language);
    virtual QList<RagSource> lastRagSources() const;
    virtual AiTemplateService& templates();
};

class EditorAi : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kGhostIdle{1500};
    static constexpr std::chrono::milliseconds kGhostHide{8000};

    explicit EditorAi(RichDocEditorState& state);
    ~EditorAi() override;

    void setBackend(std::shared_ptr<EditorAiBackend> backend);
    EditorAiBackend& backend() const { return *backend_; }
    // The AI button and rows show with a provider (the writing rows, not for
    // a note with its own password).
    bool aiWritingAvailable() const;

    // ---- Writing actions and extractions ------------------------------------
    struct LaunchOptions {
        QString customInstruction;
        std::optional<QString> preSelectedText;
        // Given (even as none) for a free instruction: the selection when its input opened.
        std::optional<std::optional<docedit::DocumentSelection>> preSelection;
        std::optional<AiTranslateLanguage> targetLanguage;
    };
    void launchAiWritingAction(AiWritingAction action, LaunchOptions options = {});
    // Opens the instruction input; its OK launches the free instruction.
    void showAiCustomInstructionDialog();
    // A translation towards the remembered target, else the locale's default.
    void showAiTranslateLanguageDialog();
    static AiTranslateLanguage defaultTranslateTarget(const QLocale& locale);
    // The caret's block and up to five blocks before it, joined by line breaks.
    QString contextBeforeCursor(const docedit::DocumentSelection& selection) const;
    // "keyPoints", "actionItems", "outline" or "summaryCard"; another key does nothing.
    void launchAiExtraction(const QString& key);
    // Opens the template dialog; Insert puts its Markdown at the caret.
    void showAiTemplateDialog(std::function<void(const QString&)> onNewNote = {});
    // The answer as blocks at the selection (none: the composer's), one undo step.
    void applyAiWriteback(const QString& text, const std::optional<docedit::DocumentSelection>& selection);
    // The template dialog's text as inserted: trimmed, a whole fenced block unwrapped.
    static QString unwrapTemplateText(const QString& text);

    // The open overlays (null when none).
    AiSuggestionController* suggestion() const { return suggestion_; }
    AiInstructionInputController* instructionInput() const { return instruction_; }
    AiTemplateDialogController* templateDialog() const { return templateDialog_; }
    // What Apply writes: the answer of the latest request of the open overlay.
    const QString& streamBuffer() const { return streamBuffer_; }
    // The job whose answer fills the buffer; empty when none runs.
    QString runningJobId() const { return running_.jobId; }

    // ---- Whiteboards ----------------------------------------------------------
    QStringList canvasLabels() const;
    // False when the graph has no nodes (checked before a block is made);
    // throws TypeError for a malformed one.
    bool addAiCanvasData(const QVariantMap& graph);

    // ---- Ghost text -------------------------------------------------------------
    bool isGhostTextEnabled() const;
    // Every key the handler passes on: what is shown goes, the pause starts again.
    void resetGhostTextTimer();
    void tryShowGhostText();
    bool isCaretAtLineOrParagraphEnd(const docedit::DocumentPosition& caret) const;
    QString ghostTextContext(const docedit::DocumentPosition& caret) const;
    void showGhostTextAtCursor(const QString& text);
    void acceptGhostText(const QString& text);
    void dismissGhostText();
    // A scroll of the editor removes a shown suggestion.
    void onScroll();
    AiGhostTextController& ghost() { return ghost_; }
    bool ghostVisible() const { return ghost_.isVisible(); }
    QString ghostRequestId() const { return ghostRequestId_.value_or(QString()); }
    bool ghostTimerRunning() const { return bool(ghostTimer_); }

    // A menu's AI entry: the context menu's ("aiRewrite", "aiKeyPoints", ...),
    // the selection toolbar's and the AI menu's ("rewrite", "extractKeyPoints", ...).
    // False for an id that is none of them.
    bool runMenuAction(const QString& id);

    // Teardown: overlays close (none can write afterwards), jobs stop.
    void teardown();

Q_SIGNALS:
    // An overlay opened or closed.
    void overlaysChanged();

private:
    struct Running {
        QString jobId;
        AiTextStreamPtr stream;
        int listenId = 0;
        bool extraction = false;
    };
    // Stops the job whose answer fills the buffer and stops listening to it.
    void stopRunning();
    // Follows a new job: its pieces fill the (emptied) buffer.
    void followRunning(const AiTextHandle& handle, bool extraction);
    void closeSuggestion();
    void showSnack(const QString& message);
    QPointF overlayAnchor() const;
    // The panels' colours: the note's paper and ink, else the theme's.
    QColor panelPaper() const;
    QColor panelInk() const;
    bool noteLocked() const;
    void writeBack(QList<docedit::NodePtr> nodes, const docedit::DocumentSelection& target);
    void finishGhostRequest();
    void insertTemplateResult(const std::optional<QString>& result);

    RichDocEditorState& s_;
    std::shared_ptr<EditorAiBackend> backend_;

    QPointer<AiSuggestionController> suggestion_;
    QPointer<AiInstructionInputController> instruction_;
    QPointer<AiTemplateDialogController> templateDialog_;
    std::optional<docedit::DocumentSelection> templateSelection_;
    QString streamBuffer_;
    Running running_;

    AiGhostTextController ghost_;
    std::unique_ptr<TimerSource::Handle> ghostTimer_;
    std::unique_ptr<TimerSource::Handle> ghostHideTimer_;
    std::optional<QString> ghostRequestId_;
    AiTextStreamPtr ghostStream_;
    int ghostListenId_ = 0;
    int ghostGeneration_ = 0;
    bool tornDown_ = false;
};
