#include "core/derived/search_index_builder.h"

#include "core/doc_codec/node_serializer.h"
#include "core/table/qv_table_node.h"

#include "memory_vault.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

Json parse(const char* text) { return parseJson(text); }

QList<Json> blocks(const char* arrayText) {
    const Json arr = parseJson(arrayText);
    return QList<Json>(arr.begin(), arr.end());
}

// ---------------------------------------------------------------- plain text

struct PlainTextCase {
    const char* name;
    const char* blocks;
    const char* expected;
};

class PlainText : public ::testing::TestWithParam<PlainTextCase> {};

TEST_P(PlainText, Extracts) {
    EXPECT_EQ(SearchIndexBuilder::extractPlainText(blocks(GetParam().blocks)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PlainText,
    ::testing::Values(
        PlainTextCase{"children_on_their_own_line",
                      R"([{"type":"paragraph","content":{"text":"Hello"},
                          "children":[{"type":"paragraph","content":{"text":"World"}}]}])",
                      "Hello\nWorld"},
        PlainTextCase{"block_text_before_content_text",
                      R"([{"type":"paragraph","text":"direct","content":{"text":"nested"}}])", "direct"},
        PlainTextCase{"code_from_attrs_only_without_text",
                      R"([{"type":"code_block","attrs":{"code":"let x = 1"}},
                          {"type":"code","content":{"text":"shown"},"attrs":{"code":"hidden"}}])",
                      "let x = 1\nshown"},
        PlainTextCase{
            "math_from_content_then_attrs",
            R"([{"type":"math_block","content":{"latex":"a^2"}},{"type":"math_block","attrs":{"latex":"b^2"}}])",
            "a^2\nb^2"},
        PlainTextCase{"table_cells_with_a_space_after_each",
                      R"([{"type":"table","attrs":{"rows":[{"cells":[{"text":"a"},{"text":"b"}]},
                                                             {"cells":[{"text":"c"},{"text":""}]}]}},
                          {"type":"paragraph","content":{"text":"after"}}])",
                      "a b c after"},
        PlainTextCase{"skipped_kinds",
                      R"([{"type":"hr","content":{"text":"x"}},{"type":"image","content":{"text":"alt"}},
                          {"type":"asset","content":{"text":"file"}},"not a block",{"type":"paragraph","content":{"text":"kept"}}])",
                      "kept"},
        PlainTextCase{"canvas_nodes_then_edges",
                      R"([{"type":"canvas","content":{"text":"ignored","canvas_data":{
                            "nodes":[{"id":"n1","text":"Idea"},{"id":"g","type":"group","label":"Box"},
                                     {"id":"n2","type":"note_ref","target_note_id":"x","target_title":"Plan"}],
                            "edges":[{"id":"e","from":"n1","to":"n2","label":"leads to"}]}}}])",
                      "Idea\nBox\nPlan\nleads to"},
        PlainTextCase{
            "unreadable_canvas_adds_nothing",
            R"([{"type":"canvas","content":{"canvas_data":{"nodes":[{"id":"n","width":"200","text":"lost"}]}}},
                          {"type":"paragraph","content":{"text":"still here"}}])",
            "still here"},
        // A legacy Markdown note keeps its body in the block's "attrs".
        PlainTextCase{"legacy_body_in_attrs", R"([{"type":"paragraph","attrs":{"text":"# Old note\nbody text"}}])",
                      "# Old note\nbody text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchHeadings, HeaderKindsWithTextInDocumentOrder) {
    const QList<Json> b = blocks(R"([
        {"type":"header2","content":{"text":"Second level"}},
        {"type":"heading","content":{"text":""}},
        {"type":"paragraph","content":{"text":"p"},
         "children":[{"type":"heading","content":{"text":"Nested"}}]},
        {"type":"header1","text":"Top"}])");
    EXPECT_EQ(SearchIndexBuilder::extractHeadings(b), (QStringList{"Second level", "Nested", "Top"}));
    EXPECT_FALSE(
        SearchIndexBuilder().buildForNote({"n", 1, "T", blocks(R"([{"type":"paragraph","text":"x"}])")}).headingList());
}

// ---------------------------------------------------------------- search

SearchIndexBuilder::SearchMap mapOf(const QList<NoteSearchData>& notes) {
    return SearchIndexBuilder().buildFull(notes);
}

