// The status hub's look per signal type, in both languages, its action on
// a press, and its return to a faint grey "System Ready".
#include "services/signal_service/signal_service.h"
#include "ui/ai/smart_signal_hub.h"
#include "utils/bilingual.h"
#include "widgets/common/passing_texts.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

namespace smart_signal_hub_test {

using namespace std::chrono_literals;

class SmartSignalHubTest : public ::testing::Test {
protected:
    void SetUp() override { SignalService::setInstanceForTests(&signals_); }
    void TearDown() override {
        SignalService::setInstanceForTests(nullptr);
        setInterfaceChinese(false);
    }
    // Posted states reach the views from the event loop.
    void post(SignalType type, std::optional<QString> message = std::nullopt, std::function<void()> action = {}) {
        signals_.post(type, std::move(message), std::move(action));
        QCoreApplication::processEvents();
    }

    std::shared_ptr<ManualTimerSource> timers_ = std::make_shared<ManualTimerSource>();
    SignalService signals_{timers_};
};

TEST_F(SmartSignalHubTest, EachTypeHasItsColourLabelAndPulseAndShowsAMessageWhereItMay) {
    struct Case {
        SignalType type;
        const char* message;
        const char* color;
        double alpha;
        const char* en;
        const char* zh;
        bool pulsing;
    };
    const Case cases[] = {
        {SignalType::error, "Disk full", "#f44336", 0.9, "Disk full", "Disk full", true},
        {SignalType::error, nullptr, "#f44336", 0.9, "Error", "错误", true},
        {SignalType::auth, nullptr, "#ff5722", 0.9, "Auth Required", "需要认证", true},
        {SignalType::warning, "Check it", "#ffc107", 0.9, "Check it", "Check it", false},
        {SignalType::refactoring, nullptr, "#3f51b5", 0.8, "Refactoring...", "重构中...", true},
        // Saving names itself whatever it carries.
        {SignalType::saving, "note.md", "#ff9800", 0.8, "Saving...", "保存中...", true},
        {SignalType::saved, nullptr, "#4caf50", 0.7, "Saved", "已保存", false},
        {SignalType::info, nullptr, "#2196f3", 0.6, "Info", "信息", false},
        {SignalType::idle, "ignored", "#9e9e9e", 0.3, "System Ready", "系统就绪", false},
    };
    for (bool zh : {false, true}) {
        setInterfaceChinese(zh);
        for (const Case& c : cases) {
            SCOPED_TRACE(signalTypeName(c.type).toStdString() + (zh ? " zh" : " en"));
            const SignalLook look = signalLookOf(c.type, c.message ? QString::fromUtf8(c.message) : QString());
            EXPECT_EQ(look.color.name(), QLatin1String(c.color));
            EXPECT_NEAR(look.color.alphaF(), c.alpha, 0.01);
            EXPECT_EQ(look.label, QString::fromUtf8(zh ? c.zh : c.en));
            EXPECT_EQ(look.pulsing, c.pulsing);
        }
    }
}

TEST_F(SmartSignalHubTest, TheDotFollowsTheServiceRunsTheStatesActionAndGoesBackToReady) {
    SmartSignalHubModel hub;
    EXPECT_EQ(hub.label(), QStringLiteral("System Ready"));
    EXPECT_FALSE(hub.pulsing());
    int pressed = 0;
    post(SignalType::warning, QStringLiteral("Open the dialog"), [&] { ++pressed; });
    EXPECT_EQ(hub.type(), QStringLiteral("warning"));
    EXPECT_EQ(hub.label(), QStringLiteral("Open the dialog"));
    EXPECT_TRUE(hub.hasAction());
    hub.press();
    EXPECT_EQ(pressed, 1);
    timers_->advance(3500ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(hub.type(), QStringLiteral("idle"));
    EXPECT_EQ(hub.label(), QStringLiteral("System Ready"));
    EXPECT_FALSE(hub.pulsing());
    EXPECT_FALSE(hub.hasAction());
    hub.press();
    EXPECT_EQ(pressed, 1) << "idle has nothing to run";
    post(SignalType::error, QStringLiteral("Sync failed"));
    EXPECT_TRUE(hub.pulsing());
    EXPECT_EQ(hub.label(), QStringLiteral("Sync failed"));
}

QStringList g_passed;

// A state's message shows only in the tooltip, and only for a moment: a
// reader of the windows from outside is handed it as it comes.
TEST_F(SmartSignalHubTest, AStatesOwnMessageIsHandedToAReaderAsItShows) {
    g_passed.clear();
    passing_texts::listen([](const QString& item, const QString& text) { g_passed << item + QLatin1Char(':') + text; });
    SmartSignalHubModel hub;
    post(SignalType::saved, QStringLiteral("Updated 2 links"));
    post(SignalType::saved);                                // "Saved" is no message of its own
    post(SignalType::saving, QStringLiteral("note.md"));    // saving names itself
    post(SignalType::info, QStringLiteral("已更新 2 个链接"));
    passing_texts::listen(nullptr);
    EXPECT_EQ(g_passed, (QStringList{QStringLiteral("smartSignalHub:Updated 2 links"),
                                     QStringLiteral("smartSignalHub:已更新 2 个链接")}));
    EXPECT_EQ(hub.label(), QStringLiteral("已更新 2 个链接"));
}

}  // namespace smart_signal_hub_test
