#include "core/derived/derived_index.h"
#include "core/derived/index_builders.h"
#include "core/derived/search_index_builder.h"
#include "core/derived/json_read.h"
#include "utils/errors.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QThreadPool>

#include <optional>

namespace {

BacklinkIndexEntry link(const QString& from, const QString& to, const QString& refId) {
    BacklinkIndexEntry e;
    e.noteId = from;
    e.updatedAt = 5;
    e.targetNoteId = to;
    e.refId = refId;
    return e;
}

TEST(DerivedIndexFile, EmptyIndexWritesFourEmptyMapsInOrder) {
    const DerivedIndex index = DerivedIndex::empty(1'700'000'000'123);
    EXPECT_EQ(jsonText(index.toJson()),
              R"({"version":1,"built_at":1700000000123,"backlinks":{},"resources":{},"tags":{},"search":{}})");
}

TEST(DerivedIndexFile, EntriesWriteOptionalKeysOnlyWhenPresent) {
    DerivedIndex index(7);
    BacklinkIndexEntry full = link("a", "b", "ref_a_0");
    full.targetBlockId = QStringLiteral("blk");
    full.context = QStringLiteral("see b");
    index.mutableBacklinks().append("b", full);
    index.mutableBacklinks().append("b", link("c", "b", "canvas_n1"));
    TagIndexEntry tag;
    tag.noteId = "a";
    tag.tagId = "t";
    tag.isStatic = false;
    tag.confidence = 0.5;
    index.mutableTags().append("t", tag);
    ResourceIndexEntry res;
    res.noteId = "a";
    res.resourceId = "r";
    res.resourceType = "image";
    index.mutableResources().append("r", res);
    SearchIndexEntry s;
    s.noteId = "a";
    s.title = "A";
    s.plainText = "text";
    index.mutableSearch().insert("a", s);

    EXPECT_EQ(
        jsonText(index.toJson()),
        R"({"version":1,"built_at":7,)"
        R"("backlinks":{"b":[{"note_id":"a","updated_at":5,"target_note_id":"b","target_block_id":"blk","ref_id":"ref_a_0","context":"see b"},)"
        R"({"note_id":"c","updated_at":5,"target_note_id":"b","ref_id":"canvas_n1"}]},)"
        R"("resources":{"r":[{"note_id":"a","updated_at":0,"resource_id":"r","resource_type":"image"}]},)"
        R"("tags":{"t":[{"note_id":"a","updated_at":0,"tag_id":"t","is_static":false,"confidence":0.5}]},)"
        R"("search":{"a":{"note_id":"a","updated_at":0,"title":"A","plain_text":"text"}}})");

    // And it reads back to the same text.
    EXPECT_EQ(DerivedIndex::fromJson(index.toJson()).toJson(), index.toJson());
    EXPECT_EQ(index.toJsonText().toStdString(), jsonText(index.toJson())) << "the saved text, written directly";
}

// A note's headings are kept as places in its plain text where it holds
// them: whatever the text's form and wherever they lie, each reads, saves
// and reads back as the strings given, in order.
TEST(DerivedIndexFile, HeadingsReadSaveAndReadBackAsGivenWhateverTheTextHolds) {
    const QString lone = QString(QChar(0xD83D));
    struct Case {
        const char* name;
        QString text;
        std::optional<QStringList> headings;
        // A lone surrogate is saved as "?", as every text is.
        bool savedAsIs = true;
    };
    const Case cases[] = {
        {"latin-1 text", "Intro\ncafé body\nEnd", QStringList{"Intro", "café", "End"}},
        {"utf-8 text, headings after wide letters", "Plan 计划 one\nsteps\ndone 😀 x", QStringList{"计划", "steps", "😀 x"}},
        {"utf-16 text", "标题一\n正文内容\n标题二", QStringList{"标题一", "标题二"}},
        {"one heading given twice", "Same\nbody\nSame", QStringList{"Same", "Same"}},
        {"out of the text's order", "first\nsecond", QStringList{"second", "first"}},
        {"not in the text", "body only", QStringList{"Missing"}},
        {"wide heading, latin-1 text", "plain text", QStringList{"plain", "文"}},
        {"lone surrogate heading, utf-8 text", "a 😀 b 中", QStringList{lone}, false},
        {"half of a pair in utf-16 text", "中文😀中文", QStringList{lone}, false},
        {"empty text", "", QStringList{"H"}},
        {"empty list", "text", QStringList{}},
        {"none", "text", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchIndexEntry s;
        s.noteId = "n";
        s.title = "T";
        s.plainText = c.text;
        s.setHeadings(c.headings);
        EXPECT_EQ(s.headingList(), c.headings);
        DerivedIndex index(3);
        index.mutableSearch().insert("n", s);
        const QByteArray saved = index.toJsonText();
        EXPECT_EQ(saved.toStdString(), jsonText(index.toJson()));
        const bool written = c.headings && !c.headings->isEmpty();
        EXPECT_EQ(saved.contains("\"headings\""), written);
        if (!c.savedAsIs) continue;
        const SearchIndexEntry back = *DerivedIndex::fromJsonText(saved).search().find("n");
        EXPECT_EQ(back.headingList(), written ? c.headings : std::nullopt);
        if (written || !c.headings) {
            EXPECT_EQ(back, s);
        }
    }
    SearchIndexEntry a;
    a.plainText = "alpha beta";
    a.setHeadings(QStringList{"alpha"});
    SearchIndexEntry b = a;
    b.setHeadings(QStringList{"beta"});
    EXPECT_NE(a, b);
}

// The saved text is written without building the tree; it must be the
// tree's compact text byte for byte, whatever the entries hold.
TEST(DerivedIndexFile, TheSavedTextIsTheTreesTextByteForByte) {
    EXPECT_EQ(DerivedIndex::empty(3).toJsonText().toStdString(), jsonText(DerivedIndex::empty(3).toJson()));
    DerivedIndex index(-1);
    const QStringList awkward = {QStringLiteral("quote \" back\\ slash"), QStringLiteral("tab\tnew\nline\r\b\f"),
                                 QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f), QStringLiteral("中文 · é · 😀"),
                                 QString(), QStringLiteral("/slash</script>"),
                                 // A lone surrogate, and texts longer than the writer's buffer.
                                 QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
                                 QString(700, QChar(0x6587)) + QStringLiteral("\"") + QString(300, QChar(0xE9)),
                                 QStringLiteral("😀").repeated(200) + QStringLiteral("\n").repeated(150)};
    for (int i = 0; i < awkward.size(); ++i) {
        const QString id = QStringLiteral("n%1").arg(i) + awkward[i];
        BacklinkIndexEntry b = link(id, awkward[(i + 1) % awkward.size()], awkward[i]);
        if (i % 2) b.context = awkward[(i + 2) % awkward.size()];
        index.mutableBacklinks().append(b.targetNoteId, b);
        TagIndexEntry t;
        t.noteId = id;
        t.updatedAt = 1'700'000'000'000LL * i;
        t.tagId = awkward[i];
        t.isStatic = i % 2;
        if (i % 3 == 0) t.confidence = 0.1 * i + 1.0 / 3;
        index.mutableTags().append(t.tagId, t);
        ResourceIndexEntry r;
        r.noteId = id;
        r.resourceId = awkward[i] + QStringLiteral("r");
        r.resourceType = awkward[(i + 3) % awkward.size()];
        if (i % 2 == 0) r.blockId = awkward[i];
        index.mutableResources().append(r.resourceId, r);
        SearchIndexEntry s;
        s.noteId = id;
        s.title = awkward[i];
        s.plainText = awkward.join(QLatin1Char('\n'));
        if (i % 2) s.setHeadings(QStringList{awkward[i], awkward[(i + 4) % awkward.size()]});
        if (i == 2) s.setHeadings(QStringList());  // an empty list is not written
        index.mutableSearch().insert(id, s);
    }
    const QByteArray saved = index.toJsonText();
    EXPECT_EQ(saved.toStdString(), jsonText(index.toJson()));

    // Read back, it is the index that wrote it, and its entries, prepared
    // for search, find what the same entries unprepared (each read in full)
    // find.
    const DerivedIndex read = DerivedIndex::fromJsonText(saved);
    EXPECT_EQ(read.toJsonText(), saved);
    EXPECT_EQ(jsonText(read.stats()), jsonText(index.stats()));
    EXPECT_EQ(read.builtAt(), -1);
    const auto found = [](const DerivedIndex& in, const QString& query) {
        QStringList out;
        for (const SearchResult& r : SearchIndexBuilder().search(in.search(), query, -1)) out << r.noteId + QLatin1Char('|') + r.snippet.value_or(QString());
        return out;
    };
    DerivedIndex unprepared(0);
    read.search().forEach([&](const QString& key, const SearchIndexEntry& e) {
        SearchIndexEntry bare = e;
        bare.pairs = {};
        bare.signature = {};
        unprepared.mutableSearch().insert(key, bare);
    });
    for (const QString query : {"QUOTE \"", "\t", "中文 ·", "😀😀", "</SCRIPT>", "文文文\"éé", "\n\n\n", "b"}) {
        const QStringList expected = found(unprepared, query);
        EXPECT_FALSE(expected.isEmpty()) << query.toStdString();
        EXPECT_EQ(found(read, query), expected) << query.toStdString();
    }
    EXPECT_TRUE(found(read, QStringLiteral("no such words")).isEmpty());
}

// The text is read without a tree; it must read as the parsed tree does:
// null members as missing ones, a repeated member's last value in its first
// place, escaped keys, members no version writes.
TEST(DerivedIndexFile, TheTextReadsAsItsParsedTree) {
    const char* texts[] = {
        R"({"version":null,"built_at":null,"backlinks":null,"tags":{},)"
        R"("search":{"a":{"note_id":"a","title":null,"plain_text":"p","headings":null}},)"
        R"("resources":{"r":[{"note_id":"a","resource_id":"r","resource_type":null,"block_id":null}]}})",
        R"({"tags":{"t":[{"note_id":"a","tag_id":"x","tag_id":"t","is_static":false,"is_static":true,"confidence":1}]}})",
        R"({"search":{"a":{"note_id":"a"}},"built_at":4,"search":{"b":{"note_id":"b"}},"built_at":9})",
        R"({"search":{"a":{"title":"1"},"b":{"title":"b"},"a":{"title":"2","updated_at":-5}}})",
        R"({"search":{"\u0061\u00e9":{"note\u005fid":"\u00e9\ud83d\ude00","title":"\"\\\/\b\f\n\r\t"}}})",
        R"({"search":{"a":{"headings":["h",1.5,{"x":[1, 2]},true,null,-7,[]]}}})",
        R"({"extra":{"deep":[1,{"a":[2]}]},"tags":{"t":[{"note_id":"a","tag_id":"t","future":[1,{"b":2}]}]},)"
        R"("backlinks":{"b":[{"note_id":"a","updated_at":9223372036854775807,"target_note_id":"b","ref_id":"r",)"
        R"("context":"中文 😀","target_block_id":"blk"}]}})",
        " \n{ \"version\" : 2 ,\t\"tags\" : { \"t\" : [ { \"note_id\" : \"a\" , \"confidence\" : 1e-3 } ] } }\r\n ",
    };
    for (const char* text : texts) {
        const DerivedIndex fromText = DerivedIndex::fromJsonText(QByteArray(text));
        const DerivedIndex fromTree = DerivedIndex::fromJson(parseJson(text));
        EXPECT_EQ(fromText.toJsonText(), fromTree.toJsonText()) << text;
        EXPECT_EQ(fromText.version(), fromTree.version()) << text;
        EXPECT_EQ(fromText.builtAt(), fromTree.builtAt()) << text;
    }
    // And what the tree holds, where a reader is easily wrong.
    const DerivedIndex repeated = DerivedIndex::fromJsonText(texts[3]);
    EXPECT_EQ(repeated.search().keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(repeated.search().find("a")->title, "2");
    EXPECT_EQ(DerivedIndex::fromJsonText(texts[2]).search().keys(), QStringList{"b"});
    EXPECT_EQ(DerivedIndex::fromJsonText(texts[2]).builtAt(), 9);
    const SearchIndexEntry escaped = *DerivedIndex::fromJsonText(texts[4]).search().find(QStringLiteral("aé"));
    EXPECT_EQ(escaped.noteId, QStringLiteral("é😀"));
    EXPECT_EQ(escaped.title, QStringLiteral("\"\\/\b\f\n\r\t"));
    EXPECT_EQ(DerivedIndex::fromJsonText(texts[5]).search().find("a")->headingList(),
              (QStringList{"h", "1.5", R"({"x":[1,2]})", "true", "null", "-7", "[]"}));
    EXPECT_EQ(DerivedIndex::fromJsonText(texts[0]).resources().value("r").at(0).resourceType, "unknown");
}

