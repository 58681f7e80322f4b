#pragma once
// The chat's composer: the field's text, the sent-message history the arrow
// keys page through (as in a shell, with the typed draft kept), Enter to
// send, the stop while an answer streams, and the context chips' states.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "widgets/ai/chat/ai_chat_controller.h"

class AiChatInputState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY textChanged)
    Q_PROPERTY(int historyIndex READ historyIndex NOTIFY historyChanged)
    Q_PROPERTY(int historyCount READ historyCount NOTIFY historyChanged)
    Q_PROPERTY(QString historyLabel READ historyLabel NOTIFY historyChanged)
    Q_PROPERTY(bool streaming READ streaming NOTIFY stateChanged)
    Q_PROPERTY(bool directOn READ directOn NOTIFY stateChanged)
    Q_PROPERTY(bool currentNoteOn READ currentNoteOn NOTIFY stateChanged)
    Q_PROPERTY(bool selectionOn READ selectionOn NOTIFY stateChanged)
    Q_PROPERTY(bool allNotesOn READ allNotesOn NOTIFY stateChanged)
    Q_PROPERTY(QString topKBadge READ topKBadge NOTIFY stateChanged)
    Q_PROPERTY(QString selectionPreview READ selectionPreview NOTIFY stateChanged)

public:
    explicit AiChatInputState(QObject* parent = nullptr);

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    void setController(AiChatController* controller);
    AiChatController* controller() const { return controller_.data(); }

    QString text() const { return text_; }
    void setText(const QString& text);
    bool canSend() const { return !text_.trimmed().isEmpty(); }
    const QStringList& history() const { return history_; }
    int historyIndex() const { return historyIndex_; }
    int historyCount() const { return int(history_.size()); }
    // "2 / 5 ↑↓" while paging, counted from the newest.
    QString historyLabel() const;

    bool streaming() const;
    bool directOn() const;
    bool currentNoteOn() const;
    bool selectionOn() const;
    bool allNotesOn() const;
    // The all-notes chip's count while that chip is on; empty otherwise.
    QString topKBadge() const;
    // The selection chip's text cut to 200 characters; empty without one.
    QString selectionPreview() const;

    // A key pressed in the field with the caret at `cursorPosition`; true
    // when the input took it (Enter sends, the arrows page the history).
    Q_INVOKABLE bool handleKey(int key, int modifiers, int cursorPosition);
    // Sends the trimmed text; false when there was none.
    Q_INVOKABLE bool send();
    // The send button: stops a streaming answer, else sends.
    Q_INVOKABLE void pressSendButton();
    // "currentNote", "selection", "allNotes".
    Q_INVOKABLE void toggleChip(const QString& type);
    // The direct-chat chip: every chip off.
    Q_INVOKABLE void clearChips();
    Q_INVOKABLE void cycleTopK();

Q_SIGNALS:
    void controllerChanged();
    void textChanged();
    void historyChanged();
    void stateChanged();
    // The field puts its caret at the end of the recalled text.
    void caretToEnd();

private:
    void navigateHistory(int delta);
    void showText(const QString& text);

    QPointer<AiChatController> controller_;
    QMetaObject::Connection listening_;
    QString text_;
    QStringList history_;
    int historyIndex_ = -1;
    QString draft_;
};
