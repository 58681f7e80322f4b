#include "codec_fixtures.h"

#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/draft_text.h"
#include "core/doc_codec/node_serializer.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

namespace draft_writer_test {

using namespace codec_fixtures;
using doc_codec::serializeNodeToBlock;

Json block(const NodePtr& n) {
    auto b = serializeNodeToBlock(n);
    return b ? *b : Json();
}

TEST(DraftWriter, EveryBlockTypeMatchesTheCheckedInDraft) {
    const QByteArray written = doc_codec::writeDraftJson(everyBlockDocument(), 1767225600123);
    // Set when the format changes on purpose; review the file's diff by hand.
    if (qEnvironmentVariableIsSet("TESSIK_REWRITE_CODEC_FIXTURES")) {
        QFile f(sourcePath(QStringLiteral("fixtures/every_block.draft.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(written + '\n');
    }
    const QByteArray expected = readFile(sourcePath(QStringLiteral("fixtures/every_block.draft.json"))).trimmed();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(written.toStdString(), expected.toStdString());
}

// The same draft through JSON values and the general serialiser.
QByteArray draftThroughValues(const QList<NodePtr>& nodes, qint64 updatedAt) {
    QList<doc_codec::EncodedBlock> blocks;
    for (const NodePtr& n : nodes) {
        if (auto b = serializeNodeToBlock(n)) blocks.append({n->id(), json::dump(*b)});
    }
    return doc_codec::assembleDraftJson(updatedAt, blocks);
}

// Where two texts part, with a little of each around it.
std::string firstDifference(const QByteArray& a, const QByteArray& b) {
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 40);
    return "at " + std::to_string(i) + ": " + a.mid(from, 80).toStdString() + "\n vs " + b.mid(from, 80).toStdString();
}

// The writer puts a draft's bytes straight into its buffer; they must be the
// bytes the general serialiser writes for the same records, for every block
// kind and for a long note whose texts need every kind of escape.
TEST(DraftWriter, ItsBytesAreThoseOfTheSameRecordsSerialisedAsValues) {
    const QList<NodePtr> every = everyBlockDocument();
    const QByteArray small = doc_codec::writeDraftJson(every, 5);
    const QByteArray smallRef = draftThroughValues(every, 5);
    EXPECT_TRUE(small == smallRef) << firstDifference(small, smallRef);

    const QStringList texts = {QStringLiteral("plain words"),
                               QStringLiteral("quote \" and back \\ slash"),
                               QStringLiteral("tab\tnew\nline\r\x01\x1f\x7f"),
                               QStringLiteral("中文 😀 text \u2028\u2029"),
                               QString(QChar(0xD800)) + QStringLiteral(" lone high"),
                               QStringLiteral("lone low ") + QString(QChar(0xDC00)),
                               QStringLiteral("  12) typed"),
                               QStringLiteral("\u2610 box"),
                               QStringLiteral("\u3000\u2022 bullet"),
                               QStringLiteral("\u2063code\u2063 sentinel")};
    QList<NodePtr> nodes;
    for (int i = 0; i < 5000; ++i) {
        const QString id = QStringLiteral("n_%1%2").arg(i).arg(i % 97 == 0 ? QStringLiteral("\"q") : QString());
        const QString text = texts.at(i % texts.size()) + QString::number(i);
        const int last = int(text.size()) - 1;
        AttributedText t = at(text, {{nm(attr::kBold), 0, 2}, {nm(attr::kCode), 3, last}});
        t.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://e.org/?q=\"%1\"").arg(i)), 1, 4);
        t.addAttribution(std::make_shared<QvFontSizeAttribution>(1.0 + (i % 7) / 8.0), 0, last);
        if (i % 11 == 0) t.insertPlaceholder(1, std::make_shared<InlineMathPlaceholder>(QStringLiteral("\\sqrt{%1}").arg(i)));
        switch (i % 5) {
        case 0: nodes << para(id, t); break;
        case 1: nodes << para(id, t, {{QStringLiteral("qvHeadingLevel"), 1 + i % 6}}); break;
        case 2: nodes << std::make_shared<ListItemNode>(id, ListItemType::Ordered, t, i % 3); break;
        case 3: nodes << std::make_shared<TaskNode>(id, t, i % 2 == 0); break;
        default:
            nodes << std::make_shared<table::QVTableNode>(QList<table::CellRow>{{t, AttributedText(text)}}, id,
                                                          QList<table::CellImageRow>{}, Json::object());
            break;
        }
    }
    const QByteArray large = doc_codec::writeDraftJson(nodes, 7);
    const QByteArray largeRef = draftThroughValues(nodes, 7);
    EXPECT_GT(large.size(), 1000000);
    EXPECT_TRUE(large == largeRef) << firstDifference(large, largeRef);
}

TEST(DraftWriter, EnvelopeBytesAndNoDraftWithoutBlocks) {
    const QList<NodePtr> nodes = {para(QStringLiteral("a\"b"), QStringLiteral("x"))};
    EXPECT_EQ(doc_codec::writeDraftJson(nodes, 42).toStdString(),
              R"({"format":"qvnote.draft","schema_version":1,"payload_kind":"blocks_v1_sub","updated_at":42,)"
              R"("doc":{"root":["a\"b"],"blocks":{"a\"b":{"id":"a\"b","type":"paragraph","content":{"text":"x","spans":[]}}}}})");
    // Only the virtual header and footer: nothing to write, so no draft.
    EXPECT_TRUE(doc_codec::writeDraftJson({para(blocks::kVirtualHeaderId, QStringLiteral("t")),
                                           para(blocks::kVirtualFooterId, QStringLiteral("f"))},
                                          1)
                    .isEmpty());
}

