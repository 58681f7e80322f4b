#include "widgets/dialogs/settings_dialog/agent_api_pane.h"

#include "core/agent_api/agent_api_config.h"
#include "core/agent_api/agent_api_controller.h"
#include "core/agent_api/agent_api_tls.h"
#include "core/agent_api/agent_api_token_storage.h"
#include "core/agent_api/mcp_client_config.h"
#include "platform/app_paths.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <utility>

namespace tessik::detail_agent_api_pane {
QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_agent_api_pane

AgentApiPaneState::AgentApiPaneState(SettingsPaneContext& context, QObject* parent) : QObject(parent), context_(context) {
    portAtLastStart_ = context_.settings().aiAgentApiPort;
    tokenAtLastStart_ = context_.settings().aiAgentApiToken;
    auto reading = refreshFingerprint();
    Q_UNUSED(reading)
}

QString AgentApiPaneState::tokenText() const {
    const QString token = context_.settings().aiAgentApiToken;
    if (token.isEmpty()) return tessik::detail_agent_api_pane::t("(auto-generated)", "（自动生成）");
    return tokenHidden_ ? QString(16, QChar(0x2022)) : token;
}

bool AgentApiPaneState::vaultDisabled() const {
    const std::optional<QString> root = context_.vaultRoot();
    return root && context_.settings().aiAgentApiDisabledVaults.contains(AgentApiController::vaultDedupeKey(*root));
}

QString AgentApiPaneState::vaultPathText() const {
    const QString path = context_.vaultRoot().value_or(QString());
    return path.size() > 60 ? QStringLiteral("...") + path.right(57) : path;
}

QString AgentApiPaneState::truncateError(const QString& text) {
    return text.size() > 80 ? text.left(77) + QStringLiteral("...") : text;
}

void AgentApiPaneState::setServerEnabled(bool on) {
    auto running = runSetServerEnabled(on);
    Q_UNUSED(running)
}

QCoro::Task<void> AgentApiPaneState::runSetServerEnabled(bool on) {
    std::weak_ptr<bool> alive = context_.alive();
    AppSettings next = context_.settings();
    if (on && !next.aiAgentApiConsentGiven) {
        const bool agreed = co_await context_.askAgentApiConsent();
        if (alive.expired()) co_return;
        if (!agreed) {
            Q_EMIT changed();
            co_return;
        }
        next = context_.settings();
        next.aiAgentApiConsentGiven = true;
    }
    if (on && next.aiAgentApiToken.isEmpty()) {
        // The token the server is about to start with, so the field can show
        // and copy it now: the start finds this one stored.
        AppSettings withToken = next;
        co_await AgentApiTokenStorage::migrateOrGenerate(withToken);
        if (alive.expired()) co_return;
        next = context_.settings();
        next.aiAgentApiConsentGiven = true;
        next.aiAgentApiToken = withToken.aiAgentApiToken;
        if (tokenAtLastStart_.isEmpty()) tokenAtLastStart_ = next.aiAgentApiToken;
    }
    next.aiAgentApiEnabled = on;
    context_.apply(next);
    Q_EMIT changed();
}

bool AgentApiPaneState::setPortText(const QString& text) {
    bool ok = false;
    const qint64 port = text.trimmed().toLongLong(&ok);
    if (!ok || port < 1 || port > 65535) return false;
    AppSettings next = context_.settings();
    next.aiAgentApiPort = port;
    context_.apply(next);
    restartNotice_ = port != portAtLastStart_ || next.aiAgentApiToken != tokenAtLastStart_;
    Q_EMIT changed();
    return true;
}

void AgentApiPaneState::commitPort() {
    const AppSettings& s = context_.settings();
    if (!s.aiEnabled || !s.aiAgentApiEnabled || s.aiAgentApiPort == portAtLastStart_) return;
    restart();
}

bool AgentApiPaneState::tokenInFile() const { return AgentApiTokenStorage::keptInFile(); }

QString AgentApiPaneState::tokenFilePath() const {
    return tokenInFile() ? QDir::toNativeSeparators(AgentApiTokenStorage::filePath()) : QString();
}

void AgentApiPaneState::toggleTokenHidden() {
    tokenHidden_ = !tokenHidden_;
    Q_EMIT changed();
}

void AgentApiPaneState::copyToken() {
    auto copying = runCopyToken();
    Q_UNUSED(copying)
}

QCoro::Task<void> AgentApiPaneState::runCopyToken() {
    QString token = context_.settings().aiAgentApiToken;
    if (token.isEmpty()) {
        // A pane just opened may not have read the stored token yet: Copy
        // then copied nothing.
        std::weak_ptr<bool> alive = context_.alive();
        const std::optional<QString> stored = co_await AgentApiTokenStorage::read();
        if (alive.expired()) co_return;
        token = stored.value_or(QString());
    }
    if (!token.isEmpty()) Clipboard::instance().setText(token);
}

void AgentApiPaneState::afterSuccessfulStart(const QString& token) {
    restarting_ = false;
    restartNotice_ = false;
    portAtLastStart_ = context_.settings().aiAgentApiPort;
    tokenAtLastStart_ = token;
    error_.clear();
    Q_EMIT changed();
}

void AgentApiPaneState::restart() {
    if (restarting_) {
        // The one under way may have read the settings before this change.
        restartAgain_ = true;
        return;
    }
    auto running = runRestart();
    Q_UNUSED(running)
}

void AgentApiPaneState::restartIfAsked() {
    if (std::exchange(restartAgain_, false)) restart();
}

QCoro::Task<void> AgentApiPaneState::runRestart() {
    std::weak_ptr<bool> alive = context_.alive();
    restarting_ = true;
    Q_EMIT changed();
    try {
        co_await context_.restartAgentApi();
        if (alive.expired()) co_return;
        afterSuccessfulStart(context_.settings().aiAgentApiToken);
    } catch (const std::exception& e) {
        if (alive.expired()) co_return;
        restarting_ = false;
        error_ = QStringLiteral("restart: ") + truncateError(failureMessage(e));
        Q_EMIT changed();
    }
    restartIfAsked();
    co_await refreshFingerprint();
}

void AgentApiPaneState::regenerate() {
    if (restarting_) return;
    auto running = runRegenerate();
    Q_UNUSED(running)
}

QCoro::Task<void> AgentApiPaneState::runRegenerate() {
    std::weak_ptr<bool> alive = context_.alive();
    restarting_ = true;
    error_.clear();
    Q_EMIT changed();
    const QString token = AgentApiConfig::generateToken();
    try {
        co_await AgentApiTokenStorage::write(token);
    } catch (const std::exception& e) {
        if (alive.expired()) co_return;
        restarting_ = false;
        error_ = QStringLiteral("keychain: ") + truncateError(failureMessage(e));
        Q_EMIT changed();
        restartIfAsked();
        co_return;
    }
    if (alive.expired()) co_return;
    AppSettings next = context_.settings();
    next.aiAgentApiToken = token;
    context_.apply(next);
    try {
        co_await context_.restartAgentApi();
        if (alive.expired()) co_return;
        afterSuccessfulStart(token);
    } catch (const std::exception& e) {
        if (alive.expired()) co_return;
        restarting_ = false;
        restartNotice_ = true;
        error_ = QStringLiteral("restart: ") + truncateError(failureMessage(e));
        Q_EMIT changed();
    }
    restartIfAsked();
}

void AgentApiPaneState::setAllowRemote(bool on) {
    AppSettings next = context_.settings();
    next.aiAgentApiAllowRemote = on;
    context_.apply(next);
    restartNotice_ = true;
    Q_EMIT changed();
    auto reading = refreshFingerprint();
    Q_UNUSED(reading)
    // Closing the server to the network cannot wait for the user's restart:
    // until then it answers on every interface.
    if (!on && next.aiEnabled && next.aiAgentApiEnabled) restart();
}

QCoro::Task<void> AgentApiPaneState::refreshFingerprint() {
    std::weak_ptr<bool> alive = context_.alive();
    QString shown;
    if (context_.settings().aiAgentApiAllowRemote) {
        try {
            const AgentApiTls tls = co_await AgentApiTls::loadOrCreate(AppPaths::supportDir());
            shown = tls.fingerprint;
        } catch (const std::exception& e) {
            qWarning("[settings] the local certificate is not available: %s", e.what());
        }
    }
    if (alive.expired()) co_return;
    fingerprint_ = shown;
    Q_EMIT changed();
}

void AgentApiPaneState::setVaultDisabled(bool on) {
    const std::optional<QString> root = context_.vaultRoot();
    if (!root) return;
    const QString key = AgentApiController::vaultDedupeKey(*root);
    AppSettings next = context_.settings();
    next.aiAgentApiDisabledVaults.removeAll(key);
    if (on) next.aiAgentApiDisabledVaults << key;
    context_.apply(next);
    Q_EMIT changed();
}

QVariantList AgentApiPaneState::recentActivity() const {
    QVariantList out;
    const AgentApiController* controller = AgentApiController::current();
    if (!controller) return out;
    const QList<AuditLogEntry> log = controller->auditLog();
    for (qsizetype i = log.size() - 1; i >= 0 && out.size() < 50; --i) {
        const AuditLogEntry& e = log[i];
        out << QVariantMap{{QStringLiteral("time"), e.ts.toString(Qt::ISODate).mid(11, 8)},
                           {QStringLiteral("method"), e.method},
                           {QStringLiteral("path"), e.path},
                           {QStringLiteral("status"), e.status},
                           {QStringLiteral("ok"), e.status >= 200 && e.status < 300}};
    }
    return out;
}

void AgentApiPaneState::connectClient(const QString& client) {
    const bool claude = client == QLatin1String("claude");
    auto running = connectToAiClient(claude ? QStringLiteral("Claude Code") : QStringLiteral("Cursor"),
                                     claude ? mcp_client_config::claudeCodeConfigPath() : mcp_client_config::cursorConfigPath());
    Q_UNUSED(running)
}

QCoro::Task<void> AgentApiPaneState::connectToAiClient(QString name, QString configPath) {
    namespace d = tessik::detail_agent_api_pane;
    std::weak_ptr<bool> alive = context_.alive();
    if (!context_.settings().aiAgentApiEnabled) {
        co_await context_.alert(name, d::t("Please enable the Agent API server first.", "请先启用 Agent API 服务器。"));
        co_return;
    }
    if (!context_.settings().aiAgentApiConsentGiven) {
        const bool agreed = co_await context_.askAgentApiConsent();
        if (alive.expired() || !agreed) co_return;
        AppSettings next = context_.settings();
        next.aiAgentApiConsentGiven = true;
        context_.apply(next);
    }
    if (context_.settings().aiAgentApiToken.isEmpty()) {
        co_await context_.alert(name, d::t("Please generate an API token first (click Regenerate).",
                                           "请先生成 API Token（点击「重新生成」）。"));
        co_return;
    }
    QString failure;
    try {
        const Json entry = mcp_client_config::entryFor(context_.settings().aiAgentApiPort,
                                                       QCoreApplication::applicationDirPath());
        mcp_client_config::writeEntry(configPath, entry);
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (alive.expired()) co_return;
    if (!failure.isEmpty()) {
        co_await context_.alert(name, d::t("Failed to update config file", "更新配置文件失败") + QStringLiteral(": ") + failure);
        co_return;
    }
    const QString text =
        d::t("Restart the app to connect Tessik.", "重启该客户端即可连接 Tessik。") + QStringLiteral("\n\n") +
        d::t("If tessik-mcp is not found, install it first:", "若找不到 tessik-mcp，请先安装：") +
        QStringLiteral("\n  npm install -g @tessik/mcp\n\n") +
        d::t("Check your Agent API permissions (Settings → AI Assistant → Agent API) to control what the AI client can "
             "access.",
             "请在「设置 → AI 助手 → Agent API」检查权限设置，控制 AI 客户端可访问的内容范围。");
    co_await context_.alert(name + QLatin1Char(' ') + d::t("configured", "配置完成"), text);
}

QCoro::Task<void> AgentApiPaneState::loadTokenFromKeychain() {
    std::weak_ptr<bool> alive = context_.alive();
    const std::optional<QString> stored = co_await AgentApiTokenStorage::read();
    if (alive.expired() || !stored || stored->isEmpty() || *stored == context_.settings().aiAgentApiToken) co_return;
    // Shown, not written back: the token never goes to the settings file.
    AppSettings working = context_.settings();
    working.aiAgentApiToken = *stored;
    context_.adoptQuietly(working);
    if (tokenAtLastStart_.isEmpty()) tokenAtLastStart_ = *stored;
    Q_EMIT changed();
}
