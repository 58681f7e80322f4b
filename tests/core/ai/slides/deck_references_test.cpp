#include "core/ai/slides/deck_references.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace deck_references_test {

const QStringList kSources{"note-a", "note-b", "note-c", "note-d"};

Json deckOf(Json slides) { return Json{{"title", "T"}, {"slides", std::move(slides)}}; }

TEST(DeckReferences, ProvenanceMapsReferencesOnceAndFallsBackToTheFirstSources) {
    Json deck = deckOf(Json::array({
        Json{{"id", "s1"}, {"source_note_ids", Json::array({"nr_1", "note-c", "nr_1", "note-c", "nr_9", "bogus", 3})}},
        Json{{"id", "s2"}, {"source_note_ids", Json::array({"nr_x"})}},
        Json{{"id", "s3"}},
    }));
    deck_refs::resolveSlideProvenance(deck, kSources);
    EXPECT_EQ(deck["slides"][0]["source_note_ids"], Json::array({"note-b", "note-c"}));
    EXPECT_EQ(deck["slides"][1]["source_note_ids"], Json::array());
    EXPECT_EQ(deck["slides"][2]["source_note_ids"], Json::array());

    Json empty = deckOf(Json::array({Json{{"source_note_ids", Json::array({"zzz"})}}, Json{{"id", "b"}}}));
    deck_refs::resolveSlideProvenance(empty, kSources);
    for (const Json& s : empty["slides"]) EXPECT_EQ(s["source_note_ids"], Json::array({"note-a", "note-b", "note-c"}));
}

TEST(DeckReferences, MediaAliasesBecomeEntriesAndTheOutlineFillsGaps) {
    const QList<DeckSourceImage> images{{"img_0", "Cat — Pets", "note-a", "cat.png"}, {"img_1", "", "note-b", "dog.jpg"}};
    Json deck = deckOf(Json::array({
        Json{{"id", "s1"}, {"media", Json{{"image_ref", "img_1"}, {"caption", "  A dog "}, {"fit", "cover"}}}},
        Json{{"id", "s2"}, {"media", Json{{"image_ref", "img_2"}}}},
        Json{{"id", "s3"}},
        Json{{"media", Json{{"image_ref", "img_0"}, {"fit", "COVER"}}}},
    }));
    const Json outline{{"slides", Json::array({Json{{"id", "s3"}, {"image_ref", "img_0"}}})}};
    const QMap<QString, QString> sources = deck_refs::resolveMediaRefs(deck, outline, images);
    EXPECT_EQ(jsonText(deck["slides"][0]["media"]), R"({"resource_id":"dog.jpg","caption":"A dog","fit":"cover"})");
    EXPECT_FALSE(deck["slides"][1].contains("media")) << "an alias one past the last picture";
    EXPECT_EQ(jsonText(deck["slides"][2]["media"]), R"({"resource_id":"cat.png","fit":"contain"})");
    EXPECT_EQ(deck["slides"][3]["media"]["fit"], "contain");
    EXPECT_EQ(sources, (QMap<QString, QString>{{"s1", "note-b"}, {"s3", "note-a"}, {"#3", "note-a"}}));

    EXPECT_EQ(deck_refs::buildImageDigest({}, kSources, false), "");
    const QString en = deck_refs::buildImageDigest({images[0], images[1], {"img_2", "", "elsewhere", "x.png"}}, kSources, false);
    EXPECT_TRUE(en.contains("\n- img_0（from nr_0）: Cat — Pets\n- img_1（from nr_1）: no caption\n- img_2（from ?）: no caption\n")) << qPrintable(en);
    EXPECT_TRUE(deck_refs::buildImageDigest(images, kSources, true).contains("- img_1（来自 nr_1）: 无说明"));
}

TEST(DeckReferences, PostProcessingHoldsLayoutsBulletsAndResourceIds) {
    Json bullets = Json::array();
    for (int i = 0; i < 7; ++i) bullets.push_back(Json{{"text", std::string(i == 0 ? 81 : 80, 'x')}});
    Json deck = deckOf(Json::array({
        Json{{"layout", "timeline"}, {"bullets", bullets}},
        Json{{"layout", "quote"}, {"media", Json{{"resource_id", "../other/note.png"}}}},
        Json{{"media", Json{{"resource_id", "deck_1_0.jpg"}}}},
        Json{{"layout", "cover"}, {"media", Json{{"resource_id", "deck_1_0.jpg\n"}}}},
    }));
    deck_refs::postProcessDeckJson(deck);
    EXPECT_EQ(deck["slides"][0]["layout"], "bullets");
    ASSERT_EQ(deck["slides"][0]["bullets"].size(), 5u);
    EXPECT_EQ(deck["slides"][0]["bullets"][0]["text"].get<std::string>().size(), 80u);
    EXPECT_EQ(deck["slides"][0]["bullets"][1]["text"].get<std::string>().size(), 80u);
    EXPECT_EQ(deck["slides"][1]["layout"], "quote");
    EXPECT_FALSE(deck["slides"][1].contains("media"));
    EXPECT_EQ(deck["slides"][2]["layout"], "bullets");
    EXPECT_TRUE(deck["slides"][2].contains("media"));
    EXPECT_FALSE(deck["slides"][3].contains("media")) << "a trailing line break is not part of a file name";
    Json notADeck = Json{{"slides", "x"}};
    deck_refs::postProcessDeckJson(notADeck);
    EXPECT_EQ(notADeck["slides"], "x");
}

}  // namespace deck_references_test
