#pragma once
// The quick-actions strip under the chat's title bar: the writing actions on
// the note or the selection, translation with its row of target languages,
// and a second row of the other quick actions. Each button prepares the
// chips its action needs and starts it on the chat.
#include "widgets/ai/chat/ai_chat_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class AiChatActionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(bool streaming READ streaming NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString savedLanguageCode READ savedLanguageCode NOTIFY changed)
    Q_PROPERTY(QString translateTip READ translateTip NOTIFY changed)
    Q_PROPERTY(bool languagesOpen READ languagesOpen NOTIFY changed)
    Q_PROPERTY(bool moreOpen READ moreOpen WRITE setMoreOpen NOTIFY changed)
    // The chat is in template mode: its answers can replace the note.
    Q_PROPERTY(bool templateActive READ templateActive NOTIFY changed)
    // [{"code", "label"}] in their declared order.
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    explicit AiChatActionsState(QObject* parent = nullptr);

    QObject* controllerObject() const { return controller_.data(); }
    void setControllerObject(QObject* controller);
    void setController(AiChatController* controller);

    bool streaming() const { return controller_ && controller_->isStreaming(); }
    // The editor's selection, or a selection chip with text.
    bool hasSelection() const;
    // The saved target, English for an unknown code.
    QString savedLanguageCode() const;
    QString translateTip() const;
    bool languagesOpen() const { return languagesOpen_; }
    bool moreOpen() const { return moreOpen_; }
    void setMoreOpen(bool open);
    QVariantList languages() const;

    Q_INVOKABLE void trigger(const QString& id);
    Q_INVOKABLE void translateNow();
    Q_INVOKABLE void toggleLanguages();
    Q_INVOKABLE void chooseLanguage(const QString& code);
    bool templateActive() const { return controller_ && controller_->templateMode(); }
    // Opens the template picker in the conversation, or closes it (and
    // template mode); nothing while an answer streams.
    Q_INVOKABLE void toggleTemplates();

Q_SIGNALS:
    void changed();

private:
    AiTranslateLanguage savedLanguage() const;

    QPointer<AiChatController> controller_;
    QMetaObject::Connection listening_;
    bool languagesOpen_ = false;
    bool moreOpen_ = false;
    QString pickerSelection_;
};
