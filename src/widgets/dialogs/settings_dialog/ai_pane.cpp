#include "widgets/dialogs/settings_dialog/ai_pane.h"

#include "core/app_settings/settings_service.h"
#include "core/ai/ai_service.h"
#include "core/ai/ai_usage.h"
#include "utils/bilingual.h"
#include <algorithm>

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>

#include <chrono>
#include <cmath>

namespace tessik::detail_ai_pane {

struct Preset {
    const char* id;
    const char* en;
    const char* zh;
    const char* hint;
};

const Preset kPresets[] = {
    {"ollama", "Ollama (Local)", "Ollama (本地)", "llama3.2"},
    {"openai", "OpenAI", "OpenAI", "gpt-4o-mini"},
    {"anthropic", "Claude (Anthropic)", "Claude (Anthropic)", "claude-sonnet-4-20250514"},
    {"deepseek", "DeepSeek", "DeepSeek", "deepseek-chat"},
    {"qwen", "Qwen (Tongyi)", "通义千问 (Qwen)", "qwen-turbo"},
    {"doubao", "Doubao (ByteDance)", "豆包 (字节跳动)", "ep-xxxxxxxxxx-xxxxx"},
    {"custom", "Custom (OpenAI Compatible)", "自定义 (OpenAI 兼容)", "model-id"},
};

QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QString withoutScheme(const QString& url) {
    const qsizetype at = url.indexOf(QStringLiteral("://"));
    return at < 0 ? url : url.mid(at + 3);
}

QVariantList modelList(const QList<AiModelInfo>& models) {
    QVariantList out;
    for (const AiModelInfo& m : models) {
        out << QVariantMap{{QStringLiteral("id"), m.id}, {QStringLiteral("label"), m.displayName.isEmpty() ? m.id : m.displayName}};
    }
    return out;
}

}  // namespace tessik::detail_ai_pane

AiPaneState::AiPaneState(SettingsPaneContext& context, QObject* parent) : QObject(parent), context_(context) {
    embLastNotified_ = context_.settings().aiEmbeddingModel.trimmed();
    reinit_ = [](AiConfig main, std::optional<AiConfig> backup) {
        auto switching = AiService::instance().switchProvider(std::move(main), std::move(backup));
        Q_UNUSED(switching)
    };
}

const QStringList& AiPaneState::presetIds() {
    static const QStringList ids = [] {
        QStringList out;
        for (const auto& p : tessik::detail_ai_pane::kPresets) out << QLatin1String(p.id);
        return out;
    }();
    return ids;
}

QString AiPaneState::presetLabel(const QString& id) {
    for (const auto& p : tessik::detail_ai_pane::kPresets) {
        if (id == QLatin1String(p.id)) return bilingual(QString::fromUtf8(p.en), QString::fromUtf8(p.zh));
    }
    return id;
}

QString AiPaneState::modelHintFor(const QString& id) {
    for (const auto& p : tessik::detail_ai_pane::kPresets) {
        if (id == QLatin1String(p.id)) return QLatin1String(p.hint);
    }
    return QStringLiteral("model-id");
}

bool AiPaneState::isLikelyEmbeddingModel(const QString& modelId) {
    static const char* const marks[] = {"embed", "bge", "nomic", "e5-", "gte-", "mxbai", "minilm", "jina", "sentence", "retrieval"};
    const QString lower = modelId.toLower();
    for (const char* m : marks) {
        if (lower.contains(QLatin1String(m))) return true;
    }
    return false;
}

AiConfig AiPaneState::mainConfig(const AppSettings& s) {
    AiConfig c = AiConfig::fromSettings(s);
    c.forceVision = false;
    return c;
}

AiConfig AiPaneState::backupConfig(const AppSettings& s) {
    AppSettings on = s;
    on.aiFailoverEnabled = true;
    AiConfig c = *AiConfig::backupFromSettings(on);
    c.temperature = 0.7;
    c.maxTokens = 2048;
    return c;
}

void AiPaneState::reinitAiService() {
    const AppSettings& s = context_.settings();
    std::optional<AiConfig> backup;
    if (s.aiFailoverEnabled) backup = backupConfig(s);
    if (reinit_) reinit_(mainConfig(s), backup);
}

