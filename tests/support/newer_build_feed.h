#pragma once
// An update service whose feed always offers a build newer than the running one.
#include "core/http/platform_client.h"
#include "core/update/update_service.h"
#include "utils/clock.h"

#include <memory>

namespace update_test {

class NewerBuildFeed : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest) override {
        HttpResponse r;
        r.status = 200;
        r.body = R"({"version":"9.0.0","build":900000})";
        co_return r;
    }
};

inline std::unique_ptr<UpdateService> serviceOfferingANewerBuild(SettingsService* settings) {
    UpdateService::Services u;
    u.settings = settings;
    u.clock = std::make_shared<ManualClock>();
    u.http = [] { return std::make_shared<NewerBuildFeed>(); };
    u.feedUrl = QStringLiteral("https://updates.example.test/feed.json");
    u.runningBuild = [] { return QStringLiteral("1"); };
    u.sandboxed = [] { return false; };
    return std::make_unique<UpdateService>(std::move(u));
}

}  // namespace update_test
