#pragma once
// An AI service on the local model server, a scheduler whose retry pauses
// the test drives, and a recorder of a handle's stream.
#include "support/event_wait.h"
#include "core/ai/ai_service.h"
#include "core/ai/pipeline/ai_job_scheduler.h"
#include "core/ai/writing/ai_text_broadcast.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/patient_ai_providers.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace writing_test {

struct Recorded {
    QStringList pieces;
    QString error;
    bool done = false;
    QString text() const { return pieces.join(QString()); }
};

inline std::shared_ptr<Recorded> record(const AiTextHandle& h) {
    auto r = std::make_shared<Recorded>();
    AiTextBroadcast::Listener l;
    l.onPiece = [r](const QString& p) { r->pieces << p; };
    l.onError = [r](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            r->error = QString::fromUtf8(x.what());
        }
    };
    l.onDone = [r] { r->done = true; };
    h.stream->listen(l);
    return r;
}

// As patient as the providers here (patient_ai_providers.h): held off the
// processor for 5 s, a test gave up on an answer that had come.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) processEventsOrSleep();
    return done();
}

inline void pumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) processEventsOrSleep(int(std::max<qint64>(ms - t.elapsed(), 0)));
}

class AiJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        AiConfig c = AiConfig::initial();
        c.providerType = AiProviderType::openaiCompatible;
        c.baseUrl = server.openAiBase();
        c.apiKey = "key-test";
        c.model = "test-chat";
        c.enabled = true;
        ai.setProviderFactory(&patientProvider);
        runSync(ai.init(c));
    }
    void TearDown() override {
        pumpUntil([this] { return scheduler.runningIds().isEmpty() && scheduler.queuedIds().isEmpty(); });
    }

    // The JSON body of the n-th request the server got.
    Json body(int n) const { return server.requests.value(n).json(); }
    QString systemOf(int n) const {
        const Json b = body(n);
        return json::str(b["messages"][0], "content");
    }
    QString userOf(int n) const {
        const Json b = body(n);
        const Json& m = b["messages"];
        return json::str(m[m.size() - 1], "content");
    }

    AiTestServer server;
    AiService ai;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    AiJobScheduler scheduler{Clock::system(), timers};
};

}  // namespace writing_test