TEST(DerivedIndexFile, TextThatIsNoJsonObjectFailsTheWholeRead) {
    const QByteArray bad[] = {
        "",
        "[]",
        "{",
        R"({"search":{"a":{"title":"x"}}} x)",
        R"({"search":{}}{})",
        R"({"search":{"a":{"title":"x"}},})",
        R"({"search":{"a":{"title":"x})",
        "{\"tags\":{\"t\":[{\"note_id\":\"a\"}]}, \"search\":{\"a\":{\"title\":\"\xff\"}}}",
        R"({"tags":{"t":[{"updated_at":18446744073709551616}]}})",
        R"({"version":1.0})",
        R"({"backlinks":{"b":[{"note_id":"a","ref_id":tru}]}})",
    };
    for (const QByteArray& text : bad) {
        EXPECT_THROW(DerivedIndex::fromJsonText(text), TypeError) << text.toStdString();
    }
}

// A large text is read in chunks on several threads: it must read as one
// thread reads it, its first fault in text order reported, after the
// threads are done with it.
TEST(DerivedIndexFile, ALargeTextReadsInItsOrderAndFailsAtItsFirstFault) {
    DerivedIndex index(7);
    for (int i = 0; i < 4000; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        BacklinkIndexEntry b = link(id, QStringLiteral("n%1").arg((i * 13) % 4000), QStringLiteral("ref_%1").arg(i));
        b.context = QStringLiteral("见 [[n%1]] \"q\"").arg(i);
        BacklinksBuilder::appendAll(index.mutableBacklinks(), {b});
        TagIndexEntry t;
        t.noteId = id;
        t.tagId = QStringLiteral("tag-%1").arg(i % 30);
        if (i % 7 == 0) t.confidence = 0.5;
        TagIndexBuilder::appendAll(index.mutableTags(), {t});
        SearchIndexEntry s;
        s.noteId = id;
        s.updatedAt = i;
        s.title = QStringLiteral("Note %1 标题").arg(i);
        s.plainText = i % 2 ? QStringLiteral("plain words %1").arg(i) : QStringLiteral("中文 %1 😀").arg(i);
        if (i % 9 == 0) s.setHeadings(QStringList{QStringLiteral("H%1").arg(i)});
        index.mutableSearch().insert(id, s);
    }
    const QByteArray text = index.toJsonText();

    const DerivedIndex read = DerivedIndex::fromJsonText(text);
    EXPECT_EQ(read.toJsonText(), text);
    EXPECT_EQ(jsonText(read.stats()), jsonText(index.stats()));
    EXPECT_EQ(read.getTagsForNote("n3999"), QStringList{"tag-9"});
    EXPECT_EQ(read.getBacklinksTo("n13").at(0).noteId, "n1");
    EXPECT_EQ(read.getOutgoingLinksFrom("n3998").size(), 1);
    const QList<SearchResult> found = SearchIndexBuilder().search(read.search(), QStringLiteral("中文 3998"), -1);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.at(0).noteId, "n3998");
    // Removing a note read from the text takes all of its entries.
    DerivedIndex changed = read;
    changed.mutableTags().removeNote("n29");
    changed.mutableBacklinks().removeNote("n29");
    EXPECT_EQ(changed.tags().entryCount(), 3999);
    EXPECT_EQ(changed.backlinks().entryCount(), 3999);

    // A map given again after the others replaces its first reading.
    QByteArray twice = text;
    twice.insert(twice.size() - 1, R"(,"tags":{"t":[{"note_id":"n1","tag_id":"t"}]})");
    const DerivedIndex last = DerivedIndex::fromJsonText(twice);
    EXPECT_EQ(last.tags().keyCount(), 1);
    EXPECT_EQ(last.getTagsForNote("n1"), QStringList{"t"});
    EXPECT_EQ(last.search().size(), 4000);

    // Faults far into the text, each alone and then two at once: the one
    // nearer the start is reported.
    struct Edit {
        QByteArray from;
        QByteArray to;
        bool last = true;  // else the first place
    };
    const auto faultOf = [](QByteArray t, const std::vector<Edit>& edits) {
        for (const auto& [from, to, last] : edits) {
            const qsizetype at = last ? t.lastIndexOf(from) : t.indexOf(from);
            EXPECT_GE(at, 0) << from.toStdString();
            t.replace(at, from.size(), to);
        }
        try {
            DerivedIndex::fromJsonText(t);
        } catch (const TypeError& e) {
            return std::string(e.what());
        }
        return std::string("no fault");
    };
    const Edit lastContext{R"("context":)", R"("context":7,"x":)"};
    const Edit firstContext{R"("context":)", R"("context":7,"x":)", false};
    const Edit lastTitle{R"("title":)", R"("title":[],"x":)"};
    const Edit lastTag{R"("is_static":true)", R"("is_static":"yes")"};
    const Edit lastLink{R"(}]},"resources")", R"(}],"z":5},"resources")"};
    // A map that is no object, between the links and the search texts.
    const Edit tagsNoMap{R"("tags":{)", R"("tags":[],"t":{)"};
    EXPECT_EQ(faultOf(text, {lastContext}), R"("context" is not a string)");
    EXPECT_EQ(faultOf(text, {lastTitle}), R"("title" is not a string)");
    EXPECT_EQ(faultOf(text, {lastTag}), R"("is_static" is not a boolean)");
    EXPECT_EQ(faultOf(text, {lastLink}), R"("backlinks" is not an object of arrays)");
    EXPECT_EQ(faultOf(text, {lastTitle, lastTag}), R"("is_static" is not a boolean)");
    EXPECT_EQ(faultOf(text, {lastTag, lastContext}), R"("context" is not a string)");
    EXPECT_EQ(faultOf(text, {lastLink, firstContext}), R"("context" is not a string)");
    EXPECT_EQ(faultOf(text, {tagsNoMap}), R"("tags" is not an object)");
    EXPECT_EQ(faultOf(text, {tagsNoMap, lastTitle}), R"("tags" is not an object)");
    EXPECT_EQ(faultOf(text, {tagsNoMap, lastContext}), R"("context" is not a string)");
    // Cut short anywhere, it is no index at all.
    for (const qsizetype cut : {text.size() / 3, text.size() - 2}) {
        EXPECT_EQ(faultOf(text.left(cut), {}), "The saved derived index is not a JSON object") << cut;
    }
}

