#include "ui/topic/topic_discovery_dialog.h"

#include "core/ai/ai_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"

#include <QtCore/QPointer>

#include <cmath>

TopicDiscoveryDialogState::Backend TopicDiscoveryDialogState::Backend::shared() {
    Backend b;
    b.configured = [] { return AiService::instance().provider() != nullptr; };
    b.supportsEmbedding = [] { return AiService::instance().supportsEmbedding(); };
    b.discover = [](QList<std::shared_ptr<NoteEntry>> notes) {
        return TopicDiscoveryService::instance().discoverTopics(std::move(notes));
    };
    return b;
}

TopicDiscoveryDialogState::TopicDiscoveryDialogState(QList<std::shared_ptr<NoteEntry>> notes,
                                                     ApplyTopicTag onApplyTopicTag, Backend backend, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      notes_(std::move(notes)),
      onApply_(std::move(onApplyTopicTag)),
      backend_(std::move(backend)) {
    for (const auto& n : notes_) notesById_.insert(n->id(), n);
    runDiscovery();
}

bool TopicDiscoveryDialogState::chinese() const { return interfaceIsChinese(); }

void TopicDiscoveryDialogState::runDiscovery() {
    if (loading_ || !isOpen()) return;
    QCoro::connect(discover(), this, [] {});
}

QCoro::Task<void> TopicDiscoveryDialogState::discover() {
    if (!backend_.configured()) {
        loading_ = false;
        error_ = bilingual(QStringLiteral("AI provider not configured.\nPlease go to Settings → AI to set up a provider."),
                           QStringLiteral("AI 提供方未配置。\n请前往 设置 → AI 配置提供方。"));
        Q_EMIT changed();
        co_return;
    }
    if (!backend_.supportsEmbedding()) {
        loading_ = false;
        error_ = bilingual(
            QStringLiteral("Current AI provider does not support embeddings.\nDiscovery requires an embedding model."),
            QStringLiteral("当前 AI 提供方不支持嵌入向量。\n主题发现需要嵌入模型。"));
        Q_EMIT changed();
        co_return;
    }
    loading_ = true;
    error_.reset();
    expanded_.clear();
    applied_.clear();
    Q_EMIT changed();
    // The dialog is deleted once it closes; a run that ends later changes nothing.
    QPointer<TopicDiscoveryDialogState> self(this);
    std::optional<DiscoveryResult> got;
    QString failure;
    try {
        got = co_await backend_.discover(notes_);
    } catch (const AiProviderException& e) {
        failure = e.toString();
    } catch (const AppError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || !isOpen()) co_return;
    if (got) {
        result_ = *got;
        clusters_ = got->clusters;
    } else {
        error_ = AiService::sanitizeError(failure);
    }
    loading_ = false;
    Q_EMIT changed();
}

QVariantList TopicDiscoveryDialogState::cards() const {
    QVariantList out;
    for (int i = 0; i < clusters_.size(); ++i) {
        const DiscoveredCluster& c = clusters_[i];
        QVariantList titles;
        for (const QString& id : c.noteIds) {
            const auto it = notesById_.constFind(id);
            if (it == notesById_.constEnd()) continue;
            const QString title = (*it)->title();
            titles << (title.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : title);
        }
        out << QVariantMap{{QStringLiteral("index"), i},
                           {QStringLiteral("name"), c.name},
                           {QStringLiteral("reason"), c.reason},
                           {QStringLiteral("count"), int(c.noteIds.size())},
                           {QStringLiteral("confidence"), QString::number(std::lround(c.confidence * 100)) + QLatin1Char('%')},
                           {QStringLiteral("applied"), applied_.contains(i)},
                           {QStringLiteral("expanded"), expanded_.contains(i)},
                           {QStringLiteral("notes"), titles}};
    }
    return out;
}

QString TopicDiscoveryDialogState::diagnostics() const {
    if (!result_ || loading_ || error_ || !clusters_.isEmpty()) return {};
    const DiscoveryResult& r = *result_;
    if (interfaceIsChinese()) {
        return QStringLiteral("诊断信息：\n• 处理笔记数: %1\n• 获得嵌入向量数: %2\n• 原始聚类 (≥3 篇, 相似度 ≥0.65): %3")
            .arg(r.notesScanned)
            .arg(r.notesEmbedded)
            .arg(r.clusterCount);
    }
    return QStringLiteral("Diagnostics:\n• Notes sent: %1\n• Embeddings obtained: %2\n• Raw clusters (≥3 notes, similarity ≥0.65): %3")
        .arg(r.notesScanned)
        .arg(r.notesEmbedded)
        .arg(r.clusterCount);
}

QString TopicDiscoveryDialogState::appliedText() const {
    if (applied_.isEmpty()) return {};
    const QString n = QString::number(applied_.size());
    return bilingual(n + QStringLiteral(" tag(s) applied"), QStringLiteral("已应用 ") + n + QStringLiteral(" 个标签"));
}

void TopicDiscoveryDialogState::toggleExpanded(int index) {
    if (index < 0 || index >= clusters_.size()) return;
    if (!expanded_.remove(index)) expanded_.insert(index);
    Q_EMIT changed();
}

void TopicDiscoveryDialogState::applyTag(int index) {
    if (index < 0 || index >= clusters_.size() || applied_.contains(index) || !isOpen()) return;
    const DiscoveredCluster& c = clusters_[index];
    if (onApply_) onApply_(c.name, c.noteIds);
    applied_.insert(index);
    Q_EMIT changed();
}

void TopicDiscoveryDialogState::close() {
    if (!isOpen()) return;
    finish();
}

QCoro::Task<void> showTopicDiscoveryDialog(QQuickItem* context, QList<std::shared_ptr<NoteEntry>> notes,
                                           TopicDiscoveryDialogState::ApplyTopicTag onApplyTopicTag) {
    auto* state = new TopicDiscoveryDialogState(std::move(notes), std::move(onApplyTopicTag));
    DialogPresentation how;
    auto showing = runDialog<bool>(context, state, QStringLiteral("ui/topic/TopicDiscoveryDialog.qml"), how, false);
    co_await std::move(showing);
}
