#include "codec_fixtures.h"

#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/incremental_draft.h"
#include "core/doc_codec/live_text.h"
#include "utils/json_fast_write.h"
#include "utils/text_stats.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace incremental_draft_test {

using namespace codec_fixtures;

QList<NodePtr> prose(int count) {
    QList<NodePtr> nodes;
    for (int i = 0; i < count; ++i) nodes << para(QStringLiteral("p%1").arg(i), QStringLiteral("Paragraph %1").arg(i));
    return nodes;
}

// The bytes of one block inside a draft text.
QByteArray blockBytes(const QByteArray& draft, const QString& id) {
    const QByteArray key = '"' + id.toUtf8() + "\":{\"id\"";
    const qsizetype at = draft.indexOf(key, draft.indexOf("\"blocks\""));
    return at < 0 ? QByteArray() : draft.mid(at, draft.indexOf("}}", at) - at);
}

TEST(IncrementalDraft, OneEditedParagraphIsSerialisedAlone) {
    doc_codec::DraftBlockCache cache;
    QList<NodePtr> nodes = prose(200);
    const auto first = cache.assemble(nodes, false, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.serializedInLastAssembly(), 200);
    EXPECT_EQ(first->json(), doc_codec::writeDraftJson(nodes, 1)) << "the cached form is the plain form";

    EXPECT_FALSE(cache.assemble(nodes, false, 2)) << "nothing changed";
    EXPECT_EQ(cache.serializedInLastAssembly(), 0);

    const QByteArray before = cache.entries().value(QStringLiteral("p7")).json;
    nodes[100] = para(QStringLiteral("p100"), QStringLiteral("Paragraph 100, edited"));
    const auto edited = cache.assemble(nodes, false, 3);
    ASSERT_TRUE(edited);
    EXPECT_EQ(cache.serializedInLastAssembly(), 1);
    EXPECT_EQ(edited->json(), doc_codec::writeDraftJson(nodes, 3));
    // The other blocks' bytes are the cached ones, byte for byte.
    EXPECT_EQ(cache.entries().value(QStringLiteral("p7")).json.constData(), before.constData());
    EXPECT_EQ(blockBytes(edited->json(), QStringLiteral("p7")), blockBytes(first->json(), QStringLiteral("p7")));
    EXPECT_EQ(edited->map()["doc"]["blocks"]["p100"]["content"]["text"], "Paragraph 100, edited");
    EXPECT_EQ(edited->map()["updated_at"], 3);
}

TEST(IncrementalDraft, APayloadsTreeMatchesItsTextEvenAfterTheCacheMovedOn) {
    doc_codec::DraftBlockCache cache;
    QList<NodePtr> nodes = everyBlockDocument();
    const auto first = cache.assemble(nodes, false, 1);
    ASSERT_TRUE(first);
    const qsizetype t = std::find_if(nodes.cbegin(), nodes.cend(), [](const NodePtr& n) { return n->id() == "tb1"; }) -
                        nodes.cbegin();
    ASSERT_LT(t, nodes.size());
    const auto table = std::dynamic_pointer_cast<const table::QVTableNode>(nodes[t]);
    auto cells = table->cells();
    cells[1][0] = AttributedText(QStringLiteral("edited"));
    nodes[t] = table->copyWith(std::move(cells));
    const auto second = cache.assemble(nodes, false, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(cache.serializedInLastAssembly(), 1);
    // The newer tree first: the older payload still builds the table it was taken with.
    for (const auto* payload : {&*second, &*first}) {
        const auto parsed = json::parseObject(payload->json());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(payload->map()["doc"], (*parsed)["doc"]);
    }
    EXPECT_NE(first->map()["doc"]["blocks"]["tb1"], second->map()["doc"]["blocks"]["tb1"]);
}

TEST(IncrementalDraft, APayloadsTreeKeepsTheOrderOfItsBlocksAndARepeatedIdKeepsItsLastBlock) {
    doc_codec::DraftBlockCache cache;
    QList<NodePtr> nodes = prose(300);
    nodes.insert(5, para(QStringLiteral("p250"), QStringLiteral("first of two")));
    const auto payload = cache.assemble(nodes, true, 1);
    ASSERT_TRUE(payload);
    const Json& doc = payload->map()["doc"];
    ASSERT_EQ(doc["root"].size(), 301u);
    EXPECT_EQ(doc["root"][5], "p250");
    EXPECT_EQ(doc["root"][251], "p250");
    ASSERT_EQ(doc["blocks"].size(), 300u);
    std::vector<std::string> order;
    for (auto it = doc["blocks"].begin(); it != doc["blocks"].end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order[5], "p250") << "where the id first came";
    EXPECT_EQ(order[6], "p5");
    EXPECT_EQ(order.back(), "p299");
    EXPECT_EQ(doc["blocks"]["p250"]["content"]["text"], "Paragraph 250") << "the later block wins";
}

TEST(IncrementalDraft, AMoveThatAddsOrDropsNodesReserialisesAllAndDropsGoneIds) {
    doc_codec::DraftBlockCache cache;
    QList<NodePtr> nodes = prose(5);
    ASSERT_TRUE(cache.assemble(nodes, false, 1));
    nodes.move(4, 0);
    nodes.removeAt(2);
    ASSERT_TRUE(cache.assemble(nodes, false, 2));
    EXPECT_EQ(cache.serializedInLastAssembly(), 4);
    EXPECT_EQ(cache.entries().size(), 4);
    EXPECT_FALSE(cache.entries().contains(QStringLiteral("p1")));
    EXPECT_EQ(cache.lastRootIds(), (QStringList{"p4", "p0", "p2", "p3"}));
}

TEST(IncrementalDraft, TheSameNodesInAnotherOrderKeepTheirTextsUnlessAnIdRepeats) {
    doc_codec::DraftBlockCache cache;
    QList<NodePtr> nodes = prose(5);
    ASSERT_TRUE(cache.assemble(nodes, false, 1));
    nodes.move(1, 3);
    const auto moved = cache.assemble(nodes, false, 2);
    ASSERT_TRUE(moved);
    EXPECT_EQ(cache.serializedInLastAssembly(), 0);
    EXPECT_EQ(moved->json(), doc_codec::writeDraftJson(nodes, 2));
    // Five places, four ids: the same count but not the same nodes.
    nodes[0] = para(QStringLiteral("p4"), QStringLiteral("Paragraph 4"));
    ASSERT_TRUE(cache.assemble(nodes, false, 3));
    EXPECT_EQ(cache.serializedInLastAssembly(), 5);
}

TEST(IncrementalDraft, WhatTheFingerprintLeavesOutWaitsForAForcedAssembly) {
    doc_codec::DraftBlockCache cache;
    QList<NodePtr> nodes = prose(3);
    ASSERT_TRUE(cache.assemble(nodes, false, 1));
    nodes[1] = para(QStringLiteral("p1"), QStringLiteral("Paragraph 1"), {{QStringLiteral("textAlign"), QStringLiteral("center")}});
    EXPECT_FALSE(cache.assemble(nodes, false, 2)) << "alignment is not part of the fingerprint";
    const auto forced = cache.assemble(nodes, true, 3);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->map()["doc"]["blocks"]["p1"]["attrs"]["align"], "center");

    cache.reset();
    EXPECT_TRUE(cache.assemble(nodes, false, 4)) << "after a reset an unchanged document still gives a draft";
}

