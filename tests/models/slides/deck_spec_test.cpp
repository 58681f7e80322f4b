#include "models/slides/deck_in_note.h"
#include "models/slides/deck_spec.h"
#include "models/slides/deck_spec_validator.h"
#include "support/json_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace deck_spec_test {

TEST(DeckSpec, MissingKeysTakeTheirDefaultsAndWriteBackInTheFormatsOrder) {
    const DeckSpec empty = DeckSpec::fromJson(Json::object());
    EXPECT_EQ(jsonText(empty.toJson()), R"({"version":1,"title":"","theme":"editorial","aspect_ratio":"16:9","slides":[]})");
    const DeckSlide bare = DeckSlide::fromJson(Json::object());
    EXPECT_EQ(bare.layout, "bullets");
    EXPECT_EQ(jsonText(bare.toJson()), R"({"id":"","layout":"bullets","title":""})");

    const Json full = parseJson(R"({"slides":[{"source_block_ids":["b"],"speaker_notes":"Say it","table":{"rows":[["h"]]},
        "media":{"fit":"cover","caption":"C","mime":"image/png","resource_id":"a.png"},"emphasis":{"label":"L","value":"42%"},
        "body":"","bullets":[{"level":1,"text":"x"}],"subtitle":"","title":"T","layout":"quote","id":"s1","source_note_ids":["n1",7]}],
        "audience":"Board","aspect_ratio":"4:3","theme":"mono-bold","subtitle":"Sub","title":"Deck","version":1.9})");
    EXPECT_EQ(jsonText(DeckSpec::fromJson(full).toJson()),
              R"({"version":1,"title":"Deck","subtitle":"Sub","theme":"mono-bold","aspect_ratio":"4:3","audience":"Board","slides":[)"
              R"({"id":"s1","layout":"quote","title":"T","subtitle":"","bullets":[{"text":"x","level":1}],"body":"",)"
              R"("emphasis":{"value":"42%","label":"L"},"media":{"resource_id":"a.png","mime":"image/png","caption":"C","fit":"cover"},)"
              R"("table":{"rows":[["h"]]},"speaker_notes":"Say it","source_note_ids":["n1"],"source_block_ids":["b"]}]})")
        << "empty subtitle and body are kept, a non-text id is skipped";
}

TEST(DeckSpec, BulletsMediaAndLooseValuesReadAsTheDeckEditorExpects) {
    const DeckSlide s = DeckSlide::fromJson(parseJson(R"({"bullets":["  a  ","",{"text":" "},{"text":"b","level":1.7},3],
        "media":{"resource_id":"r.png","fit":"contain"},"emphasis":"big","speaker_notes":""})"));
    ASSERT_EQ(s.bullets.size(), 2);
    EXPECT_EQ(s.bullets[0].text, "a");
    EXPECT_EQ(s.bullets[0].level, 0);
    EXPECT_EQ(s.bullets[1].text, "b");
    EXPECT_EQ(s.bullets[1].level, 1);
    EXPECT_FALSE(s.emphasis) << "an emphasis that is not an object is none";
    EXPECT_EQ(jsonText(s.toJson()), R"({"id":"","layout":"bullets","title":"","bullets":[{"text":"a"},{"text":"b","level":1}],)"
                                    R"("media":{"resource_id":"r.png"}})");
    EXPECT_EQ(jsonText(DeckMedia::fromJson(parseJson(R"({"fit":"cover"})")).toJson()), R"({"resource_id":"","fit":"cover"})");

    for (const char* bad : {R"({"title":3})", R"({"slides":{}})", R"({"version":"1"})", R"({"slides":[{"title":true}]})",
                            R"({"slides":[{"bullets":[{"text":1}]}]})", R"({"slides":[{"media":{"caption":[]}}]})"}) {
        EXPECT_THROW(DeckSpec::fromJson(parseJson(bad)), TypeError) << bad;
    }
    EXPECT_EQ(DeckSpec::fromJson(parseJson(R"({"title":null,"slides":[1,"x",{}]})")).slides.size(), 1) << "null is absent";
}