// The table as the editor stores it: its text is a grid of cells.
Json storedTable() {
    using docedit::AttributedText;
    const auto node = std::make_shared<table::QVTableNode>(
        QList<table::CellRow>{{AttributedText(QStringLiteral("Budget")), AttributedText(QStringLiteral("Zürich"))},
                              {AttributedText(QString()), AttributedText(QStringLiteral("会议"))}},
        QStringLiteral("t1"));
    return *doc_codec::serializeNodeToBlock(node);
}

TEST(SearchTables, WordsOnlyInAStoredTableCellAreFound) {
    const QList<Json> note{storedTable(), parse(R"({"type":"paragraph","content":{"text":"after"}})")};
    EXPECT_EQ(SearchIndexBuilder::extractPlainText(note), QStringLiteral("Budget Zürich 会议 after"));

    const SearchIndexBuilder::SearchMap map = mapOf({{"n1", 1, "Plan", note}, {"n2", 1, "Other", blocks(R"([])")}});
    for (const char* query : {"budget", "zürich", "会议"}) {
        const QList<SearchResult> hits = SearchIndexBuilder().search(map, QString::fromUtf8(query), 10);
        ASSERT_EQ(hits.size(), 1) << query;
        EXPECT_EQ(hits[0].noteId, QStringLiteral("n1")) << query;
    }
}


NoteSearchData note(const QString& id, const QString& title, const QString& text) {
    return NoteSearchData{id, 1, title, {paragraph(QStringLiteral("p"), text)}};
}

TEST(NoteSearch, ScoresFollowTitleAndContentMatches) {
    const auto map = mapOf({note("exact", "Plan", "nothing here"), note("exact_and_text", "plan", "the plan is set"),
                            note("longer_title", "Plans", "none"), note("title_and_text", "My plans", "a plan"),
                            note("text_only", "Other", "make a PLAN"), note("miss", "Other", "nothing")});
    QHash<QString, int> scores;
    for (const SearchResult& r : SearchIndexBuilder().search(map, "plan", 50)) scores.insert(r.noteId, r.score);
    EXPECT_EQ(
        scores,
        (QHash<QString, int>{
            {"exact", 30}, {"exact_and_text", 31}, {"longer_title", 10}, {"title_and_text", 11}, {"text_only", 1}}));
}

TEST(NoteSearch, OrdersByScoreAndCutsAtLimit) {
    QList<NoteSearchData> notes;
    for (int i = 0; i < 7; ++i) notes << note(QString("t%1").arg(i), "x", QString("apple %1").arg(i));
    notes << note("title", "Apple pie", "") << note("both", "apple", "apple") << note("plain", "Apple", "");
    const QList<SearchResult> hits = SearchIndexBuilder().search(mapOf(notes), "apple", 3);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].noteId, "both");
    EXPECT_EQ(hits[1].noteId, "plain");
    EXPECT_EQ(hits[2].noteId, "title");
}

TEST(NoteSearch, EmptyQueryFindsNothingAndSpaceIsASubstring) {
    const auto map = mapOf({note("a", "One", "two words"), note("b", "Single", "word")});
    EXPECT_TRUE(SearchIndexBuilder().search(map, "", 50).isEmpty());
    const QList<SearchResult> hits = SearchIndexBuilder().search(map, " ", 50);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].noteId, "a");
}

TEST(NoteSearch, TitleOnlyHitHasNoSnippet) {
    const QList<SearchResult> hits =
        SearchIndexBuilder().search(mapOf({note("a", "Garden", "tomatoes")}), "garden", 50);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_FALSE(hits[0].snippet);
    EXPECT_EQ(jsonText(hits[0].toJson()),
              R"({"note_id":"a","title":"Garden","score":30,"title_match":true,"content_match":false})");
}

struct SnippetCase {
    const char* name;
    QString text;
    QString query;
    QString expected;
};

class Snippet : public ::testing::TestWithParam<SnippetCase> {};

