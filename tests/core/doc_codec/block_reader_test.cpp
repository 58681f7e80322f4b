#include "codec_fixtures.h"

#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/node_serializer.h"
#include "support/qt_printers.h"

#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

namespace block_reader_test {

using namespace codec_fixtures;

std::optional<QList<NodePtr>> read(const Json& draft, bool clearReminders = true) {
    int counter = 0;
    return doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(draft, readContext(&counter), clearReminders);
}

std::optional<QList<NodePtr>> readBlocks(const char* root, const char* blocks) {
    return read(draftOf(parseJson(root), parseJson(blocks)));
}

QString textOf(const NodePtr& n) {
    auto t = asText(n);
    return t ? t->text().text() : QStringLiteral("<%1>").arg(n->kind());
}

// Compact summary of a read: kind and text of each node.
QString summary(const std::optional<QList<NodePtr>>& nodes) {
    if (!nodes) return QStringLiteral("null");
    QStringList parts;
    for (const NodePtr& n : *nodes) parts << n->kind() + u':' + textOf(n);
    return parts.join(u" | ");
}

TEST(BlockReader, Leniency) {
    struct Case {
        const char* name;
        const char* root;
        const char* blocks;
        const char* expected;
    };
    const Case cases[] = {
        {"not a block draft", R"("x")", R"({})", "null"},
        {"no node gives nothing", R"([])", R"({})", "null"},
        {"a repeated id yields one node, at its first place", R"(["a","b","a"])",
         R"({"a":{"type":"paragraph","content":{"text":"A"}},"b":{"type":"paragraph","content":{"text":"B","spans":7}}})",
         "paragraph:A | paragraph:B"},
        {"malformed entries are skipped one by one", R"([1,"missing","notmap","notype","nocontent","unknown","notext","ok"])",
         R"({"notmap":3,"notype":{"type":2,"content":{}},"nocontent":{"type":"paragraph","content":[]},
            "unknown":{"type":"sparkle","content":{"text":"x"}},"notext":{"type":"paragraph","content":{"text":5}},
            "ok":{"type":"paragraph","attrs":"bad","content":{"text":"fine"}}})",
         "paragraph:fine"},
        {"rules and embeds are read without text", R"(["r","e","e2"])",
         R"({"r":{"id":"r","type":"hr","content":{},"attrs":{}},"e":{"id":"e","type":"embed","attrs":{"target":"Plan"},"content":{}},
            "e2":{"type":"embed","attrs":{"target":""},"content":{}}})",
         "paragraph:\u2015\u2015\u2015\u2015\u2015\u2015\u2015 | paragraph:![[Plan]]"},
        {"a block stored without content is read from its attributes", R"(["r","e"])",
         R"({"r":{"type":"hr"},"e":{"type":"embed","attrs":{"target":"Plan"}}})",
         "paragraph:\u2015\u2015\u2015\u2015\u2015\u2015\u2015 | paragraph:![[Plan]]"},
        {"an image needs a resource id or a url", R"(["i1","i2"])",
         R"({"i1":{"type":"image","content":{"url":"","alt":"x"}},"i2":{"type":"image","content":{"url":"https://x/y.png","alt":"cap"}}})",
         "image:<image> | paragraph:cap"},
        {"a caption after a paragraph becomes a paragraph", R"(["p","c"])",
         R"({"p":{"type":"paragraph","content":{"text":"p"}},"c":{"type":"image_caption","attrs":{"for_node_id":"zz"},"content":{"text":"orphan"}}})",
         "paragraph:p | paragraph:orphan"},
    };
    for (const Case& c : cases) EXPECT_EQ(summary(readBlocks(c.root, c.blocks)), QString::fromUtf8(c.expected)) << c.name;
}

