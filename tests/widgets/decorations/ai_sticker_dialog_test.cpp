#include "widgets/decorations/ai_sticker_dialog.h"

#include "core/sticker/material_library_service.h"
#include "platform/keychain.h"
#include "support/ai_fakes.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace ai_sticker_dialog_test {

TEST(AiStickerDialogTexts, EveryTokenHasItsTextInBothLanguages) {
    const struct {
        const char* token;
        const char* en;
        const char* zh;
    } cases[] = {
        {"prompt_empty", "Enter a description first", "请先输入描述"},
        {"no_provider", "Configure AI in Settings first", "请先在「设置」里配置 AI"},
        {"not_cloud", "Needs an OpenAI-compatible cloud service with API key", "需要 OpenAI 兼容的云端服务 + API 密钥"},
        {"unverified", "Your OpenAI organization is not verified for image generation", "OpenAI 账户未通过组织验证，无法生成图像"},
        {"invalid_response", "AI server is temporarily unavailable", "AI 服务器暂时不可用"},
        {"something_new", "AI server is temporarily unavailable", "AI 服务器暂时不可用"},
        {"cancelled", "Cancelled", "已取消"},
    };
    for (const auto& c : cases) {
        setInterfaceChinese(false);
        EXPECT_EQ(mapImageStickerErrorToText(c.token), QString::fromUtf8(c.en));
        setInterfaceChinese(true);
        EXPECT_EQ(mapImageStickerErrorToText(c.token), QString::fromUtf8(c.zh));
    }
    setInterfaceChinese(false);
    EXPECT_EQ(AiStickerDialogState::hintForCount(7), "~2 min");
    EXPECT_EQ(AiStickerDialogState::hintForCount(5), "");
}

struct AiStickerDialogView : DialogViewTest {
    AiTestServer server;
    QTemporaryDir support;
    MemoryKeychain keychain{true};
    MaterialLibraryService library{
        MaterialLibraryService::Options{QDir(support.path()).filePath("material_library"), &keychain, [] { return qint64(1767225600000); }}};
    AiStickerDialogState* state = nullptr;
    std::unique_ptr<ScopedFakeAiProvider> ai;

    void SetUp() override {
        QuickFixture::SetUp();
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(runSync(library.init()));
        ImageStickerGenerator::instance().setLibrary(&library);
        configure(server.openAiConfig());
        openWindow(900, 700);
    }
    void TearDown() override {
        ImageStickerGenerator::instance().setLibrary(nullptr);
        ai.reset();
        setInterfaceChinese(false);
        DialogViewTest::TearDown();
    }
    void configure(std::optional<AiConfig> config) {
        ai.reset();
        if (config) ai = std::make_unique<ScopedFakeAiProvider>(std::make_shared<FakeAiProvider>(), *config);
    }
    QCoro::Task<std::optional<ImageStickerResult>> show() {
        state = new AiStickerDialogState(QStringLiteral("#FDF6E3"));
        DialogPresentation how;
        return runDialog<std::optional<ImageStickerResult>>(page(), state, QStringLiteral("widgets/decorations/AiStickerDialog.qml"), how,
                                                            std::nullopt);
    }
    bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000) settle(10);
        return done();
    }
    QString errorShown() {
        QQuickItem* row = find("aiStickerError");
        return shownItem(row) ? find("aiStickerErrorText")->property("text").toString() : QString();
    }
    void describe(const QString& text) {
        click(find("aiStickerPrompt"));
        type(text);
    }
};

