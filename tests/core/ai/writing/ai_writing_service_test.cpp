#include "core/ai/writing/ai_writing_service.h"
#include "writing_fixture.h"
#include "support/qt_printers.h"

namespace ai_writing_service_test {

using namespace writing_test;

class AiWritingTest : public AiJobsTest {
protected:
    AiWritingService writing{ai, scheduler, nullptr};

    // Runs one request to its end and gives the request the server got.
    std::shared_ptr<Recorded> run(const AiWritingHandle& h) {
        auto r = record(h);
        EXPECT_TRUE(pumpUntil([&] { return r->done; }));
        return r;
    }
};

TEST_F(AiWritingTest, EachActionSendsItsPromptsAndSettings) {
    struct Case {
        AiWritingAction action;
        QString text;
        AiWritingOptions options;
        const char* systemStart;
        QString user;
        double temperature;
        int maxTokens;
    };
    AiWritingOptions custom;
    AiWritingOptions toKorean;
    toKorean.targetLanguage = AiTranslateLanguage::korean;
    const QList<Case> cases{
        {AiWritingAction::continueWriting, "   ", {}, "You are a writing assistant. Continue",
         "<note_context title=\"Say \"hi\"\" />\n\nContinue writing naturally from the end of this text:\n\n<user_content>\n\n</user_content>",
         0.7, 1024},
        {AiWritingAction::rewrite, "这是一段需要改写的中文文字", {}, "你是一个写作助手。请改写",
         "<note_context title=\"Say \"hi\"\" />\n\n请改写以下文本:\n\n<user_content>\n这是一段需要改写的中文文字\n</user_content>", 0.5, 2048},
        {AiWritingAction::translate, "把这句话翻译成英文", {}, "You are a professional translator.",
         "<note_context title=\"Say \"hi\"\" />\n\nTranslate the following text to English (English):\n\n<user_content>\n把这句话翻译成英文\n</user_content>",
         0.3, 2048},
        {AiWritingAction::translate, "hello", toKorean, "You are a professional translator.",
         "<note_context title=\"Say \"hi\"\" />\n\nTranslate the following text to Korean (한국어):\n\n<user_content>\nhello\n</user_content>", 0.3, 2048},
        {AiWritingAction::summarize, "  long text  ", {}, "You are a summarization assistant.",
         "<note_context title=\"Say \"hi\"\" />\n\nSummarize the following text:\n\n<user_content>\nlong text\n</user_content>", 0.3, 512},
        {AiWritingAction::custom, "text", custom, "You are a versatile writing assistant. Follow",
         "<note_context title=\"Say \"hi\"\" />\n\n<user_instruction>\n\n</user_instruction>\n\n<user_content>\ntext\n</user_content>", 0.6, 2048},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(aiWritingActionName(c.action).toStdString());
        run(writing.request(c.action, std::nullopt, QStringLiteral("Say \"hi\""), c.text, c.options));
        ASSERT_EQ(server.requests.size(), n + 1);
        EXPECT_TRUE(systemOf(n).startsWith(QString::fromUtf8(c.systemStart))) << qPrintable(systemOf(n));
        EXPECT_EQ(userOf(n), c.user);
        EXPECT_EQ(body(n)["temperature"], c.temperature);
        EXPECT_EQ(body(n)["max_tokens"], c.maxTokens);
        ++n;
    }
}

TEST_F(AiWritingTest, TheStreamCarriesTheAnswerThenEnds) {
    server.pieces = {"Hel", "lo ", "there"};
    auto r = run(writing.request(AiWritingAction::explain, "n1", std::nullopt, "a text"));
    EXPECT_EQ(r->text(), "Hello there");
    EXPECT_TRUE(r->error.isEmpty());

    auto ghost = run(writing.requestCompletion(QString(2001, 'a') + "b", "n1", std::nullopt));
    EXPECT_EQ(body(1)["max_tokens"], 60);
    EXPECT_TRUE(userOf(1).endsWith(QString(1999, 'a') + "b"));
    EXPECT_FALSE(userOf(1).contains(QString(2000, 'a')));
    EXPECT_EQ(scheduler.stats().last().label, "ghost_text");

    run(writing.requestWithHistory(AiWritingAction::rewrite, "再短一点", {AiMessage{"user", "first"}}, "n1"));
    EXPECT_TRUE(systemOf(2).startsWith("你是一个多功能写作助手。根据对话历史"));
    EXPECT_EQ(userOf(2), "再短一点");
    EXPECT_EQ(scheduler.stats().last().label, "rewrite_followup");
}

TEST_F(AiWritingTest, RequestsAreCheckedBeforeAnythingIsQueued) {
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const AiProviderException& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(message([&] { writing.request(AiWritingAction::rewrite, "n", std::nullopt, " \n "); }), "No text selected");
    EXPECT_EQ(message([&] { writing.requestCompletion("  ", "n", std::nullopt); }), "No context for completion");
    AiService none;
    AiWritingService off(none, scheduler, nullptr);
    EXPECT_EQ(message([&] { off.request(AiWritingAction::continueWriting, "n", std::nullopt, "x"); }),
              "AI provider is not configured");
    EXPECT_EQ(message([&] { off.requestWithHistory(AiWritingAction::rewrite, "x", {}, "n"); }),
              "AI provider is not configured");
    EXPECT_TRUE(scheduler.queuedIds().isEmpty());
    EXPECT_TRUE(scheduler.runningIds().isEmpty());

    // 8,001 characters are cut to 8,000.
    run(writing.request(AiWritingAction::summarize, std::nullopt, std::nullopt, QString(8000, 'x') + "y"));
    EXPECT_TRUE(userOf(0).contains(QString(8000, 'x') + "\n</user_content>"));
}

TEST_F(AiWritingTest, CjkDominanceAndLanguageCodes) {
    EXPECT_FALSE(AiWritingService::isCjkDominant(""));
    EXPECT_FALSE(AiWritingService::isCjkDominant("中文字符五abcde"));
    EXPECT_TRUE(AiWritingService::isCjkDominant("中文字符六个abcde"));
    EXPECT_TRUE(AiWritingService::isCjkDominant("。、"));  // punctuation of U+3000–303F counts
    EXPECT_FALSE(AiWritingService::isCjkDominant("１２３"));
    EXPECT_EQ(AiWritingService::systemPrompt(AiWritingAction::translate, true),
              AiWritingService::systemPrompt(AiWritingAction::translate, false));
    EXPECT_EQ(AiWritingService::langFromCode("ko"), AiTranslateLanguage::korean);
    EXPECT_EQ(AiWritingService::langFromCode("ZH"), std::nullopt);
    EXPECT_EQ(AiWritingService::langFromCode(""), std::nullopt);
}

TEST_F(AiWritingTest, SupersedeAndCancelLeaveTheOldStreamSilent) {
    server.pieces = {"a", "b", "c", "d", "e", "f"};
    server.pieceDelayMs = 30;
    auto first = record(writing.request(AiWritingAction::rewrite, "n1", std::nullopt, "one"));
    auto summary = record(writing.request(AiWritingAction::summarize, "n1", std::nullopt, "one"));
    ASSERT_TRUE(pumpUntil([&] { return !first->pieces.isEmpty(); }));
    auto second = record(writing.request(AiWritingAction::rewrite, "n1", std::nullopt, "two"));
    ASSERT_TRUE(pumpUntil([&] { return second->done && summary->done; }));
    EXPECT_EQ(second->text(), "abcdef");
    EXPECT_EQ(summary->text(), "abcdef") << "another action on the note is not superseded";
    EXPECT_FALSE(first->done);
    EXPECT_LT(first->pieces.size(), 6);

    const AiWritingHandle h = writing.request(AiWritingAction::explain, "n2", std::nullopt, "x");
    auto cancelled = record(h);
    ASSERT_TRUE(pumpUntil([&] { return !cancelled->pieces.isEmpty(); }));
    writing.cancel(h.jobId);
    const int seen = cancelled->pieces.size();
    pumpFor(300);
    EXPECT_LE(cancelled->pieces.size(), seen + 1);
    EXPECT_FALSE(cancelled->done);
    EXPECT_TRUE(cancelled->error.isEmpty());
}

TEST_F(AiWritingTest, ARetryAfterTheStreamClosedCallsNoProviderAgain) {
    server.faults = {AiServerFault{500}, AiServerFault{500}, AiServerFault{500}};
    auto r = run(writing.request(AiWritingAction::rewrite, "n1", std::nullopt, "text"));
    EXPECT_FALSE(r->error.isEmpty());
    ASSERT_EQ(server.requests.size(), 1);
    timers->advance(std::chrono::milliseconds(600));
    pumpFor(100);
    timers->advance(std::chrono::milliseconds(1100));
    pumpFor(100);
    EXPECT_EQ(server.requests.size(), 1) << "the retries found the stream closed";
    EXPECT_EQ(r->pieces, QStringList{});
}

}  // namespace ai_writing_service_test
