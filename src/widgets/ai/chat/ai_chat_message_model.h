#pragma once
// The conversation as the chat panel lists it: one row per message with the
// view it takes (a bubble, a card, a system line, the template picker) and,
// for answers, the Markdown read into our own blocks (rich runs, code,
// rules): raw HTML stays text and no picture is fetched from the network.
// Rows follow the chat by message id, so a streaming answer redraws its own
// row only.
#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "markdown/chat_answer_blocks.h"
#include "widgets/ai/chat/ai_chat_controller.h"
struct ChatMessage;

class AiChatMessageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool waitingApproval READ waitingApproval NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // "user", "assistant", "system", "tool", "result", "plan", "confirm", "templatePicker".
        KindRole,
        ContentRole,
        BlocksRole,
        StreamingRole,
        ErrorRole,
        // A confirm card still waiting for its answer.
        WaitingRole,
        // Result card: success, message.
        SuccessRole,
        // Plan card: the tools in order.
        PlanRole,
        // An answer that "Apply to Note" can put in place of the note: one
        // made by a template, or any while the chat is in template mode.
        ApplicableRole,
        // An answer made by a template: its actions are Apply, Copy, New Note
        // with Content and Word only.
        TemplateAnswerRole,
        // The list a finished answer shows in place of its text: "titles",
        // "tags", "related" or empty.
        SuggestionKindRole,
        // Titles to apply: {title, reason}.
        TitleSuggestionsRole,
        // Tags to confirm or reject: {tagId, name, percent, reason, isNew, source}.
        TagRecommendationsRole,
        // Notes to open: {noteId, title, percent}.
        RelatedNotesRole,
    };

    explicit AiChatMessageModel(QObject* parent = nullptr);

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    void setController(AiChatController* controller);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    bool waitingApproval() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString kindOf(const ChatMessage& message);
    // Which list the answer shows, by its type and what is still pending for
    // it; none while it streams or when its list is empty.
    static QString suggestionKindOf(const ChatMessage& message, const std::optional<QStringList>& titles,
                                    const std::optional<QList<TagRecommendation>>& tags);
    // The reason the answer's own text gives a title: its first numbered bold
    // line naming exactly that title; empty when there is none.
    static QString titleReasonIn(const QString& content, const QString& title);
    // A tag's confidence cut toward zero, a note's similarity rounded, as whole percentages.
    static int tagPercent(double confidence);
    static int similarityPercent(double similarity);

    Q_INVOKABLE void approve();
    Q_INVOKABLE void reject();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void copyText(const QString& text) const;
    // The answer into the note at its caret.
    Q_INVOKABLE void insertIntoNote(const QString& messageId) const;
    // The answer in place of the note's selection, offered while there is one.
    Q_INVOKABLE bool canReplaceSelection() const;
    Q_INVOKABLE void replaceSelection(const QString& messageId) const;
    // A new note holding the answer, offered where the page makes notes.
    Q_INVOKABLE bool canMakeNote() const;
    Q_INVOKABLE void newNoteWithAnswer(const QString& messageId) const;
    // The answer at the end of a note the user picks, where the page can.
    Q_INVOKABLE bool canAppend() const;
    Q_INVOKABLE void appendToNote(const QString& messageId) const;
    // The answer saved as a Word document, where a save dialog exists.
    Q_INVOKABLE bool canExportWord() const;
    Q_INVOKABLE void exportToWord(const QString& messageId);
    // The answer in place of the note (the former text kept below it); a
    // refusal is told as a notice.
    Q_INVOKABLE void applyToNote(const QString& messageId) const;
    // A reminder titled from the answer, where the page makes reminders.
    Q_INVOKABLE bool canCreateReminder() const;
    Q_INVOKABLE void createReminder(const QString& messageId) const;
    // The lists' actions: a title for the note, a tag added or turned down
    // (its chip leaves the list), a related note opened.
    Q_INVOKABLE void applyTitle(const QString& title) const;
    Q_INVOKABLE void confirmTag(const QString& messageId, const QString& tagId) const;
    Q_INVOKABLE void rejectTag(const QString& messageId, const QString& tagId) const;
    Q_INVOKABLE void openRelatedNote(const QString& noteId) const;

Q_SIGNALS:
    void controllerChanged();
    void textColorChanged();
    void countChanged();

private:
    struct Row {
        QString id;
        QString content;
        bool streaming = false;
        bool waiting = false;
        bool hasError = false;
        bool applicable = false;
        // What the answer's list still holds, so a chip taken away redraws the row.
        QString pending;
    };
    void sync();
    void notice(const QString& text, int ms) const;
    // The text of the message with that id; none when it is gone.
    std::optional<QString> contentOf(const QString& messageId) const;
    Row rowOf(const ChatMessage& m, bool waiting) const;

    QPointer<AiChatController> controller_;
    QMetaObject::Connection listening_;
    QColor textColor_ = Qt::black;
    QList<Row> rows_;
    // An answer's blocks by its text: a finished message is read once.
    mutable QHash<QString, QVariantList> blocksCache_;
    // A streaming answer's settled start and its blocks, by message id: each
    // batch reads only the part after it, so a long answer costs per batch
    // what its last block does, not all it holds.
    mutable QHash<QString, ChatAnswerStreamReader> streamed_;
    QVariantList streamingBlocks(const ChatMessage& m) const;
};