void AiPaneState::applyAndReinit(const AppSettings& next) {
    context_.apply(next);
    reinitAiService();
}

QCoro::Task<void> AiPaneState::settle() {
    if (settleMs_ > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(settleMs_));
}

QVariantList AiPaneState::presets() const {
    QVariantList out;
    for (const QString& id : presetIds()) out << QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("label"), presetLabel(id)}};
    return out;
}

QVariantList AiPaneState::embeddingPresets() const {
    QVariantList out{QVariantMap{{QStringLiteral("id"), QStringLiteral("same")},
                                 {QStringLiteral("label"), tessik::detail_ai_pane::t("Same as Chat AI", "与聊天 AI 相同")}}};
    for (const QString& id : presetIds()) {
        if (id == QLatin1String("anthropic")) continue;
        out << QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("label"), presetLabel(id)}};
    }
    return out;
}

QString AiPaneState::preset() const {
    const QString id = context_.settings().aiProviderType;
    return presetIds().contains(id) ? id : QStringLiteral("custom");
}

QString AiPaneState::baseUrlHint() const {
    return tessik::detail_ai_pane::withoutScheme(AiConfig::defaultUrlForPreset(preset()));
}

bool AiPaneState::showResetUrl() const {
    const QString def = AiConfig::defaultUrlForPreset(preset());
    return preset() != QLatin1String("custom") && !def.isEmpty() && context_.settings().aiBaseUrl != def;
}

QVariantList AiPaneState::models() const { return tessik::detail_ai_pane::modelList(models_); }

void AiPaneState::choosePreset(const QString& id) {
    auto choosing = runChoosePreset(id);
    Q_UNUSED(choosing)
}

QCoro::Task<void> AiPaneState::runChoosePreset(QString id) {
    std::weak_ptr<bool> alive = context_.alive();
    // The new provider gets its own key, never the previous provider's.
    const QString key = co_await SettingsService::storedApiKey(id);
    if (alive.expired()) co_return;
    AppSettings next = context_.settings();
    next.aiProviderType = id;
    next.aiBaseUrl = AiConfig::defaultUrlForPreset(id);
    next.aiModel.clear();
    next.aiApiKey = key;
    models_.clear();
    testResult_.clear();
    ++urlGeneration_;
    applyAndReinit(next);
    Q_EMIT changed();
}

void AiPaneState::editBaseUrl(const QString& url) {
    AppSettings next = context_.settings();
    next.aiBaseUrl = url;
    context_.apply(next);
}

void AiPaneState::resetBaseUrl() {
    AppSettings next = context_.settings();
    next.aiBaseUrl = AiConfig::defaultUrlForPreset(preset());
    ++urlGeneration_;
    applyAndReinit(next);
}

void AiPaneState::editApiKey(const QString& key) {
    AppSettings next = context_.settings();
    next.aiApiKey = key.trimmed();
    context_.apply(next);
}

void AiPaneState::toggleKeyHidden() {
    keyHidden_ = !keyHidden_;
    Q_EMIT changed();
}

void AiPaneState::chooseModel(const QString& id) {
    AppSettings next = context_.settings();
    next.aiModel = id;
    applyAndReinit(next);
}

void AiPaneState::editModel(const QString& model) {
    AppSettings next = context_.settings();
    next.aiModel = model.trimmed();
    context_.apply(next);
}

void AiPaneState::setTemperature(double value) {
    AppSettings next = context_.settings();
    next.aiTemperature = std::round(std::clamp(value, 0.0, 2.0) * 10) / 10;
    context_.apply(next);
}

bool AiPaneState::setMaxTokensText(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n <= 0) return false;
    AppSettings next = context_.settings();
    next.aiMaxTokens = n;
    context_.apply(next);
    return true;
}

QCoro::Task<void> AiPaneState::testAiConnection() {
    std::weak_ptr<bool> alive = context_.alive();
    testing_ = true;
    testResult_.clear();
    Q_EMIT changed();
    reinitAiService();
    co_await settle();
    const bool ok = co_await AiService::instance().testConnection();
    if (alive.expired()) co_return;
    testing_ = false;
    testResult_ = ok ? QStringLiteral("ok") : tessik::detail_ai_pane::t("Connection failed", "连接失败");
    Q_EMIT changed();
    if (ok) loadModels();
}