// The blocks of an assembled draft are found by their bytes, whatever the
// texts hold; any text the envelope did not write is refused.
TEST(DraftWriter, AnAssembledDraftSplitsIntoItsBlocksAndNothingElseDoes) {
    const QList<NodePtr> nodes = {para(QStringLiteral("a\"b"), QStringLiteral("quote \" and \\")),
                                  para(QStringLiteral("c"), QStringLiteral("braces {[}] \\\" end\\\\")),
                                  para(QStringLiteral("中"), QStringLiteral("文字 \"}\""))};
    const QByteArray draft = doc_codec::writeDraftJson(nodes, 42);
    const auto layout = doc_codec::splitAssembledDraft(draft);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->head.toByteArray().toStdString(),
              R"({"format":"qvnote.draft","schema_version":1,"payload_kind":"blocks_v1_sub","updated_at":42,"doc":{"root":[)");
    ASSERT_EQ(layout->blocks.size(), nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(doc_codec::decodeBlockId(layout->blocks.at(i).id), nodes.at(i)->id());
        EXPECT_EQ(parseJson(layout->blocks.at(i).record.toByteArray().toStdString()), *serializeNodeToBlock(nodes.at(i)));
    }

    const std::string text = draft.toStdString();
    const auto swapped = [&] {
        // The blocks in another order than the root's.
        std::string t = text;
        const auto c = t.find(R"("c":{)");
        const auto z = t.find(R"(,"中":{)");
        const std::string block = t.substr(c, z - c);
        t.erase(c, z - c + 1);
        return t.insert(t.size() - 3, "," + block);
    }();
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"pretty printed", json::dumpPretty(parseJson(text)).toStdString()},
        {"cut short", text.substr(0, text.size() - 1)},
        {"cut inside a text", text.substr(0, text.find("end"))},
        {"something after it", text + " "},
        {"blocks out of the root's order", swapped},
        {"no block", R"({"format":"qvnote.draft","schema_version":1,"payload_kind":"blocks_v1_sub","updated_at":1,"doc":{"root":[],"blocks":{}}})"},
        {"another member order", R"({"schema_version":1,"format":"qvnote.draft","payload_kind":"blocks_v1_sub","updated_at":1,"doc":{"root":["a"],"blocks":{"a":{}}}})"},
    };
    for (const auto& [name, t] : refused) {
        EXPECT_FALSE(doc_codec::splitAssembledDraft(QByteArray::fromStdString(t))) << name;
    }
}