// A large text is parsed in pieces cut between two keys of a map: it must
// read as the whole text's parse reads, whatever shapes the text has where
// a cut may fall (members no version writes, nested values that look like a
// map's keys, a root member that is no map, maps given twice, keys named as
// the maps are), and its faults must be the whole text's.
TEST(DerivedIndexFile, ALargeTextInPiecesReadsAsTheWholeText) {
    struct Shape {
        const char* name;
        QByteArray entryExtra;  // inside every entry
        bool extraRoot = false;
        bool searchTwice = false;
    };
    const Shape shapes[] = {
        {"as written", ""},
        {"nested members", R"(,"future":{"y":[1],"z":{"w":[2]}},"more":[{"a":[3]},{"b":{}}])"},
        {"a root member that is no map", "", true},
        {"search given twice", R"(,"x":[[]])", false, true},
    };
    const auto textOf = [](const Shape& shape) {
        QByteArray t = R"({"version":3,"backlinks":{)";
        constexpr int kNotes = 3000;
        const auto id = [](int i) {
            // Keys named as the maps are, and escaped, among the note ids.
            if (i == 1807) return QByteArray("tags");
            if (i == 2409) return QByteArray("search");
            if (i % 97 == 0) return QByteArray(R"(n\u0041)") + QByteArray::number(i);
            return QByteArray("n") + QByteArray::number(i);
        };
        for (int i = 0; i < kNotes; ++i) {
            if (i) t += ',';
            t += '"' + id(i) + R"(":[{"note_id":")" + id((i * 7) % kNotes) + R"(","target_note_id":")" + id(i) +
                 R"(","ref_id":"r)" + QByteArray::number(i) + R"(","context":"see ], and },\"x\":[ ],")" +
                 shape.entryExtra + "}]";
        }
        t += R"(},"tags":{)";
        for (int g = 0; g < 40; ++g) {
            if (g) t += ',';
            t += R"("tag-)" + QByteArray::number(g) + R"(":[)";
            for (int i = g; i < kNotes; i += 40) {
                if (i != g) t += ',';
                t += R"({"note_id":")" + id(i) + R"(","tag_id":"tag-)" + QByteArray::number(g) +
                     R"(","is_static":true)" + shape.entryExtra + "}";
            }
            t += ']';
        }
        t += '}';
        if (shape.extraRoot) {
            t += R"(,"extra":{)";
            for (int i = 0; i < 20000; ++i) t += (i ? R"(,"k)" : R"("k)") + QByteArray::number(i) + R"(":[{"a":[1]}])";
            t += '}';
        }
        for (int pass = 0; pass < (shape.searchTwice ? 2 : 1); ++pass) {
            t += R"(,"search":{)";
            for (int i = pass; i < kNotes; i += pass + 1) {
                if (i != pass) t += ',';
                t += '"' + id(i) + R"(":{"note_id":")" + id(i) + R"(","title":"T ], )" + QByteArray::number(i) +
                     R"(","plain_text":"中文 ],\"k\":[ )" + QByteArray::number(i) + R"(","updated_at":)" +
                     QByteArray::number(i) + shape.entryExtra + "}";
            }
            t += '}';
        }
        return t + R"(,"built_at":11})";
    };
    const auto faultOf = [](const QByteArray& t) {
        try {
            DerivedIndex::fromJsonText(t);
        } catch (const TypeError& e) {
            return std::string(e.what());
        }
        return std::string("no fault");
    };
    for (const Shape& shape : shapes) {
        const QByteArray text = textOf(shape);
        // Large enough to be read in pieces.
        ASSERT_GT(text.size(), 1 << 19) << shape.name;
        const DerivedIndex read = DerivedIndex::fromJsonText(text);
        const DerivedIndex fromTree = DerivedIndex::fromJson(parseJson(text.toStdString()));
        EXPECT_EQ(read.toJsonText().toStdString(), fromTree.toJsonText().toStdString()) << shape.name;
        EXPECT_EQ(read.getBacklinksTo("n13").at(0).noteId, "n91") << shape.name;
        EXPECT_EQ(read.getTagsForNote("nA2910"), QStringList{"tag-30"}) << shape.name;
        EXPECT_EQ(read.version(), 3) << shape.name;
        EXPECT_EQ(read.builtAt(), 11) << shape.name;

        // Faults in the last pieces, as the whole text's parse meets them.
        QByteArray typeFault = text;
        typeFault.replace(typeFault.lastIndexOf(R"("is_static":true)"), 16, R"("is_static":"yes")");
        EXPECT_EQ(faultOf(typeFault), R"("is_static" is not a boolean)") << shape.name;
        QByteArray late = text;
        late.replace(late.lastIndexOf(R"("built_at":11)"), 13, R"("built_at":"11")");
        EXPECT_EQ(faultOf(late), R"("built_at" is not an integer)") << shape.name;
        for (const qsizetype at : {text.size() / 2, text.size() * 7 / 8}) {
            QByteArray broken = text;
            broken[broken.indexOf(R"("note_id")", at)] = '\xff';
            EXPECT_EQ(faultOf(broken), "The saved derived index is not a JSON object") << shape.name << at;
        }
        EXPECT_EQ(faultOf(text.left(text.size() - 1)), "The saved derived index is not a JSON object") << shape.name;
    }
}

