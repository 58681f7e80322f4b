// Rewriting links to a renamed note's old title, in stored block documents
// and in Markdown.
#include "import/wiki_link_rename.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

namespace wiki_link_rename_test {

TEST(WikiLinkRename, TargetsMatchTheOldTitleAloneOrBeforeAHeading) {
    const struct {
        QString target;
        std::optional<QString> want;
    } cases[] = {
        {"Alpha", "Beta"},
        {"ALPHA", "Beta"},                 // other letter case: the new title as typed
        {"alpha#Intro", "Beta#Intro"},     // the heading part as written
        {"Alpha#", "Beta#"},
        {"Alphabet", std::nullopt},        // merely starts with the old title
        {"Alpha Intro", std::nullopt},
        {"Alph", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wiki_rename::renamedTarget(c.target, "Alpha", "Beta"), c.want) << c.target.toStdString();
    }
}

TEST(WikiLinkRename, OnlyWikiSpansOfTheDocumentsBlocksAreRewritten) {
    Json primary = parseJson(R"({"meta": {"title": "Links"}, "doc": {"root": ["a", "b"], "blocks": {
        "a": {"type": "paragraph", "content": {"text": "x", "spans": [
            {"kind": "wiki", "data": {"target": "alpha"}},
            {"kind": "wiki", "data": {"target": "Alpha#Results"}},
            {"kind": "wiki", "data": {"target": "Alphabet"}},
            {"kind": "wikilink", "data": {"target": "Alpha"}},
            {"kind": "bold"},
            {"kind": "wiki", "data": {"target": 5}},
            "not a span"]}},
        "b": {"type": "paragraph", "content": {"text": "y"}},
        "c": 7}}})");
    EXPECT_EQ(wiki_rename::updatePrimaryJsonWikiTargets(primary, "Alpha", "Beta"), 2);
    const Json& spans = primary["doc"]["blocks"]["a"]["content"]["spans"];
    EXPECT_EQ(spans[0]["data"]["target"], "Beta");
    EXPECT_EQ(spans[1]["data"]["target"], "Beta#Results");
    EXPECT_EQ(spans[2]["data"]["target"], "Alphabet");
    EXPECT_EQ(spans[3]["data"]["target"], "Alpha") << "a \"wikilink\" span is not this step's";
    EXPECT_EQ(wiki_rename::updatePrimaryJsonWikiTargets(primary, "Alpha", "Beta"), 0) << "nothing left to change";

    Json listed = parseJson(R"({"doc": {"blocks": [{"content": {"spans": [{"kind": "wiki", "data": {"target": "Alpha"}}]}}]}})");
    EXPECT_EQ(wiki_rename::updatePrimaryJsonWikiTargets(listed, "Alpha", "Beta"), 1);
    Json none = parseJson(R"({"meta": {}})");
    EXPECT_EQ(wiki_rename::updatePrimaryJsonWikiTargets(none, "Alpha", "Beta"), 0);
}

TEST(WikiLinkRename, MarkdownLinksKeepTheirHeadingAndLabel) {
    const struct {
        QString text;
        std::optional<QString> want;
    } cases[] = {
        {"See [[Alpha]].", "See [[Beta]]."},
        {"[[alpha#Intro]] and [[ALPHA|the first]]", "[[Beta#Intro]] and [[Beta|the first]]"},
        {"[[Alpha#Part|label]]", "[[Beta#Part|label]]"},
        {"[[Alphabet]] [[Alpha Intro]]", std::nullopt},
        {"No links", std::nullopt},
        // A title holding pattern characters is matched literally.
        {"[[Alpha]] [[A.pha]]", "[[Beta]] [[A.pha]]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wiki_rename::replaceMarkdownWikiLinks(c.text, "Alpha", "Beta"), c.want) << c.text.toStdString();
    }
    EXPECT_EQ(wiki_rename::replaceMarkdownWikiLinks("[[C++ (draft)]] [[C++ (draftx)]]", "C++ (draft)", "C"),
              QString("[[C]] [[C++ (draftx)]]"));
}

}  // namespace wiki_link_rename_test
