#include "core/ai/writing/ai_write_back_service.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/markdown_reader.h"
#include "support/json_text.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace ai_write_back_test {

using docedit::NodePtr;

// The answer written back and read by the editor's own draft reader: one
// "kind:text" per node (a styled run keeps its invisible U+2061 marks).
QString readBack(const QString& answer) {
    int n = 0;
    const QString draft = AiWriteBackService::textToDraftJson(answer, [&n] { return QStringLiteral("w%1").arg(n++); });
    int m = 0;
    doc_codec::BlockReadContext ctx;
    ctx.nid = [&m] { return QStringLiteral("n_1_%1").arg(m++); };
    ctx.markdownToNodes = [&ctx](const QString& md) {
        doc_codec::MarkdownReadContext mc;
        mc.nid = ctx.nid;
        mc.setTaskReminder = [](const QString&, const blocks::TaskReminderData&) {};
        return doc_codec::markdownToParagraphNodes(md, mc);
    };
    const std::optional<QList<NodePtr>> nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(draft, ctx, false);
    if (!nodes) return QStringLiteral("unreadable: ") + draft;
    QStringList out;
    for (const NodePtr& node : *nodes) {
        const auto* t = docedit::asText(node);
        out << node->kind() + QLatin1Char(':') + (t ? t->text().text() : QString());
    }
    return out.join(QStringLiteral(" | "));
}

TEST(AiWriteBack, AnswersReadBackAsTheEditorWouldShowThem) {
    struct Case {
        const char* answer;
        const char* nodes;
    };
    const QList<Case> cases{
        {"Here is the rewritten text:\nA calmer sentence.", "paragraph:A calmer sentence."},
        {"HERE IS MY VERSION：\n\nShort.", "paragraph:Short."},
        {"Here is the rewritten text: on one line", "paragraph:Here is the rewritten text: on one line"},
        {"So, here is the rewritten text:\nkept", "paragraph:So, here is the rewritten text: kept"},
        {"Here is the rewritten text\nno colon", "paragraph:Here is the rewritten text no colon"},
        {"以下是改写后的文本\n新的句子。", "paragraph:新的句子。"},
        {"line one\nline two", "paragraph:line one line two"},
        {"first\n\n\nsecond", "paragraph:first | paragraph:second"},
        {"2 * 3 * 4 is plain", "paragraph:2 * 3 * 4 is plain"},
        {"Mostly prose with one **bold** word.", "paragraph:Mostly prose with one \u2061bold\u2061 word."},
        {"# Title\n\n- one\n- two", "paragraph:Title | listItem:one | listItem:two"},
    };
    for (const Case& c : cases) EXPECT_EQ(readBack(QString::fromUtf8(c.answer)).toStdString(), std::string(c.nodes)) << c.answer;
}

TEST(AiWriteBack, MarkdownIsOneRawBlockAndBlankGivesAnEmptyParagraph) {
    for (const char* md : {"a\n---\nb", "| a | b |\n|---|---|\n| 1 | 2 |", "the sum $$x^2$$ here", "see [docs](http://x)",
                           "x __y__ z", "```\ncode\n```", "> quoted", "1. first"}) {
        EXPECT_TRUE(AiWriteBackService::containsMarkdown(md)) << md;
        int n = 0;
        const Json d = parseJson(AiWriteBackService::textToDraftJson(md, [&n] { return QStringLiteral("w%1").arg(n++); }).toStdString());
        EXPECT_EQ(d["doc"]["root"], Json::array({"w0"})) << md;
        EXPECT_EQ(d["doc"]["blocks"]["w0"]["type"], "raw") << md;
        EXPECT_EQ(d["doc"]["blocks"]["w0"]["content"]["raw"], md);
    }
    for (const char* plain : {"single *star* only", "`code` inline", "$x$ inline"}) {
        EXPECT_FALSE(AiWriteBackService::containsMarkdown(plain)) << plain;
    }
    const Json blank = parseJson(AiWriteBackService::textToDraftJson("  \n ", [] { return QStringLiteral("never"); }).toStdString());
    const std::string id = blank["doc"]["root"][0];
    EXPECT_EQ(id.rfind("ai_", 0), 0u);
    EXPECT_EQ(blank["doc"]["blocks"][id]["content"]["text"], "");
    EXPECT_EQ(blank["format"], "qvnote.draft");
    EXPECT_EQ(blank["payload_kind"], "blocks_v1_sub");
}

}  // namespace ai_write_back_test