TEST(DeckSpecValidator, ReportsEveryFindingInOrder) {
    EXPECT_EQ(DeckSpecValidator::validate(DeckSpec::fromJson(Json::object())).summary(),
              "slides: deck must contain at least one slide");

    Json bullets = Json::array();
    for (int i = 0; i < 6; ++i) bullets.push_back(Json{{"text", std::string(i == 1 ? 81 : 80, 'x')}});
    Json deck = parseJson(R"({"slides":[
        {"layout":"cover","title":"Open"},
        {"layout":"timeline","title":"  "},
        {"layout":"bullets","title":"Points","speaker_notes":" "},
        {"layout":"table","title":"T","media":{"resource_id":"a.png\n"}},
        {"layout":"closing","title":"End","media":{"resource_id":"../x.png"}},
        {"layout":"emphasis","title":"E","speaker_notes":"n","media":{"resource_id":"deck_1-0.jpg"}}]})");
    deck["slides"][2]["bullets"] = bullets;
    const DeckValidationResult r = DeckSpecValidator::validate(DeckSpec::fromJson(deck));
    const QList<DeckValidationError> expected{
        {"slides[1].layout", "unknown layout \"timeline\""},
        {"slides[1].title", "title is required (single-claim headline)"},
        {"slides[2].bullets", QStringLiteral("too many bullets (6 > 5) — split the slide")},
        {"slides[2].bullets[1]", QStringLiteral("bullet too long (> 80 chars) — move detail to speaker notes")},
        {"slides[2].speaker_notes", "speaker_notes is required for content layouts"},
        {"slides[3].media.resource_id", "invalid resource id (must match ^[A-Za-z0-9_-.]{1,128}$)"},
        {"slides[4].media.resource_id", "invalid resource id (must match ^[A-Za-z0-9_-.]{1,128}$)"},
    };
    EXPECT_EQ(r.errors, expected) << qPrintable(r.summary());
    EXPECT_TRUE(r.summary().startsWith("slides[1].layout: unknown layout \"timeline\"; slides[1].title: "));

    Json many = Json{{"slides", Json::array()}};
    for (int i = 0; i < 201; ++i) many["slides"].push_back(Json{{"layout", "cover"}, {"title", "t"}});
    EXPECT_EQ(DeckSpecValidator::validate(DeckSpec::fromJson(many)).summary(), "slides: too many slides (201 > 200)");
    many["slides"].erase(200);
    EXPECT_TRUE(DeckSpecValidator::validate(DeckSpec::fromJson(many)).isValid());
}

TEST(DeckSpecValidator, ResourceIdsAreAsciiNamesOfAtMost128Characters) {
    const auto findings = [](const std::string& id) {
        Json deck = Json{{"slides", Json::array({Json{{"layout", "cover"}, {"title", "t"}, {"media", {{"resource_id", id}}}}})}};
        return DeckSpecValidator::validate(DeckSpec::fromJson(deck)).errors.size();
    };
    EXPECT_EQ(findings(std::string(128, 'a')), 0u);
    EXPECT_EQ(findings(std::string(126, 'a') + "_-."), 1u) << "129 characters";
    EXPECT_EQ(findings("deck_1.jpg"), 0u);
    for (const char* bad : {"", "a b.png", "a/b.png", "é.png"}) EXPECT_EQ(findings(bad), 1u) << bad;
}

// The cells of each row, "-" for a row that is not a list.
QString rowsText(const Json& rows) {
    QStringList out;
    for (const Json& row : rows) {
        if (!row.is_array()) {
            out << "-";
            continue;
        }
        QStringList cells;
        for (const Json& c : row) cells << json::toQ(c.get<std::string>());
        out << "[" + cells.join(",") + "]";
    }
    return out.join(" ");
}

