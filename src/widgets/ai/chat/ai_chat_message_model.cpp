#include "widgets/ai/chat/ai_chat_message_model.h"

#include "markdown/chat_answer_blocks.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_word_export.h"

#include <QCoro/QCoroTask>

#include <QtCore/QRegularExpression>
#include <QtCore/QVariantMap>

#include <cmath>

AiChatMessageModel::AiChatMessageModel(QObject* parent) : QAbstractListModel(parent) {}

QVariantList AiChatMessageModel::streamingBlocks(const ChatMessage& m) const {
    auto it = streamed_.find(m.id);
    if (it == streamed_.end()) it = streamed_.insert(m.id, ChatAnswerStreamReader(textColor_));
    return it->read(m.content);
}

QObject* AiChatMessageModel::controllerObject() const { return controller_.data(); }

void AiChatMessageModel::setControllerObject(QObject* controller) {
    setController(qobject_cast<AiChatController*>(controller));
}

void AiChatMessageModel::setController(AiChatController* controller) {
    if (controller == controller_) return;
    disconnect(listening_);
    controller_ = controller;
    if (controller_) listening_ = connect(controller_, &AiChatController::changed, this, &AiChatMessageModel::sync);
    beginResetModel();
    rows_.clear();
    streamed_.clear();
    endResetModel();
    sync();
    Q_EMIT controllerChanged();
}

void AiChatMessageModel::setTextColor(const QColor& color) {
    if (color == textColor_) return;
    textColor_ = color;
    blocksCache_.clear();
    streamed_.clear();
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {BlocksRole});
    Q_EMIT textColorChanged();
}

bool AiChatMessageModel::waitingApproval() const { return controller_ && controller_->hasPendingApproval(); }

QString AiChatMessageModel::kindOf(const ChatMessage& m) {
    switch (m.messageType) {
    case ChatMessageType::templatePicker:
        return QStringLiteral("templatePicker");
    case ChatMessageType::actionApproval:
        return QStringLiteral("confirm");
    case ChatMessageType::toolCall:
        return m.toolPlanCalls && !m.toolPlanCalls->isEmpty() ? QStringLiteral("plan") : QStringLiteral("tool");
    case ChatMessageType::toolResult:
        return m.toolResultData ? QStringLiteral("result") : QStringLiteral("tool");
    default:
        break;
    }
    if (m.role == ChatMessageRole::user) return QStringLiteral("user");
    if (m.role == ChatMessageRole::system) return QStringLiteral("system");
    return QStringLiteral("assistant");
}

QString AiChatMessageModel::suggestionKindOf(const ChatMessage& m, const std::optional<QStringList>& titles,
                                             const std::optional<QList<TagRecommendation>>& tags) {
    if (m.isStreaming) return {};
    if (m.messageType == ChatMessageType::titleSuggestion && titles && !titles->isEmpty()) return QStringLiteral("titles");
    if (m.messageType == ChatMessageType::tagSuggestion && tags && !tags->isEmpty()) return QStringLiteral("tags");
    if (m.messageType == ChatMessageType::relatedNotes && m.relatedNotesData && !m.relatedNotesData->isEmpty()) {
        return QStringLiteral("related");
    }
    return {};
}

QString AiChatMessageModel::titleReasonIn(const QString& content, const QString& title) {
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\.\\s+\\*\\*(.+?)\\*\\*\\s*[\u2014\u2013-]\\s*(.+)$"));
    for (const QString& raw : content.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = numbered.match(raw.trimmed());
        if (match.hasMatch() && match.captured(1) == title) return match.captured(2).trimmed();
    }
    return {};
}

int AiChatMessageModel::tagPercent(double confidence) { return static_cast<int>(std::trunc(confidence * 100)); }

int AiChatMessageModel::similarityPercent(double similarity) { return static_cast<int>(std::lround(similarity * 100)); }

AiChatMessageModel::Row AiChatMessageModel::rowOf(const ChatMessage& m, bool waiting) const {
    const bool applicable = m.actionType == u"template_apply" || (controller_ && controller_->templateMode());
    QString pending;
    if (controller_ && m.messageType == ChatMessageType::tagSuggestion) {
        if (const auto tags = controller_->getPendingTagRecommendations(m.id)) {
            for (const TagRecommendation& r : *tags) pending += r.tagId + QLatin1Char('\n');
        }
    }
    return Row{m.id, m.content, m.isStreaming, waiting, m.hasError, applicable, pending};
}