TEST_P(Snippet, CutsFiftyCharactersAroundTheFirstMatch) {
    const SnippetCase& c = GetParam();
    const QList<SearchResult> hits = SearchIndexBuilder().search(mapOf({note("n", "title", c.text)}), c.query, 50);
    ASSERT_EQ(hits.size(), 1);
    ASSERT_TRUE(hits[0].snippet);
    EXPECT_EQ(*hits[0].snippet, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Snippet,
    ::testing::Values(
        // A match 10 characters in: no "..." in front, one at the end.
        SnippetCase{"near_the_start", QString(10, 'a') + "needle" + QString(484, 'b'), "needle",
                    QString(10, 'a') + "needle" + QString(50, 'b') + "..."},
        SnippetCase{"whole_short_text", "short\n\ttext   with  space", "TEXT", "short text with space"},
        SnippetCase{"cjk", QString(60, QChar(0x6587)) + QStringLiteral("番茄") + QString(60, QChar(0x82B1)),
                    QStringLiteral("番茄"),
                    "..." + QString(50, QChar(0x6587)) + QStringLiteral("番茄") + QString(50, QChar(0x82B1)) + "..."},
        SnippetCase{"mixed_cjk_and_latin", QStringLiteral("今天 we planted 番茄 tomatoes in the garden"),
                    QStringLiteral("番茄 TOMATO"), QStringLiteral("今天 we planted 番茄 tomatoes in the garden")},
        // Lower-casing "İ" adds a character per occurrence; the cut must
        // still be taken around the match in the stored text.
        SnippetCase{"text_that_grows_when_lower_cased", QString(60, QChar(0x130)) + "needle" + QString(60, 'x'),
                    "needle", "..." + QString(50, QChar(0x130)) + "needle" + QString(50, 'x') + "..."},
        SnippetCase{"capital_sharp_s", QString(70, 'y') + QStringLiteral("GROẞE Straße") + QString(70, 'z'),
                    QStringLiteral("große"),
                    "..." + QString(50, 'y') + QStringLiteral("GROẞE Straße") + QString(43, 'z') + "..."},
        // A surrogate pair at the edge of the cut is kept whole.
        SnippetCase{"emoji_at_the_edge", QStringLiteral("aaa😀") + QString(49, 'c') + "needle" + QString(10, 'b'),
                    "needle", QStringLiteral("...😀") + QString(49, 'c') + "needle" + QString(10, 'b')},
        // Every kind of space is one space between words and none at the ends,
        // also where the cut begins or ends in a run of them.
        SnippetCase{"unicode_spaces", QStringLiteral(" \u00A0a\u00A0\u00A0b\u3000c\u2028d\r\nneedle\t\u3000"),
                    "needle", QStringLiteral("a b c d needle")},
        SnippetCase{"spaces_at_the_cut", QString(60, 'a') + QString(3, ' ') + QString(47, 'b') + "needle" +
                                             QString(48, 'c') + "  \t" + QString(20, 'd'),
                    "needle", "... " + QString(47, 'b') + "needle" + QString(48, 'c') + " ..."}),
    [](const auto& info) { return std::string(info.param.name); });

// One search reads note after note: what one note's text leaves behind
// (a longer or wider text, positions of a text that grew when lower-cased)
// must not change the next one's match or snippet.
TEST(NoteSearch, EachNoteFindsInOneSearchWhatItFindsAlone) {
    const QList<NoteSearchData> notes{
        note("grown", "a", QString(40, QChar(0x130)) + " seed " + QString(80, QChar(0x130))),
        note("plain_after_grown", "b", QString(30, 'x') + " seed " + QString(10, 'y')),
        note("wide_long", QStringLiteral("种子 Seed"), QString(90, QChar(0x82B1)) + QStringLiteral(" seed 番茄")),
        note("latin_short", "c", "seed"),
        note("title_only", "seed", "nothing"),
        note("grown_last", "d", QStringLiteral("İİ seed İ")),
    };
    const QList<SearchResult> together = SearchIndexBuilder().search(mapOf(notes), "SEED", 50);
    ASSERT_EQ(together.size(), notes.size());
    for (const SearchResult& hit : together) {
        const auto self = std::find_if(notes.begin(), notes.end(), [&](const NoteSearchData& n) { return n.noteId == hit.noteId; });
        ASSERT_NE(self, notes.end());
        const QList<SearchResult> alone = SearchIndexBuilder().search(mapOf({*self}), "SEED", 50);
        ASSERT_EQ(alone.size(), 1) << hit.noteId.toStdString();
        EXPECT_EQ(hit.snippet, alone[0].snippet) << hit.noteId.toStdString();
        EXPECT_EQ(hit, alone[0]) << hit.noteId.toStdString();
    }
    EXPECT_EQ(together[0].noteId, "title_only") << "title matches first";
    EXPECT_EQ(together[1].noteId, "wide_long");
    EXPECT_EQ(together[2].snippet, QString(40, QChar(0x130)) + " seed " + QString(49, QChar(0x130)) + "...");
    EXPECT_EQ(together[3].snippet, QString(30, 'x') + " seed " + QString(10, 'y'));
}

TEST(NoteSearch, MatchesInsideGrownTextAreFoundAtAll) {
    // Title and query fold alike even where folding changes lengths.
    const auto map = mapOf({note("a", QStringLiteral("İSTANBUL"), "")});
    const QList<SearchResult> hits = SearchIndexBuilder().search(map, QStringLiteral("i\u0307stanbul"), 50);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].score, 30);
}