TEST(DerivedIndexFile, ReadingFillsDefaults) {
    const DerivedIndex onlyVersion = DerivedIndex::fromJson(parseJson(R"({"version":1})"));
    EXPECT_EQ(onlyVersion.builtAt(), 0);
    EXPECT_EQ(
        jsonText(onlyVersion.stats()),
        R"({"backlink_targets":0,"backlink_entries":0,"resource_ids":0,"resource_entries":0,"tag_ids":0,"tag_entries":0,"search_entries":0})");

    const DerivedIndex index = DerivedIndex::fromJson(parseJson(R"({
        "resources":{"r":[{"note_id":"a","resource_id":"r"}]},
        "tags":{"t":[{"note_id":"a","tag_id":"t"}]},
        "search":{"a":{"note_id":"a","title":"A"}}})"));
    EXPECT_EQ(index.version(), 1);
    EXPECT_EQ(index.resources().value("r").at(0).resourceType, "unknown");
    EXPECT_FALSE(index.resources().value("r").at(0).blockId);
    EXPECT_TRUE(index.tags().value("t").at(0).isStatic);
    EXPECT_FALSE(index.tags().value("t").at(0).confidence);
    // No headings stays no headings, not an empty list.
    EXPECT_FALSE(index.search().find("a")->headingList());
    EXPECT_EQ(index.search().find("a")->plainText, "");
}