// A draft of the older format (no "schema_version") kept inline formulas as
// "$…$" text; only there do they become formula spans, and only where both
// signs hug the formula and no digit follows it. A dollar sign in a draft of
// today is one the user typed.
TEST(BlockReader, DollarFormulasAreReadOnlyFromOlderDraftsWhereTheSignsHugThem) {
    struct Case {
        QString stored;
        QString older;    // the text read from an older draft
        QString formula;  // what its "math_inline" spans cover, joined by "|"
    };
    const Case cases[] = {
        {QStringLiteral("a $x^2$ b"), QStringLiteral("a x^2 b"), QStringLiteral("x^2")},
        {QStringLiteral("costs $5 and $10"), QStringLiteral("costs $5 and $10"), QString()},
        {QStringLiteral("from $5 to $x$"), QStringLiteral("from $5 to x"), QStringLiteral("x")},
        {QStringLiteral("$ x$ and $y $"), QStringLiteral("$ x$ and $y $"), QString()},
        {QStringLiteral("$x$5 and $y$"), QStringLiteral("$x$5 and y"), QStringLiteral("y")},
        {QStringLiteral("\u00A0$a$\u3000$\u3000b$"), QStringLiteral("\u00A0a\u3000$\u3000b$"), QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Json block = parseJson(R"({"type":"paragraph","content":{}})");
        block["content"]["text"] = json::toStd(c.stored);
        Json code = parseJson(R"({"type":"code_block","content":{}})");
        code["content"]["text"] = json::toStd(c.stored);
        Json draft = draftOf(parseJson(R"(["p","c"])"), Json{{"p", block}, {"c", code}});
        for (const bool older : {false, true}) {
            SCOPED_TRACE(older ? "older draft" : "current draft");
            if (older) draft.erase("schema_version");
            const std::optional<QList<NodePtr>> nodes = read(draft);
            ASSERT_TRUE(nodes);
            ASSERT_EQ(nodes->size(), 2);
            const AttributedText text = asText(nodes->at(0))->text();
            QStringList formulas;
            for (const auto& span : text.spans()) {
                if (span.attribution->id() == u"math_inline") formulas << text.text().mid(span.start, span.end - span.start + 1);
            }
            EXPECT_EQ(text.text(), older ? c.older : c.stored);
            EXPECT_EQ(formulas.join(u'|'), older ? c.formula : QString());
            EXPECT_EQ(textOf(nodes->at(1)), c.stored) << "a code block keeps its source";
        }
    }
}

TEST(BlockReader, ValuesAreReadLenientlyAndClamped) {
    auto nodes = readBlocks(R"(["h0","h9","hs","he","li","td","tb","sp"])", R"({
        "h0":{"type":"heading","attrs":{"level":0},"content":{"text":"a"}},
        "h9":{"type":"heading","attrs":{"level":9},"content":{"text":"b"}},
        "hs":{"type":"heading","attrs":{"level":"2"},"content":{"text":"c"}},
        "he":{"type":"heading","attrs":{"level":3},"content":{"text":""}},
        "li":{"type":"list_item","attrs":{"list_type":"ordered","indent":"  ","start_number":7},"content":{"text":"x"}},
        "td":{"type":"todo_item","attrs":{"checked":"true","indent":2,"dueDateMs":5,"reminderMinutesBefore":1.5},"content":{"text":"t"}},
        "tb":{"type":"table","attrs":{"frameWidth":2,"mergedCells":null},"content":{"rows":0,"cols":"3","cells":[[{"text":"only","spans":[]}]]}},
        "sp":{"type":"paragraph","content":{"text":"0123456789","spans":[{"kind":"bold","start":5,"end":2},{"kind":"italic","start":-3,"end":40}]}}})");
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 8);
    auto heading = [&](int i) { return asText(nodes->at(i))->text().spans(); };
    EXPECT_EQ(nodes->at(0)->meta(QStringLiteral("qvHeadingLevel")).toInt(), 1);
    EXPECT_EQ(heading(0).first().attribution->id(), QStringLiteral("h1_body"));
    EXPECT_EQ(nodes->at(1)->meta(QStringLiteral("qvHeadingLevel")).toInt(), 6);
    EXPECT_EQ(nodes->at(2)->meta(QStringLiteral("qvHeadingLevel")).toInt(), 1);
    EXPECT_TRUE(heading(3).isEmpty());
    auto* item = nodeAs<ListItemNode>(nodes->at(4));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), ListItemType::Ordered);
    EXPECT_EQ(item->indent(), 0);
    EXPECT_EQ(blocks::qvGetListStartNumber(QStringLiteral("li")), 7);
    auto* task = nodeAs<TaskNode>(nodes->at(5));
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->isComplete());
    EXPECT_EQ(task->indent(), 2);
    EXPECT_EQ(blocks::qvGetTaskReminder(QStringLiteral("td")), (blocks::TaskReminderData{5, std::nullopt}));
    auto* grid = nodeAs<table::QVTableNode>(nodes->at(6));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->cellAt(0, 0).text(), QStringLiteral("only"));
    EXPECT_EQ(json::dump(grid->tableMetadata()).toStdString(), R"({"frameWidth":2})");
    const auto spans = asText(nodes->at(7))->text().spans();
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans.first().attribution->id(), QStringLiteral("italics"));
    EXPECT_EQ(spans.first().start, 0);
    EXPECT_EQ(spans.first().end, 9);
}