QCoro::Task<void> AiPaneState::loadAiModels() {
    std::weak_ptr<bool> alive = context_.alive();
    modelsLoading_ = true;
    Q_EMIT changed();
    reinitAiService();
    co_await settle();
    QList<AiModelInfo> list = co_await AiService::instance().listModels();
    if (alive.expired()) co_return;
    modelsLoading_ = false;
    models_ = std::move(list);
    Q_EMIT changed();
}

void AiPaneState::test() {
    if (testing_) return;
    auto running = testAiConnection();
    Q_UNUSED(running)
}

void AiPaneState::loadModels() {
    if (modelsLoading_) return;
    auto running = loadAiModels();
    Q_UNUSED(running)
}

// ---- Embedding ----

QString AiPaneState::embeddingPreset() const {
    const QString id = context_.settings().aiEmbeddingProviderType;
    return id.isEmpty() ? QStringLiteral("same") : id;
}

bool AiPaneState::embeddingPickerLoading() const {
    return embeddingPreset() == QLatin1String("same") ? modelsLoading_ : embLoading_;
}

bool AiPaneState::embeddingUnsupported() const {
    return embeddingPreset() == QLatin1String("same") && preset() == QLatin1String("anthropic");
}

QList<AiModelInfo> AiPaneState::offeredEmbeddingList() const {
    return embeddingPreset() == QLatin1String("same") ? models_ : embModels_;
}

QVariantList AiPaneState::embeddingMenu() const {
    namespace d = tessik::detail_ai_pane;
    QList<AiModelInfo> embedding;
    QList<AiModelInfo> others;
    for (const AiModelInfo& m : offeredEmbeddingList()) (isLikelyEmbeddingModel(m.id) ? embedding : others) << m;
    auto row = [](const char* kind, const QString& label, const QString& id = QString()) {
        return QVariantMap{{QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("label"), label}, {QStringLiteral("id"), id}};
    };
    QVariantList out;
    if (embedding.isEmpty()) {
        for (const AiModelInfo& m : others) out << row("model", m.displayName.isEmpty() ? m.id : m.displayName, m.id);
        return out;
    }
    out << row("header", d::t("— Embedding Models —", "— 嵌入模型 —"));
    for (const AiModelInfo& m : embedding) out << row("model", m.displayName.isEmpty() ? m.id : m.displayName, m.id);
    if (!others.isEmpty()) {
        if (showOthers_) {
            out << row("otherHeader", d::t("— Other Models —", "— 其他模型 —"));
            for (const AiModelInfo& m : others) out << row("other", m.displayName.isEmpty() ? m.id : m.displayName, m.id);
            out << row("toggle", d::t("Hide other models", "收起其他模型"));
        } else {
            const QString n = QString::number(others.size());
            out << row("toggle", bilingual(QStringLiteral("Show other models (") + n + QLatin1Char(')'),
                                           QStringLiteral("显示其他模型（") + n + QStringLiteral("）")));
        }
    }
    return out;
}

QString AiPaneState::embeddingModelLabel() const {
    const QString model = context_.settings().aiEmbeddingModel;
    for (const AiModelInfo& m : offeredEmbeddingList()) {
        if (m.id == model) return m.displayName.isEmpty() ? m.id : m.displayName;
    }
    return QString();
}

void AiPaneState::chooseEmbeddingPreset(const QString& id) {
    AppSettings next = context_.settings();
    next.aiEmbeddingProviderType = id == QLatin1String("same") ? QString() : id;
    next.aiEmbeddingBaseUrl = id == QLatin1String("same") ? QString() : AiConfig::defaultUrlForPreset(id);
    next.aiEmbeddingApiKey.clear();
    embModels_.clear();
    embTestResult_.clear();
    applyAndReinit(next);
    Q_EMIT changed();
}

void AiPaneState::editEmbeddingBaseUrl(const QString& url) {
    AppSettings next = context_.settings();
    next.aiEmbeddingBaseUrl = url;
    applyAndReinit(next);
}