void AiChatMessageModel::sync() {
    QList<Row> next;
    if (controller_) {
        const QList<ChatMessage>& ms = controller_->messages();
        // Only the newest approval can still be waiting.
        qsizetype lastApproval = -1;
        for (qsizetype i = ms.size() - 1; i >= 0; --i) {
            if (ms[i].messageType == ChatMessageType::actionApproval) {
                lastApproval = i;
                break;
            }
        }
        next.reserve(ms.size());
        for (qsizetype i = 0; i < ms.size(); ++i) {
            next << rowOf(ms[i], i == lastApproval && controller_->hasPendingApproval());
        }
    }
    // What streamed is kept only while its answer still streams.
    for (auto it = streamed_.begin(); it != streamed_.end();) {
        bool live = false;
        for (const Row& r : next) live = live || (r.id == it.key() && r.streaming);
        it = live ? std::next(it) : streamed_.erase(it);
    }
    // The rows kept in place while the ids agree; a longer list grows at its end.
    qsizetype same = 0;
    while (same < rows_.size() && same < next.size() && rows_[same].id == next[same].id) ++same;
    if (same < rows_.size()) {
        beginRemoveRows({}, int(same), int(rows_.size()) - 1);
        rows_.erase(rows_.begin() + same, rows_.end());
        endRemoveRows();
    }
    for (qsizetype i = 0; i < same; ++i) {
        const Row& was = rows_[i];
        const Row& now = next[i];
        if (was.content != now.content || was.streaming != now.streaming || was.waiting != now.waiting ||
            was.hasError != now.hasError || was.applicable != now.applicable || was.pending != now.pending) {
            rows_[i] = now;
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (next.size() > same) {
        beginInsertRows({}, int(same), int(next.size()) - 1);
        for (qsizetype i = same; i < next.size(); ++i) rows_ << next[i];
        endInsertRows();
    }
    Q_EMIT countChanged();
}

int AiChatMessageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant AiChatMessageModel::data(const QModelIndex& index, int role) const {
    if (!controller_ || !index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    const ChatMessage* m = nullptr;
    for (const ChatMessage& c : controller_->messages()) {
        if (c.id == row.id) {
            m = &c;
            break;
        }
    }
    if (!m) return {};
    switch (role) {
    case IdRole:
        return m->id;
    case KindRole:
        return kindOf(*m);
    case ContentRole:
        return m->hasError && m->errorMessage && m->content.isEmpty() ? *m->errorMessage : m->content;
    case BlocksRole: {
        if (kindOf(*m) != u"assistant") return QVariantList();
        auto it = blocksCache_.constFind(m->content);
        if (it != blocksCache_.constEnd()) return *it;
        if (m->isStreaming) return streamingBlocks(*m);
        // Finished, the answer is read whole once (what streamed is dropped).
        streamed_.remove(m->id);
        QVariantList blocks = chatAnswerBlocks(m->content, textColor_);
        blocksCache_.insert(m->content, blocks);
        return blocks;
    }
    case StreamingRole:
        return m->isStreaming;
    case ErrorRole:
        return m->hasError;
    case WaitingRole:
        return row.waiting;
    case SuccessRole:
        return m->toolResultData ? m->toolResultData->success : !m->hasError;
    case PlanRole: {
        QStringList names;
        if (m->toolPlanCalls) {
            for (const ParsedToolCall& c : *m->toolPlanCalls) names << c.toolName;
        }
        return names;
    }
    case ApplicableRole:
        return row.applicable;
    case TemplateAnswerRole:
        return m->actionType == u"template_apply";
    case SuggestionKindRole:
        return suggestionKindOf(*m, controller_->getPendingTitleSuggestions(m->id),
                                controller_->getPendingTagRecommendations(m->id));
    case TitleSuggestionsRole: {
        QVariantList out;
        for (const QString& title : controller_->getPendingTitleSuggestions(m->id).value_or(QStringList())) {
            out << QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("reason"), titleReasonIn(m->content, title)}};
        }
        return out;
    }
    case TagRecommendationsRole: {
        QVariantList out;
        for (const TagRecommendation& r : controller_->getPendingTagRecommendations(m->id).value_or(QList<TagRecommendation>())) {
            out << QVariantMap{{QStringLiteral("tagId"), r.tagId},
                               {QStringLiteral("name"), r.suggestedName.value_or(r.tagId)},
                               {QStringLiteral("percent"), tagPercent(r.confidence)},
                               {QStringLiteral("reason"), r.reasons.value(0)},
                               {QStringLiteral("isNew"), r.suggestedName.has_value()},
                               {QStringLiteral("source"), r.source}};
        }
        return out;
    }
    case RelatedNotesRole: {
        QVariantList out;
        for (const RelatedNoteView& n : m->relatedNotesData.value_or(QList<RelatedNoteView>())) {
            out << QVariantMap{{QStringLiteral("noteId"), n.noteId},
                               {QStringLiteral("title"), n.title.isEmpty() ? QStringLiteral("—") : n.title},
                               {QStringLiteral("percent"), similarityPercent(n.similarity)}};
        }
        return out;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> AiChatMessageModel::roleNames() const {
    return {{IdRole, "messageId"},     {KindRole, "kind"},       {ContentRole, "content"},
            {BlocksRole, "blocks"},    {StreamingRole, "streaming"}, {ErrorRole, "failed"},
            {WaitingRole, "waiting"},  {SuccessRole, "success"}, {PlanRole, "plan"},
            {ApplicableRole, "applicable"}, {TemplateAnswerRole, "templateAnswer"},
            {SuggestionKindRole, "suggestionKind"}, {TitleSuggestionsRole, "titleSuggestions"},
            {TagRecommendationsRole, "tagRecommendations"}, {RelatedNotesRole, "relatedNotes"}};
}

void AiChatMessageModel::approve() {
    if (controller_) controller_->resolvePendingApproval(true);
    sync();
}

void AiChatMessageModel::reject() {
    if (controller_) controller_->resolvePendingApproval(false);
    sync();
}

void AiChatMessageModel::stop() {
    if (controller_) controller_->stopStreaming();
}

void AiChatMessageModel::copyText(const QString& text) const { Clipboard::instance().setText(text); }

std::optional<QString> AiChatMessageModel::contentOf(const QString& messageId) const {
    if (!controller_) return std::nullopt;
    for (const ChatMessage& m : controller_->messages()) {
        if (m.id == messageId) return m.content;
    }
    return std::nullopt;
}

void AiChatMessageModel::insertIntoNote(const QString& messageId) const {
    if (!controller_ || !controller_->insertAtCursor) return;
    if (const auto text = contentOf(messageId)) controller_->insertAtCursor(*text);
}

bool AiChatMessageModel::canReplaceSelection() const {
    return controller_ && controller_->replaceSelection && controller_->hasSelection && controller_->hasSelection();
}

void AiChatMessageModel::replaceSelection(const QString& messageId) const {
    if (!canReplaceSelection()) return;
    if (const auto text = contentOf(messageId)) controller_->replaceSelection(*text);
}

bool AiChatMessageModel::canMakeNote() const { return controller_ && controller_->createNoteWithContent; }

void AiChatMessageModel::newNoteWithAnswer(const QString& messageId) const {
    if (!canMakeNote()) return;
    if (const auto text = contentOf(messageId); text && !text->trimmed().isEmpty()) controller_->createNoteWithContent(*text);
}

void AiChatMessageModel::notice(const QString& text, int ms) const {
    if (controller_ && controller_->showNotice) controller_->showNotice(text, ms);
}

bool AiChatMessageModel::canAppend() const { return controller_ && controller_->appendContentToNote; }

void AiChatMessageModel::appendToNote(const QString& messageId) const {
    if (!canAppend()) return;
    if (const auto text = contentOf(messageId); text && !text->trimmed().isEmpty()) controller_->appendContentToNote(*text);
}

bool AiChatMessageModel::canExportWord() const { return FileOpenDialog::hasInstance(); }

void AiChatMessageModel::exportToWord(const QString& messageId) {
    if (!canExportWord()) return;
    const std::optional<QString> text = contentOf(messageId);
    if (!text) return;
    QPointer<AiChatMessageModel> self = this;
    QCoro::connect(exportAnswerToWord(*text, FileOpenDialog::instance()), this, [self](std::optional<QString> told) {
        // Told only while the chat is still on screen.
        if (self && told) self->notice(*told, 2000);
    });
}

void AiChatMessageModel::applyToNote(const QString& messageId) const {
    if (!controller_) return;
    if (const std::optional<QString> refusal = controller_->applyToNote(messageId)) notice(*refusal, 4000);
}

bool AiChatMessageModel::canCreateReminder() const { return controller_ && controller_->aiCreateReminder; }

void AiChatMessageModel::createReminder(const QString& messageId) const {
    if (!canCreateReminder()) return;
    if (const auto text = contentOf(messageId); text && !text->trimmed().isEmpty()) {
        controller_->aiCreateReminder(extractReminderTitle(*text));
    }
}

void AiChatMessageModel::applyTitle(const QString& title) const {
    if (!controller_ || title.isEmpty()) return;
    controller_->applyTitleFromChat(title);
    notice(bilingual(QStringLiteral("Title updated to \"") + title + QLatin1Char('"'),
                     QStringLiteral("标题已更新为「") + title + QStringLiteral("」")),
           2000);
}

void AiChatMessageModel::confirmTag(const QString& messageId, const QString& tagId) const {
    if (!controller_ || tagId.isEmpty()) return;
    controller_->confirmTagFromChat(messageId, tagId);
    notice(bilingual(QStringLiteral("Added tag \"") + tagId + QLatin1Char('"'),
                     QStringLiteral("已添加标签「") + tagId + QStringLiteral("」")),
           1000);
}

void AiChatMessageModel::rejectTag(const QString& messageId, const QString& tagId) const {
    if (controller_ && !tagId.isEmpty()) controller_->rejectTagFromChat(messageId, tagId);
}

void AiChatMessageModel::openRelatedNote(const QString& noteId) const {
    if (controller_ && controller_->openNote && !noteId.isEmpty()) controller_->openNote(noteId);
}