TEST(DerivedIndexFile, WrongTypesFailTheWholeRead) {
    const char* bad[] = {
        R"({"backlinks":{"b":{"note_id":"a"}}})",  // an object instead of an array
        R"({"backlinks":[]})",                     // a map that is not an object
        R"({"version":"1"})",                      // a version that is not an integer
        R"({"built_at":1.5})",
        R"({"tags":{"t":[{"tag_id":"t","is_static":"yes"}]}})",
        R"({"search":{"a":{"title":5}}})",
        R"({"search":{"a":{"headings":"h"}}})",
        R"({"resources":{"r":["not an object"]}})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(DerivedIndex::fromJson(parseJson(text)), TypeError) << text;
    }
}

// Large indexes are written in parts on workers: the joined parts must be
// the one-thread text, also where removed keys leave whole parts empty.
TEST(DerivedIndexFile, TheTextWrittenInPartsOnWorkersIsTheTreesText) {
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    EXPECT_EQ(DerivedIndex::empty(3).toJsonText(&pool).toStdString(), jsonText(DerivedIndex::empty(3).toJson()));

    DerivedIndex index(11);
    for (int i = 0; i < 3000; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        const QString to = QStringLiteral("n%1").arg((i * 7) % 2100);
        BacklinkIndexEntry b = link(id, to, QStringLiteral("ref_%1 \"引\"").arg(i));
        if (i % 3 == 0) b.context = QStringLiteral("见 %1\n").arg(i);
        BacklinksBuilder::appendAll(index.mutableBacklinks(), {b});
        TagIndexEntry t;
        t.noteId = id;
        t.tagId = QStringLiteral("tag %1").arg(i % 40);
        TagIndexBuilder::appendAll(index.mutableTags(), {t});
        SearchIndexEntry s;
        s.noteId = id;
        s.title = QStringLiteral("Note %1 · é").arg(i);
        s.plainText = QStringLiteral("text\t%1 😀").arg(i);
        index.mutableSearch().insert(id, s);
    }
    // The first part of the search map and of the backlinks left without a
    // live key, and tombstones spread through the rest.
    for (int i = 0; i < 3000; ++i) {
        if (i < 600 || i % 5 == 0) index.mutableSearch().remove(QStringLiteral("n%1").arg(i));
    }
    for (int i = 0; i < 3000; ++i) {
        if ((i * 7) % 2100 < 520) index.mutableBacklinks().removeNote(QStringLiteral("n%1").arg(i));
    }
    const std::string tree = jsonText(index.toJson());
    EXPECT_EQ(index.toJsonText(&pool).toStdString(), tree);
    EXPECT_EQ(index.toJsonText().toStdString(), tree);
    EXPECT_EQ(DerivedIndex::fromJson(parseJson(tree)).toJsonText(&pool).toStdString(), tree);

    // Taken a part at a time, however far ahead they are made, the parts
    // are those of the whole text: no part empty, none missing.
    const std::vector<QByteArray> whole = index.toJsonParts(&pool);
    for (const auto& [onPool, ahead] : std::vector<std::pair<bool, int>>{{true, 1}, {true, 3}, {false, 2}, {true, 1000}}) {
        DerivedIndex::TextParts parts(index, onPool ? &pool : nullptr, ahead);
        std::vector<QByteArray> taken;
        while (std::optional<QByteArray> part = parts.next()) {
            EXPECT_FALSE(part->isEmpty());
            taken.push_back(*part);
        }
        EXPECT_EQ(taken, whole) << onPool << " " << ahead;
        EXPECT_FALSE(parts.next().has_value());
    }
    // Let go half way, with parts still being made on the workers.
    {
        DerivedIndex::TextParts parts(index, &pool, 8);
        ASSERT_TRUE(parts.next().has_value());
        ASSERT_TRUE(parts.next().has_value());
    }

    // A copy keeps the text it had while the original changes on.
    const DerivedIndex copy = index;
    index.mutableSearch().insert(QStringLiteral("n1"), SearchIndexEntry{});
    index.mutableSearch().remove(QStringLiteral("n601"));
    index.mutableSearch().find(QStringLiteral("n602"))->title = QStringLiteral("changed");
    index.mutableTags().removeNote(QStringLiteral("n3"));
    BacklinksBuilder::appendAll(index.mutableBacklinks(), {link(QStringLiteral("x"), QStringLiteral("n9"), QStringLiteral("r"))});
    EXPECT_EQ(copy.toJsonText(&pool).toStdString(), tree);
    EXPECT_NE(index.toJsonText(&pool).toStdString(), tree);
    EXPECT_EQ(index.search().find(QStringLiteral("n602"))->title, QStringLiteral("changed"));
    EXPECT_EQ(copy.search().find(QStringLiteral("n602"))->title, QStringLiteral("Note 602 · é"));
}