void AiPaneState::editEmbeddingApiKey(const QString& key) {
    AppSettings next = context_.settings();
    next.aiEmbeddingApiKey = key.trimmed();
    applyAndReinit(next);
}

void AiPaneState::chooseEmbeddingModel(const QString& id) {
    AppSettings next = context_.settings();
    next.aiEmbeddingModel = id;
    applyAndReinit(next);
    notifyEmbeddingModelChanged();
}

void AiPaneState::editEmbeddingModel(const QString& model) {
    AppSettings next = context_.settings();
    next.aiEmbeddingModel = model.trimmed();
    applyAndReinit(next);
}

void AiPaneState::notifyEmbeddingModelChanged() {
    const QString model = context_.settings().aiEmbeddingModel.trimmed();
    if (model == embLastNotified_) return;
    const QString previous = embLastNotified_;
    embLastNotified_ = model;
    if (!model.isEmpty()) context_.embeddingModelChanged(previous, model);
}

void AiPaneState::toggleOtherModels() {
    showOthers_ = !showOthers_;
    Q_EMIT changed();
}

QCoro::Task<void> AiPaneState::testEmbeddingConnection() {
    std::weak_ptr<bool> alive = context_.alive();
    embTesting_ = true;
    embTestResult_.clear();
    Q_EMIT changed();
    reinitAiService();
    co_await settle();
    const bool ok = co_await AiService::instance().testEmbeddingConnection();
    if (alive.expired()) co_return;
    embTesting_ = false;
    embTestResult_ = ok ? QStringLiteral("ok") : tessik::detail_ai_pane::t("Connection failed", "连接失败");
    Q_EMIT changed();
    if (ok) {
        auto loading = loadEmbeddingModels();
        Q_UNUSED(loading)
    }
}

QCoro::Task<void> AiPaneState::loadEmbeddingModels() {
    std::weak_ptr<bool> alive = context_.alive();
    embLoading_ = true;
    Q_EMIT changed();
    reinitAiService();
    co_await settle();
    QList<AiModelInfo> list = co_await AiService::instance().listEmbeddingModels();
    if (alive.expired()) co_return;
    embLoading_ = false;
    embModels_ = std::move(list);
    Q_EMIT changed();
}

void AiPaneState::testEmbedding() {
    if (embTesting_) return;
    auto running = testEmbeddingConnection();
    Q_UNUSED(running)
}

void AiPaneState::loadModelsForEmbedding() {
    if (embeddingPreset() == QLatin1String("same")) {
        loadModels();
        return;
    }
    if (embLoading_) return;
    auto running = loadEmbeddingModels();
    Q_UNUSED(running)
}

// ---- Failover ----

QVariantList AiPaneState::backupModels() const { return tessik::detail_ai_pane::modelList(backupModels_); }

QString AiPaneState::backupUrlHint() const {
    QString id = context_.settings().aiBackupProviderType;
    if (!presetIds().contains(id)) id = QStringLiteral("custom");
    return tessik::detail_ai_pane::withoutScheme(AiConfig::defaultUrlForPreset(id));
}

void AiPaneState::setFailover(bool on) {
    AppSettings next = context_.settings();
    next.aiFailoverEnabled = on;
    applyAndReinit(next);
}

void AiPaneState::chooseBackupPreset(const QString& id) {
    auto choosing = runChooseBackupPreset(id);
    Q_UNUSED(choosing)
}

QCoro::Task<void> AiPaneState::runChooseBackupPreset(QString id) {
    std::weak_ptr<bool> alive = context_.alive();
    const QString key = co_await SettingsService::storedBackupApiKey(id);
    if (alive.expired()) co_return;
    AppSettings next = context_.settings();
    next.aiBackupProviderType = id;
    next.aiBackupBaseUrl = AiConfig::defaultUrlForPreset(id);
    next.aiBackupModel.clear();
    next.aiBackupApiKey = key;
    ++backupUrlGeneration_;
    applyAndReinit(next);
    Q_EMIT changed();
}

