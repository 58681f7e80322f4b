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

TEST(EmbedContentQuery, TheAnchorIsThePartAfterALaterHashWithoutItsCaret) {
    EXPECT_EQ(embed_query::targetAnchor("Plan# Goals "), "Goals");
    EXPECT_EQ(embed_query::targetAnchor("Plan#^b1"), "b1");
    EXPECT_EQ(embed_query::targetAnchor("#hash title"), "");
    EXPECT_EQ(embed_query::targetAnchor("Plan"), "");
}

TEST(EmbedContentQuery, AnEmbedOfAHeadingStartsAtThatHeadingBlock) {
    const Json primary = parseJson(R"({"doc": {"root": ["i", "h", "r", "h2", "t"], "blocks": {
        "i": {"type": "paragraph", "content": {"text": "Intro"}},
        "h": {"type": "heading", "content": {"text": " Results "}},
        "r": {"type": "paragraph", "content": {"text": "Forty-two"}},
        "h2": {"type": "heading", "content": {"text": "Next"}},
        "t": {"type": "paragraph", "content": {"text": "Tail"}}}}})");
    EXPECT_EQ(embed_query::extractTextFromPrimaryJson(primary, "results"), " Results \nForty-two\nNext\nTail");
    EXPECT_EQ(embed_query::extractTextFromPrimaryJson(primary, "Missing"), "");
    EXPECT_EQ(embed_query::extractTextFromPrimaryJson(primary), "Intro\n Results \nForty-two\nNext\nTail");
}

// The rendered Markdown's slice needs "#" at the very start and white space
// after it; the preview's own slice also takes an indented line.
TEST(EmbedContentQuery, PreviewSlicesStartAtTheMatchingHeadingLine) {
    const QString md = "# Plan\n\nIntro\n\n## RESULTS\n\nForty-two\n  ### Indented\nend";
    const struct {
        QString heading;
        QString strict;
    } strictCases[] = {
        {"results", "## RESULTS\n\nForty-two\n  ### Indented\nend"},
        {" Plan ", md},
        {"Indented", md},  // indented: no match, the whole text
        {"Nothing", md},
    };
    for (const auto& c : strictCases) {
        EXPECT_EQ(embed_query::sliceMarkdownFromHeading(md, c.heading), c.strict) << c.heading.toStdString();
    }
    EXPECT_EQ(embed_query::sliceMarkdownFromHeading("#Tight\nx", "Tight"), "#Tight\nx") << "no white space after #";

    EXPECT_EQ(embed_query::previewSlice(md, "indented"), "  ### Indented\nend");
    EXPECT_EQ(embed_query::previewSlice("---\ntitle: a\n---\nBody\n#Tag line\nafter", "tag line"), "#Tag line\nafter");
    EXPECT_EQ(embed_query::previewSlice("Body\n# Other", "missing"), "Body\n# Other");
    // 500 characters stay whole, 501 are cut to 500 and "...".
    EXPECT_EQ(embed_query::previewSlice(QString(500, 'a'), {}), QString(500, 'a'));
    EXPECT_EQ(embed_query::previewSlice(QString(501, 'a'), {}), QString(500, 'a') + "...");
}