// One bad span or value costs only itself: the note still opens whole.
TEST(BlockReader, ABadSpanOrValueNeverFailsTheDraft) {
    auto nodes = readBlocks(R"(["p","m","d"])", R"({
        "p":{"type":"paragraph","content":{"text":"two links","spans":[
            {"kind":"link","data":{"url":"https://a"},"start":0,"end":2},
            {"kind":"link","data":{"url":"https://b"},"start":1,"end":4},
            {"kind":"bold","start":4,"end":8}]}},
        "m":{"type":"paragraph","content":{"text":"\uFFFC and x","spans":[
            {"kind":"math_inline_new","start":0,"end":0,"data":{"latex":42}},
            {"kind":"math_inline_new","start":6,"end":6,"data":{"latex":7}},
            {"kind":"italic","start":2,"end":4}]}},
        "d":{"type":"diagram","attrs":{"language":5,"align":[],"displayWidth":"wide"},"content":{"text":"graph"}}})");
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 3);
    const auto p = asText(nodes->at(0))->text();
    EXPECT_TRUE(p.hasAttributionAt(0, std::make_shared<LinkAttribution>(QStringLiteral("https://a"))));
    EXPECT_FALSE(p.hasAttributionAt(3, std::make_shared<LinkAttribution>(QStringLiteral("https://b"))));
    EXPECT_TRUE(p.hasAttributionThroughout(nm(attr::kBold), 4, 8));
    const auto m = asText(nodes->at(1))->text();
    EXPECT_TRUE(m.placeholders().isEmpty());
    EXPECT_TRUE(m.hasAttributionThroughout(nm(attr::kItalics), 2, 4));
    EXPECT_EQ(m.spans().size(), 1);
    EXPECT_EQ(nodes->at(2)->meta(QStringLiteral("diagramLanguage")).toString(), QStringLiteral("mermaid"));
    EXPECT_FALSE(nodes->at(2)->metadata().contains(QStringLiteral("diagramAlign")));
    EXPECT_FALSE(nodes->at(2)->metadata().contains(QStringLiteral("diagramWidth")));
}

