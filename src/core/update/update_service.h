#pragma once
// The check for a newer release against the channel's feed. The outcome is
// an application-wide state (the about dialog and the activity bar's dot read
// it); a check runs only when a caller asks, at most once a day unless forced.
#include "core/update/update_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class SettingsService;

enum class UpdateState { idle, checking, upToDate, available, error };

class UpdateService : public QObject {
    Q_OBJECT

public:
    // What a check reaches outside itself; tests give their own.
    struct Services {
        // The application's settings store when null.
        SettingsService* settings = nullptr;
        std::shared_ptr<const Clock> clock;
        // The platform client when null.
        std::function<std::shared_ptr<HttpClient>()> http;
        // The channel's feed when empty.
        QString feedUrl;
        // The running build number as the package gives it.
        std::function<QString()> runningBuild;
        std::function<bool()> sandboxed;
    };

    UpdateService();
    explicit UpdateService(Services services, QObject* parent = nullptr);
    ~UpdateService() override;

    static UpdateService& instance();
    // Hands back the one it replaces, for the caller to restore.
    static UpdateService* setInstanceForTests(UpdateService* service);

    UpdateState state() const { return state_; }
    const std::optional<UpdateInfo>& latestInfo() const { return latestInfo_; }

    // Never throws for a network failure or a bad answer: the outcome is in
    // `state` and `latestInfo`.
    virtual QCoro::Task<void> checkForUpdate(bool force = false);
    void reset();

    static constexpr qint64 kThrottleMs = 86'400'000;
    static constexpr int kTimeoutMs = 5000;

Q_SIGNALS:
    void stateChanged();

private:
    void setState(UpdateState state);

    Services services_;
    UpdateState state_ = UpdateState::idle;
    std::optional<UpdateInfo> latestInfo_;
    bool running_ = false;
    bool firstCheck_ = true;
};