TEST_F(AiStickerDialogView, ValidationFailuresSendNothingAndKeepTheForm) {
    auto showing = show();
    shown();
    EXPECT_TRUE(shownItem(find("aiStickerCount4")));
    EXPECT_EQ(state->count(), 4);
    click(find("aiStickerGenerate"));
    EXPECT_EQ(errorShown(), "Enter a description first");
    describe(QStringLiteral("cat"));
    EXPECT_EQ(state->prompt(), "cat");
    configure(std::nullopt);
    click(find("aiStickerGenerate"));
    EXPECT_EQ(errorShown(), "Configure AI in Settings first");
    AiConfig anthropic = server.openAiConfig();
    anthropic.providerType = AiProviderType::anthropic;
    configure(anthropic);
    click(find("aiStickerGenerate"));
    EXPECT_EQ(errorShown(), "Needs an OpenAI-compatible cloud service with API key");
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(shownItem(find("aiStickerForm")));
    // Closing after a failure answers it.
    click(find("aiStickerClose"));
    const std::optional<ImageStickerResult> got = runSync(std::move(showing));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->errorToken, "not_cloud");
}

TEST_F(AiStickerDialogView, AFailedRunKeepsTheCountForRetryAndAPartialSuccessCloses) {
    setInterfaceChinese(true);
    auto showing = show();
    shown();
    describe(QStringLiteral("owl"));
    click(find("aiStickerCount10"));
    EXPECT_EQ(state->count(), 10);
    server.faults << AiServerFault{500, "{}"};
    click(find("aiStickerGenerate"));
    ASSERT_TRUE(waitFor([&] { return state->status() == QLatin1String("error"); }));
    settle(30);
    EXPECT_EQ(errorShown(), "AI 服务器暂时不可用");
    ASSERT_TRUE(shownItem(find("aiStickerRetry")));
    EXPECT_EQ(state->count(), 10);
    // A reply with no usable image: an error with Retry.
    server.imageReplies << Json{{"data", Json::array({Json{{"url", "https://x/y.png"}}})}};
    click(find("aiStickerRetry"));
    ASSERT_TRUE(waitFor([&] { return server.requests.size() == 2 && state->status() == QLatin1String("error"); }));
    settle(30);
    EXPECT_EQ(errorShown(), "AI 服务器暂时不可用");
    EXPECT_EQ(server.requests[1].json()["n"], 10);
    // 3 of 10: closes like a full success.
    server.imageReplies << AiTestServer::imagesReply(3, 24, 40);
    click(find("aiStickerRetry"));
    const std::optional<ImageStickerResult> got = runSync(std::move(showing));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->successCount, 3);
    EXPECT_EQ(got->requestedCount, 10);
    EXPECT_EQ(runSync(library.listItems()).size(), 3);
    ASSERT_TRUE(goneSoon("aiStickerDialog"));
}

TEST_F(AiStickerDialogView, DuringARunOnlyCancelEndsTheWaitAndTheFormComesBackAtOnce) {
    auto showing = show();
    shown();
    describe(QStringLiteral("cat [hold]"));
    click(find("aiStickerGenerate"));
    ASSERT_TRUE(waitFor([&] { return server.requests.size() == 1; }));
    settle(30);
    EXPECT_TRUE(shownItem(find("aiStickerLoading")));
    EXPECT_FALSE(shownItem(find("aiStickerForm")));
    // The close button, Escape and the backdrop do nothing now.
    click(find("aiStickerClose"));
    key(Qt::Key_Escape);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    settle(30);
    ASSERT_TRUE(state->isOpen());
    click(find("aiStickerStop"));
    EXPECT_TRUE(shownItem(find("aiStickerForm")));
    EXPECT_EQ(state->prompt(), "cat [hold]");
    ASSERT_TRUE(waitFor([&] { return state->status() == QLatin1String("error"); }));
    settle(30);
    EXPECT_EQ(errorShown(), "Cancelled");
    EXPECT_FALSE(shownItem(find("aiStickerRetry")));
    click(find("aiStickerCancel"));
    const std::optional<ImageStickerResult> got = runSync(std::move(showing));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->errorToken, "cancelled");
    // Closing before any run answers none.
    auto again = show();
    shown();
    click(find("aiStickerCancel"));
    EXPECT_FALSE(runSync(std::move(again)));
}

}  // namespace ai_sticker_dialog_test
