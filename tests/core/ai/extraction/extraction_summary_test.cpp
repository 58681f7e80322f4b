#include "core/ai/extraction/ai_extraction_service.h"
#include "core/ai/summary/ai_summary_service.h"
#include "../writing/writing_fixture.h"

namespace extraction_summary_test {

using namespace writing_test;

class ExtractionTest : public AiJobsTest {
protected:
    AiExtractionService extraction{ai, scheduler};
    AiSummaryService summaries{ai};

    QString failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const AiProviderException& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }
};

TEST_F(ExtractionTest, EachTypeSendsItsPromptAndLimit) {
    struct Case {
        AiExtractionType type;
        const char* content;
        std::optional<QString> title;
        const char* systemStart;
        const char* user;
        int maxTokens;
    };
    const QList<Case> cases{
        {AiExtractionType::actionItems, " call Bob ", QString("Plans"), "You are an action item extractor.",
         "Note title: Plans\n\n<note_content>\ncall Bob\n</note_content>", 1024},
        {AiExtractionType::keyPoints, "要点内容在这里", QString("计划"), "你是一个要点提取器。",
         "笔记标题：计划\n\n<note_content>\n要点内容在这里\n</note_content>", 1024},
        {AiExtractionType::outline, "text", QString(""), "You are an outline generator.",
         "<note_content>\ntext\n</note_content>", 1500},
        {AiExtractionType::summaryCard, "text", std::nullopt, "You are a summary card generator.",
         "<note_content>\ntext\n</note_content>", 512},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(aiExtractionTypeName(c.type).toStdString());
        auto r = record(extraction.extract(QString::fromUtf8(c.content), "n1", c.title, c.type));
        ASSERT_TRUE(pumpUntil([&] { return r->done; }));
        EXPECT_EQ(r->text(), server.answer);
        EXPECT_TRUE(systemOf(n).startsWith(QString::fromUtf8(c.systemStart)));
        EXPECT_EQ(userOf(n), QString::fromUtf8(c.user));
        EXPECT_EQ(body(n)["max_tokens"], c.maxTokens);
        EXPECT_EQ(body(n)["temperature"], 0.3);
        EXPECT_EQ(scheduler.stats().last().label, "extract_" + aiExtractionTypeName(c.type));
        ++n;
    }
    auto cut = record(extraction.extract(QString(10000, 'x') + "y", std::nullopt, std::nullopt, AiExtractionType::outline));
    ASSERT_TRUE(pumpUntil([&] { return cut->done; }));
    EXPECT_EQ(userOf(n), "<note_content>\n" + QString(10000, 'x') + "\n</note_content>");
    EXPECT_EQ(failure([&] { extraction.extract("  ", "n", std::nullopt, AiExtractionType::outline); }),
              "No content to extract from");
    EXPECT_EQ(aiExtractionTypeFromName("summaryCard"), AiExtractionType::summaryCard);
    EXPECT_EQ(aiExtractionTypeFromName("SummaryCard"), std::nullopt);
}

TEST_F(ExtractionTest, TheSameTypeOnANoteSupersedesAnotherTypeRunsBeside) {
    server.pieces = {"a", "b", "c", "d"};
    server.pieceDelayMs = 30;
    auto first = record(extraction.extract("one", "n1", std::nullopt, AiExtractionType::keyPoints));
    auto other = record(extraction.extract("one", "n1", std::nullopt, AiExtractionType::actionItems));
    ASSERT_TRUE(pumpUntil([&] { return !first->pieces.isEmpty(); }));
    auto second = record(extraction.extract("two", "n1", std::nullopt, AiExtractionType::keyPoints));
    ASSERT_TRUE(pumpUntil([&] { return second->done && other->done; }));
    EXPECT_EQ(other->text(), "abcd");
    EXPECT_EQ(second->text(), "abcd");
    EXPECT_FALSE(first->done);
}

TEST_F(ExtractionTest, SummariesAreCachedByNoteAndText) {
    const QString text = QString(30, QLatin1Char('a'));
    server.answer = "  First summary.  ";
    EXPECT_EQ(runSync(summaries.getSummary(text, "n1", "")).summary, "First summary.");
    EXPECT_EQ(userOf(0), "Summarize this note:\n\nTitle: \n\n<note_content>\n" + text + "\n</note_content>");
    EXPECT_EQ(body(0)["max_tokens"], 512);
    server.answer = "Second summary.";
    EXPECT_EQ(runSync(summaries.getSummary(text, "n1", "")).summary, "First summary.");
    EXPECT_EQ(server.requests.size(), 1) << "the same note and text: no second call";
    EXPECT_EQ(runSync(summaries.getSummary(text + " and more", "n1", "")).summary, "Second summary.")
        << "a changed note is summarised again";
    EXPECT_EQ(server.requests.size(), 2);

    EXPECT_THROW(runSync(summaries.getSummary(QString(29, 'b') + "   ", "n2", "t")), AiProviderException);
    runSync(summaries.getSummary("中文的笔记内容需要足够长才能被总结出来所以这里写了很多很多的字确实够长了吧", "n3", "标题"));
    EXPECT_TRUE(userOf(2).startsWith("请总结以下笔记：\n\n标题：标题\n\n<note_content>\n"));
    EXPECT_TRUE(systemOf(2).startsWith("你是一个笔记摘要助手。"));
    runSync(summaries.getSummary(QString(6001, 'c'), "n4", "t"));
    EXPECT_TRUE(userOf(3).contains(QString(6000, 'c') + "\n</note_content>"));

    server.faults = {AiServerFault{500}};
    EXPECT_THROW(runSync(summaries.getSummary(QString(40, 'd'), "n5", "t")), AiProviderException);
    server.answer = "Now it works.";
    EXPECT_EQ(runSync(summaries.getSummary(QString(40, 'd'), "n5", "t")).summary, "Now it works.") << "failures are not cached";
}

}  // namespace extraction_summary_test