// A note's keys are remembered mostly without repeats; whatever repeats,
// queries give each key once in map order and removal takes every entry.
TEST(DerivedIndexFile, ANotesKeysComeOnceInMapOrderAndLeaveWithIt) {
    DerivedIndex index(1);
    const auto tag = [](const QString& note, const QString& tagId) {
        TagIndexEntry t;
        t.noteId = note;
        t.tagId = tagId;
        return t;
    };
    index.mutableTags().append("first", tag("b", "first"));
    QList<TagIndexEntry> entries;
    QStringList expected{"first"};
    for (int i = 0; i < 12; ++i) {
        entries << tag("a", QStringLiteral("t%1").arg(i));
        expected << QStringLiteral("t%1").arg(i);
    }
    // Again, out of turn: far back, near, and a key another note made first.
    entries << tag("a", "t0") << tag("a", "t10") << tag("a", "first") << tag("a", "t0");
    TagIndexBuilder::appendAll(index.mutableTags(), entries);
    index.mutableTags().append("t3", tag("a", "t3"));

    EXPECT_EQ(index.getTagsForNote("a"), expected);
    EXPECT_EQ(index.getNotesWithTag("t0").size(), 3);
    EXPECT_EQ(index.tags().entryCount(), 18);

    index.mutableTags().removeNote("a");
    EXPECT_EQ(index.getTagsForNote("a"), QStringList());
    EXPECT_EQ(index.tags().keyCount(), 1);
    EXPECT_EQ(index.tags().entryCount(), 1);
    EXPECT_EQ(index.getTagsForNote("b"), QStringList{"first"});
}

