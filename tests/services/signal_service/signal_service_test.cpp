#include "services/signal_service/signal_service.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <variant>

using namespace std::chrono_literals;
using T = SignalType;

namespace {

struct Post {
    T type;
};
struct Wait {
    int ms;
};
struct Shows {
    T type;
};
using Act = std::variant<Post, Wait, Shows>;

struct Case {
    const char* name;
    std::vector<Act> acts;
    // Every state listeners saw, in order.
    std::vector<T> heard;
};

class SignalServiceTable : public ::testing::TestWithParam<Case> {};

TEST_P(SignalServiceTable, FollowsTheBlockAndResetRules) {
    const Case& c = GetParam();
    auto timers = std::make_shared<ManualTimerSource>();
    SignalService service(timers);
    std::vector<T> heard;
    QObject context;
    service.listen(&context, [&](const SignalState& s) { heard.push_back(s.type); });
    int step = 0;
    for (const Act& act : c.acts) {
        ++step;
        if (auto* p = std::get_if<Post>(&act)) service.post(p->type);
        if (auto* w = std::get_if<Wait>(&act)) timers->advance(std::chrono::milliseconds(w->ms));
        if (auto* s = std::get_if<Shows>(&act)) {
            EXPECT_EQ(signalTypeName(service.lastType()), signalTypeName(s->type)) << "after step " << step;
        }
        QCoreApplication::processEvents();
    }
    std::vector<QString> got, want;
    for (T t : heard) got.push_back(signalTypeName(t));
    for (T t : c.heard) want.push_back(signalTypeName(t));
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SignalServiceTable,
    ::testing::Values(
        Case{"SavingThenSaved",
             {Post{T::saving}, Wait{300}, Post{T::saved}, Shows{T::saved}, Wait{1999}, Shows{T::saved}, Wait{1},
              Shows{T::idle}},
             {T::saving, T::saved, T::idle}},
        Case{"SavedIgnoredWhileAnErrorShows",
             {Post{T::error}, Wait{1000}, Post{T::saved}, Shows{T::error}, Wait{2499}, Shows{T::error}, Wait{1},
              Shows{T::idle}},
             {T::error, T::idle}},
        Case{"ErrorReplacesSavingWhoseTimerThenDoesNothing",
             {Post{T::saving}, Post{T::error}, Wait{800}, Shows{T::error}, Wait{2699}, Shows{T::error}, Wait{1},
              Shows{T::idle}},
             {T::saving, T::error, T::idle}},
        Case{"RefactoringStaysUntilReplaced",
             {Post{T::refactoring}, Wait{60000}, Shows{T::refactoring}, Post{T::saving}, Shows{T::refactoring},
              Post{T::saved}, Shows{T::saved}, Wait{2000}, Shows{T::idle}},
             {T::refactoring, T::saved, T::idle}},
        Case{"TwoSavedPostsOneAndAHalfSecondsApart",
             {Post{T::saved}, Wait{1500}, Post{T::saved}, Wait{500}, Shows{T::saved}, Wait{1499}, Shows{T::saved},
              Wait{1}, Shows{T::idle}},
             {T::saved, T::saved, T::idle}},
        Case{"InfoReplacesSavedAndWarningYieldsToError",
             {Post{T::saved}, Post{T::info}, Shows{T::info}, Post{T::error}, Post{T::warning}, Shows{T::error}},
             {T::saved, T::info, T::error}},
        Case{"AuthAndWarningHoldAgainstSavedAndInfo",
             {Post{T::auth}, Post{T::saved}, Post{T::info}, Post{T::warning}, Shows{T::auth}, Post{T::error},
              Shows{T::error}, Post{T::auth}, Shows{T::error}},
             {T::auth, T::error}},
        Case{"AnEqualKindReplaces",
             {Post{T::warning}, Wait{3000}, Post{T::warning}, Wait{3000}, Shows{T::warning}, Wait{500},
              Shows{T::idle}},
             {T::warning, T::warning, T::idle}},
        Case{"IdleIsAlwaysAcceptedAndSchedulesNothing",
             {Post{T::error}, Post{T::idle}, Shows{T::idle}, Post{T::idle}, Wait{10000}, Shows{T::idle}},
             {T::error, T::idle, T::idle}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignalService, ListenersHearLaterStatesAfterThePostReturns) {
    auto timers = std::make_shared<ManualTimerSource>();
    SignalService service(timers);
    QObject context;
    std::vector<QString> early, late;
    service.listen(&context, [&](const SignalState& s) { early.push_back(s.message.value_or("-")); });

    service.post(T::saving, QStringLiteral("one"));
    EXPECT_TRUE(early.empty()) << "a listener runs only after the posting code returned";
    EXPECT_EQ(service.lastType(), T::saving) << "the current state changes at once";
    // Subscribed after the post, before its delivery: that state is not its.
    service.listen(&context, [&](const SignalState& s) { late.push_back(s.message.value_or("-")); });
    service.post(T::saved, QStringLiteral("two"));
    QCoreApplication::processEvents();
    EXPECT_EQ(early, (std::vector<QString>{"one", "two"}));
    EXPECT_EQ(late, (std::vector<QString>{"two"}));
    EXPECT_EQ(service.typeName(), QStringLiteral("saved"));
    EXPECT_EQ(service.deliveredMessage(), QStringLiteral("two"));
}

TEST(SignalService, TheActionTravelsWithItsState) {
    SignalService service(std::make_shared<ManualTimerSource>());
    int retries = 0;
    service.post(T::error, QStringLiteral("Save failed"), [&] { ++retries; });
    QCoreApplication::processEvents();
    ASSERT_TRUE(service.hasAction());
    service.runAction();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(service.current()->toString(), QStringLiteral("SignalState(error, Save failed)"));
}

}  // namespace