TEST(DeckTable, OperationsKeepAtLeastOneRowAndColumnAndLeaveLooseRowsAlone) {
    Json table = newDeckTable();
    EXPECT_EQ(jsonText(table), R"({"rows":[["",""],["",""],["",""]]})");
    Json& rows = table["rows"];
    EXPECT_EQ(deckTableColumnCount(rows), 2);

    Json loose = parseJson(R"([["a","b","c"],"x",["d"]])");
    EXPECT_EQ(deckTableColumnCount(loose), 3);
    addDeckTableColumn(loose);
    EXPECT_EQ(rowsText(loose), "[a,b,c,] - [d,]") << "only list rows grow";
    removeDeckTableColumn(loose, 2);
    EXPECT_EQ(rowsText(loose), "[a,b,] - [d,]") << "rows too short keep their cells";
    addDeckTableRow(loose);
    EXPECT_EQ(rowsText(loose), "[a,b,] - [d,] [,,]");
    EXPECT_TRUE(setDeckTableCell(loose, 2, 3, "z"));
    EXPECT_EQ(rowsText(loose), "[a,b,] - [d,,,z] [,,]") << "a short row is extended to the cell typed";
    EXPECT_FALSE(setDeckTableCell(loose, 1, 0, "lost")) << "a row that is not a list stores nothing";
    for (int bad : {-1, 4, 99}) removeDeckTableRow(loose, bad);
    EXPECT_EQ(loose.size(), 4u);
    removeDeckTableRow(loose, 1);
    EXPECT_EQ(rowsText(loose), "[a,b,] [d,,,z] [,,]");

    Json one = parseJson(R"([["only"]])");
    removeDeckTableRow(one, 0);
    removeDeckTableColumn(one, 0);
    EXPECT_EQ(rowsText(one), "[only]") << "the last row and column stay";
    Json empty = Json::array();
    addDeckTableRow(empty);
    EXPECT_EQ(rowsText(empty), "[]") << "one empty cell";
    EXPECT_EQ(empty[0].size(), 1u);
    Json mixed = parseJson(R"([["a"],"x"])");
    addDeckTableColumn(mixed);
    EXPECT_EQ(jsonText(mixed), R"([["a",""],"x"])");
}

TEST(DeckReorder, TheDropGapCountsPositionsBeforeTheMove) {
    struct Case {
        int from, to, returned;
        const char* order;
    };
    const Case cases[] = {
        {0, 5, 4, "BCDEA"}, {3, 1, 1, "ADBCE"}, {1, 2, 1, "ABCDE"}, {0, 3, 2, "BCADE"},
        {4, 0, 0, "EABCD"}, {2, 99, 4, "ABDEC"}, {5, 0, 5, "ABCDE"}, {-1, 2, -1, "ABCDE"},
    };
    for (const Case& c : cases) {
        QList<DeckSlide> slides;
        for (const char* id : {"A", "B", "C", "D", "E"}) {
            DeckSlide s;
            s.id = id;
            slides << s;
        }
        EXPECT_EQ(reorderDeckSlides(slides, c.from, c.to), c.returned) << c.from << " -> " << c.to;
        QString order;
        for (const DeckSlide& s : slides) order += s.id;
        EXPECT_EQ(order, c.order) << c.from << " -> " << c.to;
    }
}

TEST(DeckInNote, TheFirstDeckBlockHoldingDeckDataInStoredOrder) {
    const Json note = parseJson(R"({"doc":{"root":["b3","b1","b2"],"blocks":{
        "b0":"loose",
        "b1":{"id":"b1","type":"deck","content":{"text":""}},
        "b2":{"id":"b2","type":"paragraph","content":{"deck_data":{"slides":[]}}},
        "b3":{"id":"b3","type":"deck","content":{"deck_data":{"title":"second"}}},
        "b4":{"id":"b4","type":"deck","content":{"deck_data":{"title":"third"}}}}}})");
    const std::optional<DeckBlockRef> found = findDeckBlock(note);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->blockKey, "b3");
    EXPECT_EQ(found->deckData["title"], "second");
    for (const char* none : {R"({})", R"({"doc":[]})", R"({"doc":{"blocks":[]}})",
                             R"({"doc":{"blocks":{"a":{"type":"deck","content":{"deck_data":[]}}}}})"}) {
        EXPECT_FALSE(findDeckBlock(parseJson(none))) << none;
    }
}

}  // namespace deck_spec_test