TEST(BlockReader, FormulaPlaceholdersAndImages) {
    auto nodes = readBlocks(R"(["p","i1","i2"])", R"({
        "p":{"type":"paragraph","content":{"text":"ab\uFFFCc\uFFFC","spans":[{"kind":"math_inline_new","start":2,"end":2,"data":{"latex":"x^2"}}]}},
        "i1":{"type":"image","attrs":{"width":320},"content":{"resource_id":"a b","url":"ignored"}},
        "i2":{"type":"image","content":{"url":"attachment://x%2Fy"}}})");
    ASSERT_TRUE(nodes);
    const auto p = asText(nodes->at(0))->text();
    ASSERT_EQ(p.placeholders().size(), 1);
    auto* math = dynamic_cast<const InlineMathPlaceholder*>(p.placeholderAt(2).get());
    ASSERT_TRUE(math);
    EXPECT_EQ(math->latex, QStringLiteral("x^2"));
    EXPECT_TRUE(p.spans().isEmpty());  // the placeholder is the formula, not a second mark
    auto* i1 = nodeAs<ImageNode>(nodes->at(1));
    auto* i2 = nodeAs<ImageNode>(nodes->at(2));
    ASSERT_TRUE(i1 && i2);
    EXPECT_EQ(i1->imageUrl(), QStringLiteral("att://a%20b"));
    EXPECT_EQ(i1->meta(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(i2->imageUrl(), QStringLiteral("attachment://x%2Fy"));
    EXPECT_EQ(i2->meta(QStringLiteral("resource_id")).toString(), QStringLiteral("x/y"));
}

TEST(BlockReader, RawMarkdownAndTheLoadingPlaceholder) {
    const auto md = [](const QString& text) {
        return QList<NodePtr>{para(QStringLiteral("md"), QStringLiteral("MD:") + text)};
    };
    auto readWith = [&](const char* root, const char* blocks) {
        int counter = 0;
        return summary(doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(
            draftOf(parseJson(root), parseJson(blocks)), readContext(&counter, md)));
    };
    const char* raw = R"("_raw_md":{"type":"raw","content":{"raw_kind":"markdown","raw":"# Hi"}})";
    const QString placeholderDraft = QStringLiteral(R"({"p":{"type":"paragraph","content":{"text":" Loading document (12.3 KB)... "}},%1})").arg(QString::fromUtf8(raw));
    EXPECT_EQ(readWith(R"(["p","_raw_md"])", placeholderDraft.toUtf8().constData()), QStringLiteral("paragraph:MD:# Hi"));
    const QString zh = QStringLiteral(R"({"p":{"type":"paragraph","content":{"text":"正在加载文档 (3 blocks)..."}},%1})").arg(QString::fromUtf8(raw));
    EXPECT_EQ(readWith(R"(["p","_raw_md"])", zh.toUtf8().constData()), QStringLiteral("paragraph:MD:# Hi"));
    const QString real = QStringLiteral(R"({"p":{"type":"paragraph","content":{"text":"real"}},"q":{"type":"paragraph","content":{"text":"Loading document (1 KB)..."}},%1})").arg(QString::fromUtf8(raw));
    EXPECT_EQ(readWith(R"(["p","q","_raw_md"])", real.toUtf8().constData()),
              QStringLiteral("paragraph:real | paragraph:Loading document (1 KB)..."));
    EXPECT_EQ(readWith(R"(["b0"])", R"({"b0":{"type":"raw","content":{"raw_kind":"markdown","raw":"only"}}})"),
              QStringLiteral("paragraph:MD:only"));
}

TEST(BlockReader, RemindersAreClearedOnlyWhenAsked) {
    blocks::qvSetTaskReminder(QStringLiteral("other"), blocks::TaskReminderData{1, std::nullopt});
    EXPECT_FALSE(read(parseJson(R"({"payload_kind":"nope"})"), false));
    EXPECT_TRUE(blocks::qvGetTaskReminder(QStringLiteral("other")));
    EXPECT_FALSE(read(parseJson(R"({"payload_kind":"nope"})"), true));
    EXPECT_FALSE(blocks::qvGetTaskReminder(QStringLiteral("other")));
}

// The document of every block kind reads back into nodes that write the
// same blocks, except the list lines marked or typed in a paragraph, which
// come back as list and task nodes; from then on the writing is stable.
TEST(BlockReader, EveryBlockDraftReadsBackToTheSameBlocks) {
    const QByteArray first = doc_codec::writeDraftJson(everyBlockDocument(), 7);
    int counter = 0;
    auto nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(first), readContext(&counter));
    ASSERT_TRUE(nodes);
    const QByteArray second = doc_codec::writeDraftJson(*nodes, 7);
    auto again = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(second), readContext(&counter));
    ASSERT_TRUE(again);
    EXPECT_EQ(doc_codec::writeDraftJson(*again, 7).toStdString(), second.toStdString());

    const Json a = parseJson(first.toStdString());
    const Json b = parseJson(second.toStdString());
    ASSERT_EQ(a["doc"]["root"], b["doc"]["root"]);
    const QSet<QString> reshaped = {QStringLiteral("lp1"), QStringLiteral("tp1"), QStringLiteral("typed1"),
                                    QStringLiteral("typed2"), QStringLiteral("typed3")};
    for (const Json& id : a["doc"]["root"]) {
        const std::string key = id.get<std::string>();
        if (reshaped.contains(json::toQ(key))) continue;
        EXPECT_EQ(jsonText(a["doc"]["blocks"][key]), jsonText(b["doc"]["blocks"][key])) << key;
    }
    EXPECT_EQ(jsonText(b["doc"]["blocks"]["typed1"]),
              R"({"id":"typed1","type":"list_item","attrs":{"list_type":"ordered","number":1,"indent":0},"content":{"text":"word","spans":[]}})");
    EXPECT_EQ(jsonText(b["doc"]["blocks"]["typed2"]["attrs"]), R"({"checked":true,"indent":0})");
    // A placeholder formula came back as a placeholder, not a literal U+FFFC.
    auto* p1 = asText(nodes->at(1));
    ASSERT_TRUE(p1);
    EXPECT_TRUE(p1->text().placeholderAt(2));
}

