#include "services/window_channel/window_channel.h"
#include "support/coro.h"

#include <gtest/gtest.h>

TEST(WindowChannelTest, CallsReachTheOtherEndAndFailuresComeBackWithTheirTexts) {
    auto [mainEnd, subEnd] = InProcessWindowChannel::makePair();
    mainEnd->setMethodHandler(window_methods::kReadPrimaryJson, [](Json args) -> QCoro::Task<Json> {
        Json doc = Json::object();
        doc["note_id"] = args["note_id"];
        co_return doc;
    });
    mainEnd->setMethodHandler(window_methods::kWritePrimaryJson, [](Json) -> QCoro::Task<Json> {
        throw StateError(QStringLiteral("Save failed"), QStringLiteral("保存失败"), QStringLiteral("save_failed"));
        co_return Json();
    });

    Json args = Json::object();
    args["note_id"] = "n1";
    EXPECT_EQ(runSync(subEnd->invokeMethod(window_methods::kReadPrimaryJson, args))["note_id"], "n1");

    try {
        runSync(subEnd->invokeMethod(window_methods::kWritePrimaryJson, args));
        ADD_FAILURE() << "no failure";
    } catch (const WindowCallError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("Save failed"));
        EXPECT_EQ(e.zh(), QStringLiteral("保存失败"));
        EXPECT_EQ(e.code(), QStringLiteral("save_failed"));
    }

    // A method nobody answers, a handler that was removed, an end that is gone.
    EXPECT_THROW(runSync(mainEnd->invokeMethod(window_methods::kReadPrimaryJson, args)), WindowCallError);
    mainEnd->removeMethodHandler(window_methods::kReadPrimaryJson);
    EXPECT_THROW(runSync(subEnd->invokeMethod(window_methods::kReadPrimaryJson, args)), WindowCallError);
    mainEnd.reset();
    EXPECT_THROW(runSync(subEnd->invokeMethod(window_methods::kWritePrimaryJson, args)), WindowCallError);
}
