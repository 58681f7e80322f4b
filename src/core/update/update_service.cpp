#include "core/update/update_service.h"

#include "config/app_config.h"
#include "core/app_settings/settings_service.h"
#include "core/distribution_channel/distribution_channel.h"
#include "core/http/platform_client.h"
#include "utils/clock.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"
#include "utils/platform_utils.h"

#include <QtCore/QDebug>

UpdateService::UpdateService() : UpdateService(Services()) {}

UpdateService::UpdateService(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    if (!services_.clock) services_.clock = Clock::system();
    if (!services_.http) services_.http = [] { return createPlatformHttpClient(); };
    if (services_.feedUrl.isEmpty()) services_.feedUrl = kUpdateFeedUrl();
    if (!services_.runningBuild) services_.runningBuild = [] { return AppConfig::buildNumber(); };
    if (!services_.sandboxed) services_.sandboxed = [] { return isMacSandbox(); };
}

UpdateService::~UpdateService() = default;

UpdateService& UpdateService::instance() {
    if (UpdateService* s = InstanceOverride<UpdateService>::current()) return *s;
    static UpdateService service;
    return service;
}

UpdateService* UpdateService::setInstanceForTests(UpdateService* service) {
    return InstanceOverride<UpdateService>::exchange(service);
}

void UpdateService::setState(UpdateState state) {
    if (state_ == state) return;
    state_ = state;
    Q_EMIT stateChanged();
}

void UpdateService::reset() {
    latestInfo_.reset();
    setState(UpdateState::idle);
}

QCoro::Task<void> UpdateService::checkForUpdate(bool force) {
    if (services_.sandboxed()) co_return;
    if (running_) co_return;
    // Marked before the first wait, so a call arriving meanwhile returns.
    running_ = true;
    SettingsService& store = services_.settings ? *services_.settings : SettingsService::instance();
    AppSettings settings;
    try {
        settings = co_await store.loadApp();
    } catch (const std::exception& e) {
        qWarning("[UpdateService] settings could not be read: %s", e.what());
        running_ = false;
        co_return;
    }
    if (!settings.autoCheckUpdates && !force) {
        running_ = false;
        co_return;
    }
    const bool first = firstCheck_;
    firstCheck_ = false;
    const qint64 now = services_.clock->nowMs();
    if (!force && !first && settings.lastUpdateCheckMs > 0 && now - settings.lastUpdateCheckMs < kThrottleMs) {
        running_ = false;
        co_return;
    }
    setState(UpdateState::checking);
    bool ok = false;
    const qint64 runningBuild = services_.runningBuild().trimmed().toLongLong(&ok);
    const qint64 ownBuild = ok ? runningBuild : 0;
    try {
        HttpRequest request;
        request.url = QUrl(services_.feedUrl);
        // The feed decides what the user is offered: it is read over TLS
        // (plain HTTP only from this machine, for a local test feed).
        const bool loopback = request.url.host() == QLatin1String("127.0.0.1") || request.url.host() == QLatin1String("localhost");
        if (request.url.scheme() != QLatin1String("https") && !loopback) {
            throw IoError(QStringLiteral("The release feed is not an https address"),
                          QStringLiteral("更新源不是 https 地址"), QStringLiteral("insecure_feed"));
        }
        request.timeout = std::chrono::milliseconds(kTimeoutMs);
        std::shared_ptr<HttpClient> http = services_.http();
        const HttpResponse response = co_await http->send(std::move(request));
        if (response.status != 200) {
            setState(UpdateState::error);
            running_ = false;
            co_return;
        }
        const std::optional<Json> feed = json::parseObject(response.body);
        if (!feed) throw TypeError(QStringLiteral("The release feed is not JSON"), QStringLiteral("更新源不是 JSON"));
        UpdateInfo info = UpdateInfo::fromJson(*feed);
        AppSettings stamped = settings;
        stamped.lastUpdateCheckMs = services_.clock->nowMs();
        co_await store.saveApp(stamped);
        if (ownBuild >= info.build) {
            setState(UpdateState::upToDate);
        } else {
            latestInfo_ = std::move(info);
            setState(UpdateState::available);
        }
    } catch (const IoError& e) {
        // No connection at all ends quietly, forced or not.
        qDebug() << "[UpdateService] check failed:" << e.what();
        setState(e.code() == QLatin1String("network_error") ? UpdateState::idle
                                                            : (force ? UpdateState::error : UpdateState::idle));
    } catch (const std::exception& e) {
        qDebug() << "[UpdateService] check failed:" << e.what();
        setState(force ? UpdateState::error : UpdateState::idle);
    }
    running_ = false;
}