// However an entry reached its tag's list (one at a time, a note's at once,
// read from the saved text, kept by a copy), removing its note takes it and
// nothing of the notes beside it.
TEST(DerivedIndexFile, RemovingANoteTakesItsTagEntriesHoweverTheyCame) {
    const auto tag = [](const QString& note, const QString& tagId) {
        TagIndexEntry t;
        t.noteId = note;
        t.tagId = tagId;
        return t;
    };
    const auto filled = [&](const QString& how) {
        if (how == "read") {
            return DerivedIndex::fromJsonText(R"({"tags":{"t":[{"note_id":"n1","tag_id":"t"},{"note_id":"n2","tag_id":"t"},)"
                                              R"({"note_id":"n3","tag_id":"t"}],"u":[{"note_id":"n2","tag_id":"u"}]}})");
        }
        DerivedIndex index(1);
        if (how == "one by one") {
            for (const QString n : {"n1", "n2", "n3"}) index.mutableTags().append("t", tag(n, "t"));
            index.mutableTags().append("u", tag("n2", "u"));
        } else {
            for (const QString n : {"n1", "n2", "n3"}) {
                QList<TagIndexEntry> entries{tag(n, "t")};
                if (n == "n2") entries << tag(n, "u");
                TagIndexBuilder::appendAll(index.mutableTags(), entries);
            }
        }
        return index;
    };
    for (const QString how : {"one by one", "a note at once", "read"}) {
        SCOPED_TRACE(how.toStdString());
        DerivedIndex index = filled(how);
        const DerivedIndex copy = index;
        // An id of another text with the same characters.
        index.mutableTags().removeNote(QStringLiteral("n%1").arg(2));
        QStringList left;
        for (const TagIndexEntry& e : index.getNotesWithTag("t")) left << e.noteId;
        EXPECT_EQ(left, (QStringList{"n1", "n3"}));
        EXPECT_EQ(index.tags().keyCount(), 1);
        EXPECT_EQ(copy.getNotesWithTag("t").size(), 3);
        DerivedIndex changedCopy = copy;
        changedCopy.mutableTags().removeNote("n3");
        EXPECT_EQ(changedCopy.tags().entryCount(), 3);
        EXPECT_EQ(changedCopy.getTagsForNote("n3"), QStringList());
    }
}