QList<NodePtr> generatedDocument(int count) {
    QList<NodePtr> nodes;
    blocks::qvClearAllTaskReminders();
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("n_%1").arg(i);
        const QString words = QStringLiteral("Block %1 holds text 日本語 and 😀 in it, number %2.").arg(i).arg(i * 7);
        switch (i % 8) {
        case 0:
            nodes << para(id, at(words, {{nm(attr::kBold), 0, 4}, {std::make_shared<LinkAttribution>(QStringLiteral("https://x.org/%1").arg(i)), 6, 8}}));
            break;
        case 1:
            nodes << para(id, at(words, {{nm(QStringLiteral("h3_body")), 0, int(words.size()) - 1}}), {{QStringLiteral("qvHeadingLevel"), 3}});
            break;
        case 2:
            nodes << std::make_shared<ListItemNode>(id, i % 16 == 2 ? ListItemType::Ordered : ListItemType::Unordered,
                                                    at(words, {{nm(attr::kItalics), 2, 9}}), i % 3);
            break;
        case 3:
            nodes << std::make_shared<TaskNode>(id, AttributedText(words), i % 2 == 0, 1);
            break;
        case 4:
            nodes << para(id, at(words, {{nm(QStringLiteral("code_block")), 0, int(words.size()) - 1}}),
                          {{QStringLiteral("blockType"), attrVar(QStringLiteral("code_block"))},
                           {QStringLiteral("qvBlockType"), QStringLiteral("code_block")},
                           {QStringLiteral("language"), QStringLiteral("cpp")}});
            break;
        case 5:
            nodes << para(id, at(words, {{std::make_shared<QvHighlightAttribution>(QStringLiteral("FFEB3B")), 3, 12},
                                         {std::make_shared<QvFontSizeAttribution>(1.25), 14, 20}}),
                          {{QStringLiteral("textAlign"), QStringLiteral("right")}});
            break;
        case 6:
            nodes << std::make_shared<table::QVTableNode>(
                QList<table::CellRow>{{AttributedText(words), AttributedText(QStringLiteral("b"))},
                                      {AttributedText(QStringLiteral("c")), AttributedText(QStringLiteral("d"))}},
                id, QList<table::CellImageRow>{}, parseJson(R"({"columnWidths":[100,200]})"));
            break;
        default:
            nodes << para(id, at(QString(7, QChar(0x2015)), {{nm(QStringLiteral("hr_line")), 0, 6}}),
                          {{QStringLiteral("qvBlockType"), QStringLiteral("hr")}});
            break;
        }
    }
    return nodes;
}

TEST(BlockReader, FiveThousandBlocksWriteReadWriteToTheSameBytes) {
    const QByteArray first = doc_codec::writeDraftJson(generatedDocument(5000), 1000);
    int counter = 0;
    auto nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(first), readContext(&counter));
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 5000);
    const QByteArray second = doc_codec::writeDraftJson(*nodes, 2000);
    const QRegularExpression updatedAt(QStringLiteral(R"("updated_at":\d+)"));
    EXPECT_EQ(QString::fromUtf8(first).replace(updatedAt, QString()).toStdString(),
              QString::fromUtf8(second).replace(updatedAt, QString()).toStdString());
    EXPECT_NE(first, second);
}

TEST(BlockReader, NodeUtilities) {
    int counter = 0;
    auto nid = [&]() { return QStringLiteral("n_%1").arg(counter++ / 2); };  // repeats every id once
    Document doc({para(QStringLiteral("n_0"), QStringLiteral("x"))});
    QSet<QString> used;
    const QString a = doc_codec::uniqueNid(nid, used, &doc);
    const QString b = doc_codec::uniqueNid(nid, used, &doc);
    EXPECT_EQ(a, QStringLiteral("n_1"));
    EXPECT_EQ(b, QStringLiteral("n_2"));

    const NodePtr item = std::make_shared<ListItemNode>(QStringLiteral("i"), ListItemType::Ordered, AttributedText(QStringLiteral("a")), 2,
                                                        Metadata{{QStringLiteral("x"), 1}});
    const NodePtr rebuilt = doc_codec::rebuildTextNode(item);
    EXPECT_NE(rebuilt, item);
    EXPECT_TRUE(rebuilt->hasEquivalentContent(*std::make_shared<ListItemNode>(QStringLiteral("i"), ListItemType::Ordered,
                                                                              AttributedText(QStringLiteral("a")), 2)));
    const NodePtr cloned = doc_codec::cloneTextNodeWithText(
        para(QStringLiteral("p"), QStringLiteral("old"), {{QStringLiteral("textAlign"), QStringLiteral("center")}}),
        AttributedText(QStringLiteral("new")));
    EXPECT_EQ(asText(cloned)->text().text(), QStringLiteral("new"));
    EXPECT_EQ(cloned->meta(QStringLiteral("textAlign")).toString(), QStringLiteral("center"));
}

}  // namespace block_reader_test

