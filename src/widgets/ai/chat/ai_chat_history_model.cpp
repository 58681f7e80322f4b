#include "widgets/ai/chat/ai_chat_history_model.h"

#include "core/ai/chat_history/ai_chat_history_service.h"
#include "utils/bilingual.h"
#include "widgets/ai/chat/ai_chat_controller.h"

#include <QtCore/QVariantMap>

AiChatHistoryModel::AiChatHistoryModel(QObject* parent) : QObject(parent), store(&AiChatHistoryService::instance()) {}

AiChatHistoryModel::~AiChatHistoryModel() = default;

QObject* AiChatHistoryModel::controllerObject() const { return controller_.data(); }

void AiChatHistoryModel::setControllerObject(QObject* controller) {
    setController(qobject_cast<AiChatController*>(controller));
}

void AiChatHistoryModel::setController(AiChatController* controller) {
    if (controller == controller_) return;
    disconnect(listening_);
    controller_ = controller;
    if (controller_) listening_ = connect(controller_, &AiChatController::sessionSaved, this, &AiChatHistoryModel::reload);
    reload();
}

QString AiChatHistoryModel::vaultPath() const {
    return controller_ && controller_->getVaultPath ? controller_->getVaultPath() : QString();
}

QVariantList AiChatHistoryModel::sessions() const {
    QVariantList out;
    for (const ChatSessionMeta& m : sessions_) {
        QVariantMap row;
        row[QStringLiteral("id")] = m.id;
        row[QStringLiteral("title")] = m.title;
        row[QStringLiteral("time")] = m.updatedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        row[QStringLiteral("count")] = m.messageCount;
        row[QStringLiteral("opening")] = m.id == openingId_;
        row[QStringLiteral("renaming")] = m.id == renamingId_;
        row[QStringLiteral("confirmDelete")] = m.id == confirmDeleteId_;
        out << row;
    }
    return out;
}

void AiChatHistoryModel::setRenameText(const QString& text) {
    if (text == renameText_) return;
    renameText_ = text;
    Q_EMIT changed();
}

void AiChatHistoryModel::reload() { QCoro::connect(load(), this, [] {}); }

QCoro::Task<void> AiChatHistoryModel::load() {
    const QString vault = vaultPath();
    if (vault.isEmpty() || !store) {
        sessions_.clear();
        loading_ = false;
        Q_EMIT changed();
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    const QList<Json> entries = co_await store->listSessions(vault);
    if (alive.expired()) co_return;
    sessions_.clear();
    for (const Json& e : entries) sessions_ << ChatSessionMeta::fromJson(e);
    loading_ = false;
    Q_EMIT changed();
}

void AiChatHistoryModel::pick(const QString& sessionId) {
    if (vaultPath().isEmpty() || !openingId_.isEmpty()) return;
    QCoro::connect(runPick(sessionId), this, [] {});
}

QCoro::Task<void> AiChatHistoryModel::runPick(QString id) {
    openingId_ = id;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    std::optional<Json> data = co_await store->loadSession(id, vaultPath());
    if (alive.expired()) co_return;
    openingId_.clear();
    Q_EMIT changed();
    // A session gone from the disk meanwhile is dropped without a word.
    if (!data || !controller_) co_return;
    controller_->loadSession(ChatSession::fromJson(*data));
    Q_EMIT picked();
}

void AiChatHistoryModel::startRename(const QString& sessionId) {
    for (const ChatSessionMeta& m : sessions_) {
        if (m.id == sessionId) renameText_ = m.title;
    }
    renamingId_ = sessionId;
    confirmDeleteId_.clear();
    Q_EMIT changed();
}

void AiChatHistoryModel::cancelRename() {
    renamingId_.clear();
    Q_EMIT changed();
}

void AiChatHistoryModel::commitRename() {
    const QString title = renameText_.trimmed();
    const QString id = std::exchange(renamingId_, QString());
    Q_EMIT changed();
    if (id.isEmpty() || title.isEmpty()) return;
    QCoro::connect(runRename(id, title), this, [] {});
}

QCoro::Task<void> AiChatHistoryModel::runRename(QString id, QString title) {
    std::weak_ptr<bool> alive = alive_;
    const bool renamed = co_await store->renameSession(title, id, vaultPath());
    if (alive.expired()) co_return;
    if (renamed && controller_) controller_->applyCustomTitleIfActive(id, title);
    if (renamed) co_await load();
}

void AiChatHistoryModel::askDelete(const QString& sessionId) {
    confirmDeleteId_ = sessionId;
    Q_EMIT changed();
}

void AiChatHistoryModel::cancelDelete() {
    confirmDeleteId_.clear();
    Q_EMIT changed();
}

void AiChatHistoryModel::confirmDelete() {
    const QString id = std::exchange(confirmDeleteId_, QString());
    Q_EMIT changed();
    if (id.isEmpty() || vaultPath().isEmpty()) return;
    // Before the delete: a save of the open conversation must not follow it.
    if (controller_) controller_->detachSession(id);
    QCoro::connect(runDelete(id), this, [] {});
}

QCoro::Task<void> AiChatHistoryModel::runDelete(QString id) {
    std::weak_ptr<bool> alive = alive_;
    bool failed = false;
    try {
        co_await store->deleteSession(id, vaultPath());
    } catch (const std::exception&) {
        failed = true;
    }
    if (alive.expired()) co_return;
    failure_ = failed ? bilingual(QStringLiteral("The conversation could not be deleted."), QStringLiteral("无法删除该对话。"))
                      : QString();
    co_await load();
}

void AiChatHistoryModel::askClearAll() {
    confirmClearAll_ = true;
    Q_EMIT changed();
}

void AiChatHistoryModel::cancelClearAll() {
    confirmClearAll_ = false;
    Q_EMIT changed();
}

void AiChatHistoryModel::clearAll() {
    if (vaultPath().isEmpty()) return;
    if (controller_) controller_->detachSession(std::nullopt);
    QCoro::connect(runClearAll(), this, [] {});
}

QCoro::Task<void> AiChatHistoryModel::runClearAll() {
    std::weak_ptr<bool> alive = alive_;
    bool failed = false;
    try {
        co_await store->clearAll(vaultPath());
    } catch (const std::exception&) {
        failed = true;
    }
    if (alive.expired()) co_return;
    failure_ = failed ? bilingual(QStringLiteral("The chat history could not be cleared."), QStringLiteral("无法清空对话历史。"))
                      : QString();
    confirmClearAll_ = false;
    co_await load();
}
