#pragma once
// The saved conversations of the open vault as the history page lists them:
// open one into the chat, rename it inline, delete it after a confirmation,
// or clear them all after the confirmation bar. Deleting the conversation
// the chat holds (or clearing all) lets the chat go of it, so no later save
// brings it back.
#include "core/ai/chat/chat_session.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "widgets/ai/chat/ai_chat_controller.h"
class AiChatHistoryService;

class AiChatHistoryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // [{"id", "title", "time", "count", "opening", "renaming", "confirmDelete"}]
    Q_PROPERTY(QVariantList sessions READ sessions NOTIFY changed)
    Q_PROPERTY(bool confirmClearAll READ confirmClearAll NOTIFY changed)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY changed)
    // A delete or clear that failed, in the interface's language; empty otherwise.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)

public:
    explicit AiChatHistoryModel(QObject* parent = nullptr);
    ~AiChatHistoryModel() override;

    // The shared store unless a test gives another.
    AiChatHistoryService* store = nullptr;

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    void setController(AiChatController* controller);

    bool loading() const { return loading_; }
    QVariantList sessions() const;
    const QList<ChatSessionMeta>& metas() const { return sessions_; }
    bool confirmClearAll() const { return confirmClearAll_; }
    QString renameText() const { return renameText_; }
    QString failure() const { return failure_; }
    void setRenameText(const QString& text);

    Q_INVOKABLE void reload();
    // Opens the session in the chat; then `picked` tells the panel to close the page.
    Q_INVOKABLE void pick(const QString& sessionId);
    Q_INVOKABLE void startRename(const QString& sessionId);
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void commitRename();
    Q_INVOKABLE void askDelete(const QString& sessionId);
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void askClearAll();
    Q_INVOKABLE void cancelClearAll();
    Q_INVOKABLE void clearAll();

Q_SIGNALS:
    void changed();
    void picked();

private:
    QString vaultPath() const;
    QCoro::Task<void> load();
    QCoro::Task<void> runPick(QString id);
    QCoro::Task<void> runRename(QString id, QString title);
    QCoro::Task<void> runDelete(QString id);
    QCoro::Task<void> runClearAll();

    QPointer<AiChatController> controller_;
    QMetaObject::Connection listening_;
    bool loading_ = true;
    QList<ChatSessionMeta> sessions_;
    QString openingId_;
    QString renamingId_;
    QString confirmDeleteId_;
    bool confirmClearAll_ = false;
    QString renameText_;
    QString failure_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
