#include "import/embed_content_query.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

TEST(EmbedContentQuery, TargetTitleCutsAtALaterHashOnly) {
    EXPECT_EQ(embed_query::targetTitle(" Plan #Goals"), "Plan");
    EXPECT_EQ(embed_query::targetTitle("Plan#^b1"), "Plan");
    EXPECT_EQ(embed_query::targetTitle("#hash title "), "#hash title");
    EXPECT_EQ(embed_query::targetTitle(""), "");
}

TEST(EmbedContentQuery, TextOfTheStoredBlocksInOrder) {
    struct Case {
        const char* name;
        const char* json;
        QString anchor;
        QString want;
    };
    const Case cases[] = {
        {"blocks keyed by id, stored order",
         R"({"doc":{"blocks":{"b2":{"type":"paragraph","content":{"text":"second"}},
                              "b1":{"type":"paragraph","content":{"text":"first"}}}}})",
         {}, "second\nfirst"},
        {"the note's order from root once a block was moved; ids root lacks are left out",
         R"({"doc":{"root":["b2","gone","b1"],
                    "blocks":{"b1":{"type":"paragraph","content":{"text":"first"}},
                              "b2":{"type":"paragraph","content":{"text":"moved up"}},
                              "b3":{"type":"paragraph","content":{"text":"orphan"}}}}})",
         {}, "moved up\nfirst"},
        {"a list, code when there is no text, empty and odd blocks skipped",
         R"({"doc":{"blocks":[{"type":"code","content":{"code":"x = 1"}},{"type":"paragraph","content":{"text":""}},
                              7,{"type":"paragraph"},{"type":"paragraph","content":{"text":"end"}}]}})",
         {}, "x = 1\nend"},
        {"from the heading named by the anchor, case ignored",
         R"({"doc":{"blocks":[{"type":"paragraph","content":{"text":"intro"}},
                              {"type":"heading","content":{"text":"Goals "}},
                              {"type":"paragraph","content":{"text":"ship it"}}]}})",
         "goals", "Goals \nship it"},
        {"an anchor no heading has", R"({"doc":{"blocks":[{"type":"heading","content":{"text":"A"}}]}})", "B", ""},
        {"no doc", R"({"meta":{}})", {}, ""},
        {"blocks neither list nor object", R"({"doc":{"blocks":"x"}})", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(embed_query::extractTextFromPrimaryJson(parseJson(c.json), c.anchor), c.want);
    }
}

TEST(EmbedContentQuery, CollectingStopsAfterTheBlockThatPasses600Characters) {
    Json doc = parseJson(R"({"doc":{"blocks":[]}})");
    for (int i = 0; i < 4; ++i) {
        doc["doc"]["blocks"].push_back(Json{{"type", "paragraph"},
                                            {"content", {{"text", std::string(250, char('a' + i))}}}});
    }
    const QString text = embed_query::extractTextFromPrimaryJson(doc);
    // Three whole blocks: the third takes it past 600 and is kept whole.
    EXPECT_EQ(text.size(), 3 * 250 + 2);
    EXPECT_TRUE(text.endsWith(QString(250, QLatin1Char('c'))));
}

TEST(EmbedContentQuery, FrontMatterGoesOnlyWhenClosed) {
    EXPECT_EQ(embed_query::stripFrontMatter("---\ntags: a\n---\n\n Body\n"), "Body");
    EXPECT_EQ(embed_query::stripFrontMatter("---\nno end"), "---\nno end");
    EXPECT_EQ(embed_query::stripFrontMatter("Plain --- text\n---\n"), "Plain --- text\n---\n");
}