TEST(IncrementalDraft, FingerprintsSeeWhatTheBlockIsWrittenFrom) {
    blocks::qvClearAllTaskReminders();
    const auto task = std::make_shared<TaskNode>(QStringLiteral("t"), AttributedText(QStringLiteral("x")));
    const quint64 plain = doc_codec::nodeFingerprint(task);
    blocks::qvSetTaskReminder(QStringLiteral("t"), blocks::TaskReminderData{1000, std::nullopt});
    EXPECT_NE(doc_codec::nodeFingerprint(task), plain) << "a reminder counts";
    blocks::qvClearAllTaskReminders();
    EXPECT_EQ(doc_codec::nodeFingerprint(task), plain);

    const NodePtr a = para(QStringLiteral("a"), at(QStringLiteral("bold"), {{nm(attr::kBold), 0, 3}}));
    const NodePtr b = para(QStringLiteral("a"), at(QStringLiteral("bold"), {{nm(attr::kItalics), 0, 3}}));
    const NodePtr c = para(QStringLiteral("a"), at(QStringLiteral("bold"),
                                                 {{std::make_shared<QvTextColorAttribution>(QStringLiteral("FF0000")), 0, 3}}));
    const NodePtr d = para(QStringLiteral("a"), at(QStringLiteral("bold"),
                                                 {{std::make_shared<QvTextColorAttribution>(QStringLiteral("00FF00")), 0, 3}}));
    EXPECT_NE(doc_codec::nodeFingerprint(a), doc_codec::nodeFingerprint(b));
    EXPECT_NE(doc_codec::nodeFingerprint(c), doc_codec::nodeFingerprint(d)) << "attributions hash by value";
    EXPECT_EQ(doc_codec::attrTextSpansHash(AttributedText()), 0u);

    auto table = [](const char* widths) {
        return std::make_shared<table::QVTableNode>(QList<table::CellRow>{{AttributedText(QStringLiteral("a"))}},
                                                    QStringLiteral("t"), QList<table::CellImageRow>{}, parseJson(widths));
    };
    EXPECT_NE(doc_codec::nodeFingerprint(table(R"({"columnWidths":[100]})")),
              doc_codec::nodeFingerprint(table(R"({"columnWidths":[120]})")));
}

