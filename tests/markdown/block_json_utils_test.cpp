#include "markdown/block_json_utils.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

namespace block_json_utils_test {

TEST(BlockJsonUtils, BlocksCarryTheStoredShape) {
    const Json h = BlockJsonUtils::createHeading(9, QStringLiteral("T"), Json::array());
    EXPECT_EQ(h["attrs"]["level"], 6);
    EXPECT_EQ(BlockJsonUtils::createHeading(0, QStringLiteral("T"), Json::array())["attrs"]["level"], 1);
    std::vector<std::string> keys;
    for (const auto& item : h.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "content", "attrs"}));
    EXPECT_EQ(h["id"].get<std::string>().size(), 36u);
    EXPECT_NE(BlockJsonUtils::createHr()["id"], BlockJsonUtils::createHr()["id"]);

    const Json img = BlockJsonUtils::createImage(QStringLiteral("a b(1)!.png"), QStringLiteral("alt"));
    EXPECT_EQ(img["content"]["url"], "att://a%20b(1)!.png");
    EXPECT_EQ(jsonText(BlockJsonUtils::createTable(1, 1, parseJson(R"([[{"text":"","spans":[]}]])"))["attrs"]), "{}");
    EXPECT_EQ(jsonText(BlockJsonUtils::createCollapsible(QStringLiteral("t"), QStringLiteral("b"), Json::array())["content"]),
              R"({"title":{"text":"t","spans":[]},"body":{"text":"b","spans":[]}})");
}

TEST(BlockJsonUtils, SpansHaveDataOnlyWhereItSays) {
    EXPECT_EQ(jsonText(BlockJsonUtils::highlightSpan(0, 2)), R"({"kind":"highlight","start":0,"end":2})");
    EXPECT_EQ(jsonText(BlockJsonUtils::highlightSpan(0, 2, QStringLiteral("#FFF"))),
              R"({"kind":"highlight","start":0,"end":2,"data":{"color":"#FFF"}})");
    EXPECT_EQ(jsonText(BlockJsonUtils::wikiSpan(1, 3, QStringLiteral("Plan"))),
              R"({"kind":"wiki","start":1,"end":3,"data":{"target":"Plan"}})");
    EXPECT_EQ(jsonText(BlockJsonUtils::wikiSpan(1, 3, QStringLiteral("Plan"), QStringLiteral("n1"))),
              R"({"kind":"wiki","start":1,"end":3,"data":{"target":"Plan","targetNoteId":"n1"}})");
}

}  // namespace block_json_utils_test