// A large text is read on several lanes, which hand out the ids' strings
// and their hashes: a note read there, whatever its entries say of its id
// (given, missing, null, given twice), must leave the maps wholly when it
// is removed, as from the tree's reading, and a string kept from the read
// must outlive the index holding no reference of the read's beside its own.
TEST(DerivedIndexFile, ALargeTextsNotesLeaveWhollyAndItsTextsOutliveIt) {
    constexpr int kNotes = 6000;
    QByteArray text = R"({"backlinks":{)";
    const auto noteOf = [](int i) -> QByteArray {
        switch (i % 400) {
        case 0: return "";
        case 1: return R"("note_id":null,)";
        case 2: return R"("note_id":"n3","note_id":"n)" + QByteArray::number(i) + R"(",)";
        case 3: return R"("note_id":"n)" + QByteArray::number(i) + R"(","note_id":null,)";
        default: return R"("note_id":"n)" + QByteArray::number(i) + R"(",)";
        }
    };
    for (int i = 0; i < kNotes; ++i) {
        const QByteArray target = "n" + QByteArray::number((i * 7) % kNotes);
        if (i > 0) text += ',';
        text += '"' + target + R"(":[)";
        for (const int from : {i, (i + 1) % kNotes}) {
            if (from != i) text += ',';
            text += '{' + noteOf(from) + R"("target_note_id":")" + target + R"(","ref_id":"r)" +
                    QByteArray::number(from) + R"(","context":"见 [[)" + target + R"(]]"})";
        }
        text += ']';
    }
    text += R"(},"tags":{)";
    for (int t = 0; t < 40; ++t) {
        if (t > 0) text += ',';
        text += R"("tag-)" + QByteArray::number(t) + R"(":[)";
        for (int i = t; i < kNotes; i += 40) {
            if (i != t) text += ',';
            text += '{' + noteOf(i) + R"("tag_id":"tag-)" + QByteArray::number(t) + R"("})";
        }
        text += ']';
    }
    text += R"(},"search":{)";
    for (int i = 0; i < kNotes; ++i) {
        if (i > 0) text += ',';
        text += R"("n)" + QByteArray::number(i) + R"(":{"note_id":"n)" + QByteArray::number(i) +
                R"(","title":"标题 )" + QByteArray::number(i) + R"("})";
    }
    text += "}}";
    ASSERT_GT(text.size(), 1 << 19);

    std::optional<DerivedIndex> read(DerivedIndex::fromJsonText(text));
    DerivedIndex tree = DerivedIndex::fromJson(parseJson(text.toStdString()));
    ASSERT_EQ(read->toJsonText(), tree.toJsonText());
    const QStringList removed{"", "n3", "n402", "n403", "n5", "n5999", "n4321"};
    for (const QString& note : removed) {
        for (DerivedIndex* index : {&*read, &tree}) {
            index->mutableBacklinks().removeNote(note);
            index->mutableTags().removeNote(note);
        }
        EXPECT_EQ(read->getTagsForNote(note), QStringList()) << note.toStdString();
        EXPECT_TRUE(read->getOutgoingLinksFrom(note).isEmpty()) << note.toStdString();
    }
    EXPECT_EQ(read->toJsonText(), tree.toJsonText());
    EXPECT_EQ(jsonText(read->stats()), jsonText(tree.stats()));
    EXPECT_EQ(read->getTagsForNote("n4"), QStringList{"tag-4"});

    // One string kept from a read, the index then let go: texts of one
    // read share blocks, so one at a time.
    const std::pair<QString (*)(const DerivedIndex&), QString> kept[] = {
        {[](const DerivedIndex& i) { return i.getNotesWithTag("tag-7").at(1).noteId; }, "n47"},
        {[](const DerivedIndex& i) { return i.getBacklinksTo("n7").at(0).targetNoteId; }, "n7"},
        {[](const DerivedIndex& i) { return i.search().find("n4999")->title; }, QStringLiteral("标题 4999")},
        {[](const DerivedIndex& i) { return *i.getBacklinksTo("n7").at(1).context; }, QStringLiteral("见 [[n7]]")},
    };
    for (const auto& [take, expected] : kept) {
        read.emplace(DerivedIndex::fromJsonText(text));
        const QString s = take(*read);
        read.reset();
        EXPECT_EQ(s, expected);
        EXPECT_TRUE(s.isDetached()) << expected.toStdString();
    }
}

TEST(DerivedIndexFile, StatsCountKeysAndEntries) {
    DerivedIndex index(1);
    for (const QString from : {"a", "b", "c"}) index.mutableBacklinks().append("x", link(from, "x", "ref_" + from));
    const Json stats = index.stats();
    EXPECT_EQ(stats["backlink_targets"], 1);
    EXPECT_EQ(stats["backlink_entries"], 3);
}

TEST(DerivedIndexFile, SavedEmptyListIsDroppedOnTheNextRemoval) {
    DerivedIndex index =
        DerivedIndex::fromJson(parseJson(R"({"tags":{"empty":[],"t":[{"note_id":"a","tag_id":"t"}]}})"));
    EXPECT_EQ(index.tags().keyCount(), 2);
    TagIndexBuilder().removeNoteFromIndex(index.mutableTags(), "someone else");
    EXPECT_EQ(index.tags().keyCount(), 1);
    EXPECT_EQ(index.tags().value("t").size(), 1);
}

}  // namespace
