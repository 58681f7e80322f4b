#pragma once
// The card in the conversation that lists the built-in AI templates, two to
// a row, narrowed by a category chip and a search text; choosing one has the
// chat reorganise the note with it. Without an AI provider the cards are
// shown dimmed and take no choice.
#include "core/ai/templates/ai_template_service.h"
#include "widgets/ai/chat/ai_chat_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

// The templates of `all` in their order, of `category` unless it is "all",
// whose English name or description (lower-cased) or Chinese name or
// description contains the lower-cased `query`; a blank query keeps all.
QList<AiTemplate> filterTemplates(const QList<AiTemplate>& all, const QString& category, const QString& query);

class AiChatTemplatePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    // [{"key", "label"}], "all" first.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    // [{"id", "name", "emoji", "color"}] of the filtered templates.
    Q_PROPERTY(QVariantList templates READ templates NOTIFY changed)
    Q_PROPERTY(bool aiAvailable READ aiAvailable NOTIFY changed)

public:
    explicit AiChatTemplatePicker(QObject* parent = nullptr);

    QObject* controllerObject() const { return controller_.data(); }
    void setControllerObject(QObject* controller);
    QString query() const { return query_; }
    // Kept trimmed.
    void setQuery(const QString& text);
    QString category() const { return category_; }
    void setCategory(const QString& key);
    QVariantList categories() const;
    QVariantList templates() const;
    bool aiAvailable() const;

    // The template with that id handed to the chat; nothing without AI.
    Q_INVOKABLE void choose(const QString& id);

Q_SIGNALS:
    void changed();

private:
    QPointer<AiChatController> controller_;
    QString query_;
    QString category_ = QStringLiteral("all");
};
