#include "core/agent_api/injected_content_sanitizer.h"
#include "support/json_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace deck_sanitizer_test {

TEST(DeckSanitizer, CleansEveryTextOfTheDeckAndLeavesTheRest) {
    const char* dirty = R"t(x<script>alert(1)</script><b onclick="go()">y</b>)t";
    Json deck = Json::object();
    deck["title"] = dirty;
    deck["subtitle"] = dirty;
    Json slide = Json::object();
    for (const char* key : {"title", "subtitle", "body", "speaker_notes", "layout"}) slide[key] = dirty;
    slide["bullets"] = Json::array({Json{{"text", dirty}}, dirty});
    slide["emphasis"] = Json{{"value", dirty}, {"label", dirty}};
    slide["media"] = Json{{"resource_id", "a.png"}, {"caption", "<iframe src=x>"}};
    slide["table"] = Json{{"rows", Json::array({Json::array({dirty})})}};
    deck["slides"] = Json::array({slide, 5});
    const Json original = deck;

    sanitizeInjectedDeckInPlace(deck);
    const std::string clean = "x<b >y</b>";
    EXPECT_EQ(deck["title"], clean);
    EXPECT_EQ(deck["subtitle"], clean);
    const Json& s = deck["slides"][0];
    for (const char* key : {"title", "subtitle", "body", "speaker_notes"}) EXPECT_EQ(s[key], clean) << key;
    EXPECT_EQ(s["bullets"][0]["text"], clean);
    EXPECT_EQ(s["emphasis"], (Json{{"value", clean}, {"label", clean}}));
    EXPECT_EQ(s["media"]["caption"], "");
    EXPECT_EQ(s["layout"], original["slides"][0]["layout"]) << "only the deck's texts are cleaned";
    EXPECT_EQ(s["bullets"][1], original["slides"][0]["bullets"][1]) << "a bullet given as a plain string stays";
    EXPECT_EQ(s["table"], original["slides"][0]["table"]);
    EXPECT_EQ(deck["slides"][1], 5);

    Json noSlides = parseJson(R"({"title":"<style>p{}</style>T","slides":"none"})");
    sanitizeInjectedDeckInPlace(noSlides);
    EXPECT_EQ(jsonText(noSlides), R"({"title":"T","slides":"none"})");
    Json list = Json::array();
    EXPECT_THROW(sanitizeInjectedDeckInPlace(list), TypeError);
}

}  // namespace deck_sanitizer_test