namespace block_reader_test {

// What the read left out goes back between its stored neighbours in the
// document written from the nodes, whatever happened to them meanwhile.
TEST(BlockReader, UnreadEntriesGoBackWhereTheyStood) {
    const Json stored = draftOf(parseJson(R"(["h0","a",42,"img","u","b","ghost","c","bad"])"),
                                parseJson(R"({"h0":{"type":"raw","content":{"raw_kind":"html","raw":"<hr>"}},
                                              "a":{"type":"paragraph","content":{"text":"A"}},
                                              "img":{"type":"image","content":{"url":"https://x/y.png","alt":"cap"}},
                                              "u":{"type":"sparkle","content":{}},
                                              "b":{"type":"paragraph","content":{"text":"B"}},
                                              "c":{"type":"paragraph","content":{"text":"C"}},
                                              "bad":"not a block","loose":{"type":"paragraph","content":{"text":"L"}}})"));
    int counter = 0;
    doc_codec::UnreadEntries unread;
    const auto nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(stored, readContext(&counter), true, &unread);
    ASSERT_TRUE(nodes);
    EXPECT_EQ(summary(nodes), QStringLiteral("paragraph:A | image:<image> | paragraph:cap | paragraph:B | paragraph:C"));
    const QString cap = (*nodes)[2]->id();
    struct Case {
        const char* name;
        std::vector<std::string> written;  // the editor's root; "cap" is the caption it made
        const char* expected;
    };
    const Case cases[] = {
        {"unchanged", {"a", "img", "cap", "b", "c"}, R"(["h0","a",42,"img","cap","u","b","ghost","c","bad"])"},
        {"a new node typed after a stays before what followed a", {"a", "n1", "img", "cap", "b", "c"},
         R"(["h0","a","n1",42,"img","cap","u","b","ghost","c","bad"])"},
        {"b deleted: ghost still goes before c", {"a", "img", "cap", "c"}, R"(["h0","a",42,"img","cap","u","ghost","c","bad"])"},
        {"the nodes after deleted: after the nearest before, past its caption", {"a", "img", "cap"},
         R"(["h0","a",42,"img","cap","u","ghost","bad"])"},
        {"reordered: each before the entry that followed it", {"c", "b", "a", "img", "cap"},
         R"(["ghost","c","u","bad","b","h0","a",42,"img","cap"])"},
        {"everything deleted", {"n1"}, R"(["h0",42,"u","ghost","bad","n1"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json doc = Json{{"root", Json::array()}, {"blocks", Json::object()}};
        for (std::string id : c.written) {
            if (id == "cap") id = cap.toStdString();
            doc["root"].push_back(id);
            doc["blocks"][id] = Json{{"id", id}, {"type", id == cap.toStdString() ? "image_caption" : "paragraph"},
                                     {"content", Json{{"text", id}}}};
        }
        doc_codec::restoreUnreadEntries(doc, unread);
        EXPECT_EQ(QString::fromStdString(jsonText(doc["root"])).replace(cap, QStringLiteral("cap")).toStdString(), c.expected);
        EXPECT_EQ(doc["blocks"]["h0"], stored["doc"]["blocks"]["h0"]);
        EXPECT_EQ(doc["blocks"]["u"], stored["doc"]["blocks"]["u"]);
        EXPECT_EQ(doc["blocks"]["bad"], "not a block");
        EXPECT_EQ(doc["blocks"]["loose"], stored["doc"]["blocks"]["loose"]) << "a block no entry names stays in the map";
        EXPECT_FALSE(doc["blocks"].contains("ghost"));
    }
    // An id the document gives one of its own blocks is not taken back.
    Json taken = Json{{"root", Json::array({"u"})}, {"blocks", Json{{"u", Json{{"type", "paragraph"}, {"content", Json{{"text", "mine"}}}}}}}};
    doc_codec::restoreUnreadEntries(taken, unread);
    EXPECT_EQ(taken["blocks"]["u"]["content"]["text"], "mine");
    EXPECT_EQ(std::count(taken["root"].begin(), taken["root"].end(), Json("u")), 1);
}

}  // namespace block_reader_test