TEST(NoteSearch, LegacyNotesAreFoundByTheirBody) {
    const Json legacy = parse(
        R"({"meta":{"title":"Old"},"doc":{"blocks":[{"type":"paragraph","attrs":{"text":"remember the milk"}}]}})");
    const auto map = mapOf(
        {NoteSearchData{"old", 1, "Old", QList<Json>(legacy["doc"]["blocks"].begin(), legacy["doc"]["blocks"].end())}});
    const QList<SearchResult> hits = SearchIndexBuilder().search(map, "milk", 50);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].snippet, QString("remember the milk"));
}

// The search passes over notes by the pairs of characters they hold; what it
// finds must be exactly what reading every title and text finds, in case,
// diacritics and scripts without spaces alike.
TEST(NoteSearch, FindsWhatAPlainScanOfTenThousandNotesFinds) {
    const QStringList words = QStringLiteral(
                                  "garden Plan water SEED soil café Café CAFÉ résumé naïve Über straße STRASSE "
                                  "İstanbul istanbul meeting notes idea 会议 会议记录 计划 番茄 花园 旅行 読書 "
                                  "テスト 한국어 harvest Harvest-time x y")
                                  .split(QLatin1Char(' '));
    quint32 seed = 2024;
    auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    auto phrase = [&](int count, bool spaced) {
        QString out;
        for (int i = 0; i < count; ++i) {
            if (i && (spaced || next(3) == 0)) out += QLatin1Char(' ');
            out += words.at(int(next(quint32(words.size()))));
        }
        return out;
    };
    QList<NoteSearchData> notes;
    for (int i = 0; i < 10000; ++i) {
        notes << note(QStringLiteral("n%1").arg(i), phrase(1 + int(next(3)), true), phrase(int(next(40)), next(2) == 0));
    }
    const auto map = mapOf(notes);

    struct Hit {
        QString noteId;
        int score;
        bool title;
        bool content;
        bool operator==(const Hit&) const = default;
    };
    // Each note's lowered title and text, read once: lowering them again for
    // every query was most of the test's time and checked nothing more.
    struct Lowered {
        QString title;
        QString text;
    };
    QList<Lowered> lowered;
    lowered.reserve(notes.size());
    for (const NoteSearchData& n : notes) {
        lowered.append({n.title.toLower(), SearchIndexBuilder::extractPlainText(n.blocks).toLower()});
    }
    auto scan = [&notes, &lowered](const QString& query) {
        QList<Hit> hits;
        const QString q = query.toLower();
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const bool t = lowered[i].title.contains(q);
            const bool c = lowered[i].text.contains(q);
            if (t || c) hits.append({notes[i].noteId, (t ? 10 : 0) + (c ? 1 : 0) + (lowered[i].title == q ? 20 : 0), t, c});
        }
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
        return hits;
    };
    const QStringList queries = QStringLiteral(
                                    "harvest|HARVEST|vest-t|café|CAFE|cafÉ|é|résumé r|straße|strasse|ss|İstanbul|"
                                    "i̇stanbul|istanbul|会|会议|议记|会议记录|记录计|番茄花园|读书|読書|テ|スト|한국|"
                                    "e c|plan water|garden plan|x y|xy|yx|zz|missing words|a|n| |  ")
                                    .split(QLatin1Char('|'));
    for (const QString& q : queries) {
        QList<Hit> found;
        for (const SearchResult& r : SearchIndexBuilder().search(map, q, 100000)) {
            found.append({r.noteId, r.score, r.titleMatch, r.contentMatch});
        }
        const QList<Hit> expected = scan(q);
        EXPECT_EQ(found.size(), expected.size()) << q.toStdString();
        EXPECT_TRUE(found == expected) << q.toStdString();
    }
}


