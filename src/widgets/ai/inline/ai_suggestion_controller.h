#pragma once
// The inline AI result overlay's state: the answer as it streams in, its
// error, the in-place edit, the language picker of a translation and the
// follow-up conversation. It never edits the document: Apply, Apply Edit,
// Reject, Retry, a language switch and follow-ups go back to the host
// through its callbacks, and the host hands new streams in. The view
// (AiSuggestionOverlay.qml) draws from it and calls its Q_INVOKABLEs.
#include "core/ai/ai_types.h"
#include "core/ai/rag/rag_service.h"
#include "core/ai/writing/ai_text_broadcast.h"
#include "core/ai/writing/ai_writing_service.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AiSuggestionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editor")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(bool streaming READ isStreaming NOTIFY changed)
    Q_PROPERTY(bool followUpStreaming READ isFollowUpStreaming NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorShown READ errorShown NOTIFY changed)
    Q_PROPERTY(bool editing READ isEditing NOTIFY changed)
    Q_PROPERTY(QString editText READ editText WRITE setEditText NOTIFY changed)
    Q_PROPERTY(bool canAct READ canAct NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool hasLanguagePicker READ hasLanguagePicker CONSTANT)
    Q_PROPERTY(bool languagePickerOpen READ languagePickerOpen NOTIFY changed)
    Q_PROPERTY(QString currentLanguageLabel READ currentLanguageLabel NOTIFY changed)
    Q_PROPERTY(int currentLanguageIndex READ currentLanguageIndex NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    Q_PROPERTY(bool followUpMode READ followUpMode NOTIFY changed)
    Q_PROPERTY(bool showsConversation READ showsConversation NOTIFY changed)
    Q_PROPERTY(QVariantList conversation READ conversationForView NOTIFY changed)
    Q_PROPERTY(QString followUpText READ followUpText NOTIFY changed)
    Q_PROPERTY(QStringList sourceTitles READ sourceTitles NOTIFY changed)
    Q_PROPERTY(bool dismissed READ isDismissed NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor CONSTANT)
    Q_PROPERTY(QPointF anchor READ anchor CONSTANT)
    Q_PROPERTY(QPointF dragOffset READ dragOffset NOTIFY changed)

public:
    static constexpr double kWidth = 380;
    static constexpr double kMaxHeight = 420;
    static constexpr double kMargin = 8;
    static constexpr int kFadeMs = 200;
    static constexpr int kErrorChars = 100;
    static constexpr int kSourceTitleChars = 20;

    struct Callbacks {
        std::function<void()> onApply;
        std::function<void(const QString&)> onApplyText;
        std::function<void()> onDismiss;
        std::function<void()> onRetry;
        // Only a translation launched from the editor offers the picker.
        std::function<void(AiTranslateLanguage)> onTranslateLanguageChanged;
        // Only writing actions offer follow-ups; the history ends with the new question.
        std::function<void(const QString&, const QList<AiMessage>&)> onFollowUp;
    };

    AiSuggestionController(AiWritingAction action, QPointF anchor, QColor ink, QColor surface, AiTextStreamPtr stream,
                           Callbacks callbacks, std::optional<AiTranslateLanguage> currentLanguage = std::nullopt,
                           std::function<QList<RagSource>()> latestSources = {}, QObject* parent = nullptr);
    ~AiSuggestionController() override;

    // ---- The host's side ----------------------------------------------------
    // A retry or a language switch: the followed stream is dropped and the
    // answer starts again on this one.
    void updateStream(AiTextStreamPtr stream);
    // A follow-up's answer: the followed stream is dropped.
    void updateFollowUpStream(AiTextStreamPtr stream);
    // Removes the overlay without telling the host; once only.
    void dismiss();
    bool isDismissed() const { return dismissed_; }

    // ---- What the view shows --------------------------------------------------
    AiWritingAction action() const { return action_; }
    QString title() const;
    QString resultText() const { return result_; }
    bool isStreaming() const { return streaming_; }
    bool isFollowUpStreaming() const { return followUpStreaming_; }
    bool busy() const { return streaming_ || followUpStreaming_; }
    bool hasError() const { return hasError_; }
    QString errorMessage() const { return errorMessage_; }
    // The message cut to 100 characters and "...".
    QString errorShown() const;
    bool isEditing() const { return editing_; }
    QString editText() const { return editText_; }
    void setEditText(const QString& text);
    bool canAct() const { return !result_.isEmpty() && !busy(); }
    bool canRetry() const { return !busy(); }
    bool hasLanguagePicker() const;
    bool languagePickerOpen() const { return langPickerOpen_; }
    std::optional<AiTranslateLanguage> currentLanguage() const { return currentLang_; }
    QString currentLanguageLabel() const;
    int currentLanguageIndex() const;
    QVariantList languages() const;
    bool followUpMode() const { return followUpMode_; }
    bool showsConversation() const { return followUpMode_ && conversation_.size() > 1; }
    const QList<AiMessage>& conversation() const { return conversation_; }
    QVariantList conversationForView() const;
    QString followUpText() const { return followUpBuffer_; }
    const QList<RagSource>& sources() const { return sources_; }
    QStringList sourceTitles() const;
    QColor accentColor() const;
    // The interface language: the view picks its own labels by it.
    bool chinese() const;
    QColor inkColor() const { return ink_; }
    QColor surfaceColor() const { return surface_; }
    QPointF anchor() const { return anchor_; }
    QPointF dragOffset() const { return drag_; }
    // The panel's top-left in an overlay of that size with those insets.
    // `origin`: the overlay's top-left, globally (the anchor is global).
    Q_INVOKABLE QPointF placement(double overlayWidth, double overlayHeight, double topInset = 0,
                                  double bottomInset = 0, QPointF origin = {}) const;

    // ---- What the user does -------------------------------------------------
    Q_INVOKABLE void apply();
    Q_INVOKABLE void applyEdit();
    Q_INVOKABLE void reject();
    // The close button, Escape and a tap outside the panel.
    Q_INVOKABLE void close();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void startEdit();
    // The answer to the clipboard, without a message.
    Q_INVOKABLE void copy();
    Q_INVOKABLE void toggleLanguagePicker();
    Q_INVOKABLE void chooseLanguage(int index);
    // False when nothing was sent (blank, no follow-ups, an answer arriving).
    Q_INVOKABLE bool sendFollowUp(const QString& text);
    Q_INVOKABLE void dragBy(double dx, double dy);

Q_SIGNALS:
    void changed();

private:
    void follow(AiTextStreamPtr stream, bool followUp);
    void unfollow();
    void removeSelf();
    void touch() { Q_EMIT changed(); }

    AiWritingAction action_;
    QPointF anchor_;
    QColor ink_;
    QColor surface_;
    Callbacks callbacks_;
    std::function<QList<RagSource>()> latestSources_;

    AiTextStreamPtr followed_;
    int listenId_ = 0;
    // Bumped on every new stream: pieces of a dropped one still queued are ignored.
    int generation_ = 0;

    QString result_;
    bool streaming_ = true;
    bool hasError_ = false;
    QString errorMessage_;
    bool editing_ = false;
    QString editText_;
    std::optional<AiTranslateLanguage> currentLang_;
    bool langPickerOpen_ = false;
    QPointF drag_;
    QList<AiMessage> conversation_;
    bool followUpMode_ = false;
    QString followUpBuffer_;
    bool followUpStreaming_ = false;
    QList<RagSource> sources_;
    bool dismissed_ = false;
};

// The accent of the inline AI panels: dark on light paper, light on dark.
QColor aiInlineAccent(const QColor& paper);
// The label of the action's result panel in the interface language.
QString aiWritingActionLabel(AiWritingAction action);