TEST(IncrementalDraft, NoDraftWithoutBlocks) {
    doc_codec::DraftBlockCache cache;
    EXPECT_FALSE(cache.assemble({std::make_shared<blocks::NoteHeaderNode>(), std::make_shared<blocks::NoteFooterNode>()}, true, 1));
    EXPECT_FALSE(doc_codec::DraftPayload::fromJsonText("[1]"));
    const auto p = doc_codec::DraftPayload::fromJsonText(R"({"a":1})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->map()["a"], 1);
}

// The save writes the draft's own bytes for the document: they must be what
// encoding the draft's tree writes, for every kind of block and text.
TEST(IncrementalDraft, TheDocBytesOfADraftAreTheEncodingOfItsTree) {
    struct Case {
        const char* name;
        QList<NodePtr> nodes;
        qint64 updatedAt;
    };
    QString controls = QStringLiteral("tab\tnl\ncr\r bs\\ quote\" nul");
    controls += QChar(0);
    controls += QChar(0x1f);
    controls += QChar(0x7f);
    controls += QChar(0xD800);  // a lone surrogate
    const QList<Case> cases = {
        {"every block kind", everyBlockDocument(), 1767225600123},
        {"escapes and control bytes", {para(QStringLiteral("e1"), controls)}, 1},
        {"CJK, emoji and an id that needs escapes",
         {para(QStringLiteral("块\"1\""), QStringLiteral("中文段落 😀 \u2028\u2029")), prose(3).at(2)},
         -5},
        {"a long note", prose(1200), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_codec::DraftBlockCache cache;
        const auto payload = cache.assemble(c.nodes, false, c.updatedAt);
        ASSERT_TRUE(payload);
        const auto span = payload->docMembersSpan();
        ASSERT_TRUE(span);
        QByteArray encoded;
        json_fast::appendJson(encoded, payload->map()["doc"]);
        ASSERT_GE(encoded.size(), 2);
        EXPECT_EQ(payload->json().mid(span->first, span->second), encoded.mid(1, encoded.size() - 2));
    }
}

TEST(IncrementalDraft, ADraftWhoseBytesAreNotItsTreeOffersNone) {
    doc_codec::DraftBlockCache cache;
    QList<NodePtr> nodes = prose(4);
    nodes << para(QStringLiteral("p1"), QStringLiteral("again"));
    const auto repeated = cache.assemble(nodes, true, 1);
    ASSERT_TRUE(repeated);
    EXPECT_FALSE(repeated->docMembersSpan()) << "the text keeps both blocks, the tree the last";

    const auto read = doc_codec::DraftPayload::fromJsonText(doc_codec::writeDraftJson(prose(2), 1));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->docMembersSpan()) << "a text from elsewhere may be laid out otherwise";

    for (const char* text : {R"({"format":"qvnote.draft"})", "", R"({"format":"qvnote.draft","schema_version":1,)"
                                                                  R"("payload_kind":"blocks_v1_sub","updated_at":1,"doc":{"root":[)"}) {
        EXPECT_FALSE(doc_codec::draftDocMembersSpan(text)) << text;
    }
}

TEST(LivePlainText, JoinsTheTextsAsTheFooterCountsThem) {
    const QList<NodePtr> nodes = {
        std::make_shared<blocks::NoteHeaderNode>(),
        para(QStringLiteral("a"), QStringLiteral("first")),
        std::make_shared<table::QVTableNode>(QList<table::CellRow>{{AttributedText(QStringLiteral("c1")), AttributedText()}},
                                             QStringLiteral("t")),
        para(QStringLiteral("b"), QStringLiteral("after table")),
        std::make_shared<ImageNode>(QStringLiteral("i"), QStringLiteral("att://x")),
        std::make_shared<blocks::QVCollapsibleBlockNode>(AttributedText(QStringLiteral("body")), QStringLiteral("c"), false,
                                                         AttributedText(QStringLiteral("title"))),
        para(QStringLiteral("w"), QStringLiteral("\u200B"),
             {{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
              {QStringLiteral("canvasData"),
               doc_codec::jsonVariant(parseJson(R"({"nodes":[{"id":"n","text":"card","label":""}],"edges":[{"id":"e","from":"n","to":"n","label":"loop"}]})"))}}),
    };
    EXPECT_EQ(doc_codec::computeLivePlainText(QStringLiteral("Title"), nodes),
              QStringLiteral("Title\n\nfirstc1\n\nafter tabletitle\nbody\ncard\nloop\n"));
    EXPECT_EQ(doc_codec::computeLivePlainText(QString(), {para(QStringLiteral("e"), QString())}), QString());
    EXPECT_EQ(doc_codec::computeLivePlainText(QStringLiteral("T"), {para(QStringLiteral("a"), QStringLiteral("x")),
                                                                    para(QStringLiteral("b"), QStringLiteral("y"))}),
              QStringLiteral("T\n\nx\ny"));
    // The new block under the caret holds a zero-width space: no word of the user's.
    const QString typed = doc_codec::computeLivePlainText(
        QStringLiteral("T"), {para(QStringLiteral("a"), QStringLiteral("one two")), para(QStringLiteral("z"), QStringLiteral("\u200B"))});
    EXPECT_EQ(typed, QStringLiteral("T\n\none two\n"));
    EXPECT_EQ(countWords(typed), 3);
}

}  // namespace incremental_draft_test