// The search turns notes away by marks the map keeps beside its slots; they
// must follow every change the map makes: a note replaced, changed in place,
// removed (and the slots swept), added after, a copy changed apart from the
// original, and a map filled again into the blocks another let go.
TEST(NoteSearch, FindsWhatAPlainScanFindsThroughEveryChangeOfTheMap) {
    const QStringList words = QStringLiteral("apple pear plum fig kiwi lime date 番茄 花园 Über").split(QLatin1Char(' '));
    quint32 seed = 7;
    auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    auto phrase = [&](int count) {
        QStringList out;
        for (int i = 0; i < count; ++i) out << words.at(int(next(quint32(words.size()))));
        return out.join(QLatin1Char(' '));
    };
    // The notes as the map should hold them, in its order.
    QList<NoteSearchData> model;
    SearchIndexBuilder::SearchMap map;
    auto put = [&](const NoteSearchData& n) {
        SearchIndexBuilder().updateNoteInIndex(map, n);
        auto at = std::find_if(model.begin(), model.end(), [&](const NoteSearchData& m) { return m.noteId == n.noteId; });
        if (at == model.end()) model << n; else *at = n;
    };
    auto scan = [](const QList<NoteSearchData>& notes, const QString& query) {
        QList<std::pair<QString, int>> hits;
        const QString q = query.toLower();
        for (const NoteSearchData& n : notes) {
            const QString title = n.title.toLower();
            const bool t = title.contains(q);
            const bool c = SearchIndexBuilder::extractPlainText(n.blocks).toLower().contains(q);
            if (t || c) hits.append({n.noteId, (t ? 10 : 0) + (c ? 1 : 0) + (title == q ? 20 : 0)});
        }
        std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        return hits;
    };
    auto expectScan = [&](const SearchIndexBuilder::SearchMap& searched, const QList<NoteSearchData>& notes,
                          const char* step) {
        for (const QString& q : words + QStringList{"pe", "e p", "ÜBER", "quince", "missing"}) {
            QList<std::pair<QString, int>> found;
            for (const SearchResult& r : SearchIndexBuilder().search(searched, q, 100000)) found.append({r.noteId, r.score});
            EXPECT_EQ(found, scan(notes, q)) << step << ": " << q.toStdString();
        }
    };

    for (int i = 0; i < 400; ++i) put(note(QStringLiteral("n%1").arg(i), phrase(1), phrase(1 + int(next(12)))));
    expectScan(map, model, "filled");

    const SearchIndexBuilder::SearchMap copy = map;
    const QList<NoteSearchData> copied = model;
    for (int i = 0; i < 400; i += 7) put(note(QStringLiteral("n%1").arg(i), phrase(1), phrase(1 + int(next(12)))));
    expectScan(map, model, "replaced");
    expectScan(copy, copied, "the copy");

    {
        auto changed = map.find(QStringLiteral("n5"));
        ASSERT_TRUE(changed);
        changed->plainText = QStringLiteral("quince changed in place");
        changed->prepareFold();
    }
    model[5].blocks = {paragraph(QStringLiteral("p"), QStringLiteral("quince changed in place"))};
    expectScan(map, model, "changed in place");

    const qsizetype slotsBefore = map.slotCount();
    for (int i = 0; i < 400; ++i) {
        if (i % 4 == 0) continue;
        const QString id = QStringLiteral("n%1").arg(i);
        map.remove(id);
        model.removeIf([&](const NoteSearchData& n) { return n.noteId == id; });
    }
    ASSERT_LT(map.slotCount(), slotsBefore) << "the removals swept the slots";
    expectScan(map, model, "removed");
    for (int i = 400; i < 450; ++i) put(note(QStringLiteral("n%1").arg(i), phrase(1), phrase(1 + int(next(12)))));
    expectScan(map, model, "added after");

    SearchIndexBuilder::SearchMap::Spare spare;
    const qsizetype room = map.slotRoom();
    map.clearInto(spare);
    // Empty, but with the slots of the notes it lost.
    SearchIndexBuilder::SearchMap refilled;
    for (int i = 0; i < 3; ++i) SearchIndexBuilder().updateNoteInIndex(refilled, note(QStringLiteral("gone%1").arg(i), "fig", "fig"));
    for (int i = 0; i < 3; ++i) refilled.remove(QStringLiteral("gone%1").arg(i));
    refilled.reserve(room, spare);
    ASSERT_EQ(refilled.slotCount(), 0) << "the spare's block taken";
    for (const NoteSearchData& n : model) SearchIndexBuilder().updateNoteInIndex(refilled, n);
    expectScan(refilled, model, "refilled");
}

}  // namespace