void AiPaneState::editBackupBaseUrl(const QString& url) {
    AppSettings next = context_.settings();
    next.aiBackupBaseUrl = url;
    applyAndReinit(next);
}

void AiPaneState::editBackupApiKey(const QString& key) {
    AppSettings next = context_.settings();
    next.aiBackupApiKey = key.trimmed();
    applyAndReinit(next);
}

void AiPaneState::toggleBackupKeyHidden() {
    backupKeyHidden_ = !backupKeyHidden_;
    Q_EMIT changed();
}

void AiPaneState::chooseBackupModel(const QString& id) {
    AppSettings next = context_.settings();
    next.aiBackupModel = id;
    applyAndReinit(next);
}

void AiPaneState::editBackupModel(const QString& model) {
    AppSettings next = context_.settings();
    next.aiBackupModel = model.trimmed();
    applyAndReinit(next);
}

QCoro::Task<void> AiPaneState::testBackupConnection() {
    std::weak_ptr<bool> alive = context_.alive();
    backupTesting_ = true;
    backupTestResult_.clear();
    Q_EMIT changed();
    const bool ok = co_await AiService::instance().testConnectionFor(backupConfig(context_.settings()));
    if (alive.expired()) co_return;
    backupTesting_ = false;
    backupTestResult_ = ok ? QStringLiteral("ok") : tessik::detail_ai_pane::t("Connection failed", "连接失败");
    Q_EMIT changed();
}

QCoro::Task<void> AiPaneState::loadBackupModels() {
    std::weak_ptr<bool> alive = context_.alive();
    backupModelsLoading_ = true;
    Q_EMIT changed();
    QList<AiModelInfo> list = co_await AiService::instance().listModelsFor(backupConfig(context_.settings()));
    if (alive.expired()) co_return;
    backupModelsLoading_ = false;
    backupModels_ = std::move(list);
    Q_EMIT changed();
}

void AiPaneState::testBackup() {
    if (backupTesting_) return;
    auto running = testBackupConnection();
    Q_UNUSED(running)
}

void AiPaneState::loadBackup() {
    if (backupModelsLoading_) return;
    auto running = loadBackupModels();
    Q_UNUSED(running)
}

// ---- Activity ----

QVariantMap AiPaneState::usage() const {
    namespace d = tessik::detail_ai_pane;
    const AiUsageSummary s = AiUsageSummary::fromEvents(AiService::instance().recentUsage());
    QVariantMap out;
    out.insert(QStringLiteral("requests"), s.totalCalls);
    if (s.totalCalls == 0) return out;
    const int rate = int(std::lround(s.successCount * 100.0 / s.totalCalls));
    QStringList parts{bilingual(QString::number(s.totalCalls) + QStringLiteral(" requests"),
                                QString::number(s.totalCalls) + QStringLiteral(" 次请求")),
                      bilingual(QString::number(rate) + QStringLiteral("% success"),
                                QStringLiteral("成功率 ") + QString::number(rate) + QLatin1Char('%'))};
    if (s.avgDurationMs > 0) {
        parts << bilingual(QString::number(s.avgDurationMs) + QStringLiteral(" ms avg"),
                           QStringLiteral("平均 ") + QString::number(s.avgDurationMs) + QStringLiteral(" ms"));
    }
    out.insert(QStringLiteral("summary"), parts.join(QStringLiteral("  ·  ")));
    out.insert(QStringLiteral("successes"), s.successCount);
    out.insert(QStringLiteral("failures"), s.failureCount);
    if (s.totalInputTokens > 0 || s.totalOutputTokens > 0) {
        out.insert(QStringLiteral("inputTokens"), s.totalInputTokens);
        out.insert(QStringLiteral("outputTokens"), s.totalOutputTokens);
    }
    QVariantList labels;
    for (const AiLabelUsage& l : s.byLabel) {
        QString right = QString::number(l.count);
        if (l.avgDurationMs > 0) right += QStringLiteral("  ·  ") + QString::number(l.avgDurationMs) + QStringLiteral(" ms");
        labels << QVariantMap{{QStringLiteral("label"), l.label}, {QStringLiteral("value"), right}};
    }
    out.insert(QStringLiteral("labels"), labels);
    return out;
}
