#include "core/ai/templates/ai_template_service.h"
#include "../writing/writing_fixture.h"

namespace ai_template_service_test {

using namespace writing_test;

class AiTemplateTest : public AiJobsTest {
protected:
    AiTemplateService templates{ai, scheduler};
};

TEST_F(AiTemplateTest, TheLibraryAndItsCategories) {
    const QList<AiTemplate>& all = AiTemplate::builtInTemplates();
    ASSERT_EQ(all.size(), 27);
    EXPECT_EQ(all.first().id, "meeting_notes");
    EXPECT_EQ(all.last().id, "grant_proposal");
    QSet<QString> ids;
    for (const AiTemplate& t : all) {
        ids.insert(t.id);
        EXPECT_NE(AiTemplate::categoryLabel(t.category, false), t.category) << qPrintable(t.id);
        EXPECT_TRUE(t.prompt.endsWith("Respond in the same language as the user's note content.")) << qPrintable(t.id);
        EXPECT_FALSE(t.nameZh.isEmpty() || t.hintZh.isEmpty() || t.emoji.isEmpty() || t.icon.isEmpty()) << qPrintable(t.id);
    }
    EXPECT_EQ(ids.size(), 27);
    const auto bug = AiTemplateService::getTemplate("bug_report");
    ASSERT_TRUE(bug);
    EXPECT_EQ(bug->nameEn, "Bug Report");
    EXPECT_EQ(bug->nameZh, "Bug 报告");
    EXPECT_EQ(bug->category, "dev");
    EXPECT_FALSE(AiTemplateService::getTemplate("nope"));
    EXPECT_TRUE(AiTemplateService::getTemplate("reading_notes")->prompt.contains("- Quotes: \"> ...\"\n"));
    EXPECT_EQ(AiTemplate::categoryLabel("dev", false), "Tech");
    EXPECT_EQ(AiTemplate::categoryLabel("dev", true), "技术");
    EXPECT_EQ(AiTemplate::categoryLabel("all", true), "全部");
    EXPECT_EQ(AiTemplate::categoryLabel("misc", true), "misc");
}

TEST_F(AiTemplateTest, GenerationStreamsUnderTheTemplatesLabel) {
    server.pieces = {"# Email", "\n\nHi"};
    const AiTemplateHandle h = templates.generate(true, "email_draft", "  to Bob about lunch ");
    auto r = record({h.jobId, h.stream});
    ASSERT_TRUE(pumpUntil([&] { return r->done; }));
    EXPECT_EQ(r->text(), "# Email\n\nHi");
    EXPECT_FALSE(h.replyCut());
    EXPECT_TRUE(systemOf(0).endsWith("the user's note content.\n\nIMPORTANT: Generate all content in Chinese (中文)."));
    EXPECT_EQ(userOf(0), "to Bob about lunch");
    EXPECT_EQ(body(0)["max_tokens"], 3000);
    EXPECT_EQ(body(0)["temperature"], 0.7);
    EXPECT_EQ(scheduler.stats().last().label, "template_email_draft");

    auto message = [&](const QString& id, const QString& description) {
        try {
            templates.generate(false, id, description);
        } catch (const AiProviderException& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(message("nope", "x"), "Unknown template: nope");
    EXPECT_EQ(message("meeting_notes", "   "), "Description cannot be empty");
    EXPECT_TRUE(scheduler.queuedIds().isEmpty());
}

TEST_F(AiTemplateTest, AnAnswerThatBrokeOffIsMarkedCutAndNotRetried) {
    server.pieces = {"# Plan", "\n\n- one", "\n- two", "\n- three"};
    server.faults = {AiServerFault{0, {}, 0, 2}};
    const AiTemplateHandle h = templates.generate(false, "project_plan", "a garden");
    auto r = record({h.jobId, h.stream});
    ASSERT_TRUE(pumpUntil([&] { return r->done; }));
    EXPECT_FALSE(r->error.isEmpty());
    EXPECT_FALSE(r->pieces.isEmpty());
    EXPECT_TRUE(h.replyCut()) << "part of the answer came, then the stream broke";
    timers->advance(std::chrono::milliseconds(2000));
    pumpFor(100);
    EXPECT_EQ(server.requests.size(), 1);

    server.faults = {AiServerFault{500}};
    const AiTemplateHandle refused = templates.generate(false, "project_plan", "a garden");
    auto nothing = record({refused.jobId, refused.stream});
    ASSERT_TRUE(pumpUntil([&] { return nothing->done; }));
    EXPECT_FALSE(refused.replyCut()) << "an answer that never started is a failure, not a cut text";
}

}  // namespace ai_template_service_test