// How a paragraph's type is decided, one row per rule and per known fault.
TEST(DraftWriter, ParagraphTypeDecisions) {
    struct Case {
        const char* name;
        NodePtr node;
        const char* expected;  // the block record
    };
    const auto headingAndList =
        at(QStringLiteral("both"), {{nm(QStringLiteral("h2_body")), 0, 3}, {nm(QStringLiteral("list_ul")), 0, 3}});
    const Case cases[] = {
        {"headings win over line marks", para(QStringLiteral("x"), headingAndList),
         R"({"id":"x","type":"heading","attrs":{"level":2},"content":{"text":"both","spans":[]}})"},
        {"left alignment writes no attrs", para(QStringLiteral("x"), QStringLiteral("t"), {{QStringLiteral("textAlign"), QStringLiteral("left")}}),
         R"({"id":"x","type":"paragraph","content":{"text":"t","spans":[]}})"},
        {"typed checked box", para(QStringLiteral("x"), QStringLiteral("\u2611 word")),
         R"({"id":"x","type":"todo_item","attrs":{"indent":"","checked":true},"content":{"text":"word","spans":[]}})"},
        {"typed box keeps its indent", para(QStringLiteral("x"), QStringLiteral("  \u2610 word")),
         R"({"id":"x","type":"todo_item","attrs":{"indent":"  ","checked":false},"content":{"text":"word","spans":[]}})"},
        {"typed number", para(QStringLiteral("x"), QStringLiteral("12) word")),
         R"({"id":"x","type":"list_item","attrs":{"list_type":"ordered","number":12,"indent":""},"content":{"text":"word","spans":[]}})"},
        {"typed number strips its digits as typed", para(QStringLiteral("x"), QStringLiteral("001) x")),
         R"({"id":"x","type":"list_item","attrs":{"list_type":"ordered","number":1,"indent":""},"content":{"text":"x","spans":[]}})"},
        {"a number too long to read counts as 1", para(QStringLiteral("x"), QStringLiteral("99999999999999999999) y")),
         R"({"id":"x","type":"list_item","attrs":{"list_type":"ordered","number":1,"indent":""},"content":{"text":"y","spans":[]}})"},
        {"a code block stays a code block", para(QStringLiteral("x"), QStringLiteral("1) step"), {{QStringLiteral("qvBlockType"), QStringLiteral("code_block")}, {QStringLiteral("language"), QStringLiteral("sh")}}),
         R"({"id":"x","type":"code_block","content":{"text":"1) step","spans":[]},"attrs":{"language":"sh"}})"},
        {"a caption is never a typed list line", para(QStringLiteral("x"), QStringLiteral("1) Figure"), {{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")}}),
         R"({"id":"x","type":"image_caption","content":{"text":"1) Figure","spans":[]},"attrs":{"for_node_id":""}})"},
        {"a rule by its kind keeps no text", para(QStringLiteral("x"), QStringLiteral("text"), {{QStringLiteral("qvBlockType"), QStringLiteral("hr")}}),
         R"({"id":"x","type":"hr","content":{},"attrs":{}})"},
        {"an empty embed target is a paragraph", para(QStringLiteral("x"), QStringLiteral("t"), {{QStringLiteral("embedTarget"), QString()}}),
         R"({"id":"x","type":"paragraph","content":{"text":"t","spans":[]}})"},
        {"a stray table line keeps its characters", para(QStringLiteral("x"), at(QStringLiteral("| a"), {{nm(QStringLiteral("table_line")), 0, 2}})),
         R"({"id":"x","type":"paragraph","content":{"text":"| a","spans":[]}})"},
        {"wiki brackets are hidden, the span covers the title",
         para(QStringLiteral("x"), [] {
             AttributedText t(QStringLiteral("[[Plan]]"));
             t.addAttribution(links::sharedWikiSyntax(), 0, 1);
             t.addAttribution(links::sharedWikiSyntax(), 6, 7);
             t.addAttribution(std::make_shared<WikiLinkAttribution>(QStringLiteral("Plan")), 2, 5);
             return t;
         }()),
         R"({"id":"x","type":"paragraph","content":{"text":"Plan","spans":[{"kind":"wiki","data":{"target":"Plan"},"start":0,"end":3}]}})"},
        {"a formula placeholder on a hidden character has no span",
         para(QStringLiteral("x"), [] {
             AttributedText t(QStringLiteral("ab"));
             t.insertPlaceholder(1, std::make_shared<InlineMathPlaceholder>(QStringLiteral("y")));
             t.addAttribution(nm(QStringLiteral("inline_code_marker")), 1, 1);
             return t;
         }()),
         R"({"id":"x","type":"paragraph","content":{"text":"ab","spans":[]}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(block(c.node), parseJson(c.expected)) << c.name << "\n" << jsonText(block(c.node));
        EXPECT_EQ(json::dump(block(c.node)).toStdString(), json::dump(parseJson(c.expected)).toStdString()) << c.name;
    }
}

TEST(DraftWriter, TaskNodeAndMarkedParagraphOrderTheirAttributesApart) {
    blocks::qvClearAllTaskReminders();
    blocks::qvSetTaskReminder(QStringLiteral("t"), blocks::TaskReminderData{std::nullopt, 15});
    const Json node = block(std::make_shared<TaskNode>(QStringLiteral("t"), AttributedText(QStringLiteral("a")), false, 1));
    const Json marked = block(para(QStringLiteral("t"), at(QStringLiteral("a"), {{nm(QStringLiteral("todo_checked")), 0, 0}})));
    EXPECT_EQ(json::dump(node["attrs"]).toStdString(), R"({"checked":false,"indent":1,"reminderMinutesBefore":15})");
    EXPECT_EQ(json::dump(marked["attrs"]).toStdString(), R"({"indent":"","checked":true,"reminderMinutesBefore":15})");
    blocks::qvClearAllTaskReminders();
}

TEST(DraftWriter, RawTextDropsSentinelsAndKeepsSpansOnTheirCharacters) {
    // "x" + U+2061 "bold" U+2061 + "y", bold on the sentinels and the word.
    const AttributedText t = at(QStringLiteral("x\u2061bold\u2061y"), {{nm(attr::kBold), 1, 6}, {nm(attr::kItalics), 1, 1}});
    const Json c = doc_codec::draftAttributedTextToTextAndSpans(t);
    // The italic span lay on a sentinel alone: it is dropped, not moved.
    EXPECT_EQ(json::dump(c).toStdString(), R"({"text":"xboldy","spans":[{"kind":"bold","start":1,"end":4}]})");
}

TEST(DraftWriter, StripPrefixShiftsAndDropsSpans) {
    const Json spans = parseJson(R"([{"kind":"bold","start":0,"end":1},{"kind":"italic","start":1,"end":4},{"kind":"code","start":"x","end":2}])");
    const Json c = doc_codec::draftStripPrefixAndShiftSpans(2, spans, QStringLiteral("ab cd"));
    EXPECT_EQ(json::dump(c).toStdString(), R"({"text":" cd","spans":[{"kind":"italic","start":0,"end":2}]})");
    EXPECT_EQ(json::dump(doc_codec::draftStripPrefixAndShiftSpans(9, spans, QStringLiteral("ab"))).toStdString(),
              R"({"text":"","spans":[]})");
}

}  // namespace draft_writer_test
