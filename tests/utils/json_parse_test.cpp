#include "utils/json.h"

#include <gtest/gtest.h>

namespace {

std::optional<Json> parsed(const std::string& text) { return json::parse(QByteArray::fromStdString(text)); }

// A repeated key keeps its first place and takes the last value, in small
// objects (looked through) and in large ones (found by hash) alike.
TEST(JsonParse, ARepeatedKeyKeepsItsPlaceAndTakesTheLastValue) {
    struct Case {
        std::string text;
        std::string compact;
    };
    std::string large = "{";
    std::string largeOut = "{";
    for (int i = 0; i < 40; ++i) {
        large += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        largeOut += "\"k" + std::to_string(i) + "\":" + (i == 3 ? "\"late\"" : std::to_string(i)) + ",";
    }
    large += "\"k3\":\"late\",\"tail\":{\"a\":1,\"a\":[2]}}";
    largeOut += "\"tail\":{\"a\":[2]}}";
    const Case cases[] = {
        {R"({"b":1,"a":2,"b":3})", R"({"b":3,"a":2})"},
        {R"({"x":{"y":1},"x":{"z":2}})", R"({"x":{"z":2}})"},
        {R"([{"a":1},{"a":2,"a":null}])", R"([{"a":1},{"a":null}])"},
        {large, largeOut},
    };
    for (const Case& c : cases) {
        const std::optional<Json> value = parsed(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(json::dump(*value).toStdString(), c.compact) << c.text;
    }
}

TEST(JsonParse, ValuesKeepTheirKindsAndTheTextItsCharacters) {
    const std::optional<Json> v =
        parsed(R"({"i":-7,"u":18446744073709551615,"f":1.5e3,"t":true,"n":null,"s":"a\"\\\u00e9\ud83d\ude00中","e":{},"l":[]})");
    ASSERT_TRUE(v);
    EXPECT_TRUE((*v)["i"].is_number_integer());
    EXPECT_EQ((*v)["i"].get<long long>(), -7);
    EXPECT_TRUE((*v)["u"].is_number_unsigned());
    EXPECT_EQ((*v)["u"].get<unsigned long long>(), 18446744073709551615ull);
    EXPECT_TRUE((*v)["f"].is_number_float());
    EXPECT_EQ((*v)["f"].get<double>(), 1500.0);
    EXPECT_TRUE((*v)["t"].get<bool>());
    EXPECT_TRUE((*v)["n"].is_null());
    EXPECT_EQ(json::toQ((*v)["s"].get<std::string>()), QString::fromUtf8("a\"\\é😀中"));
    EXPECT_TRUE((*v)["e"].is_object() && (*v)["e"].empty());
    EXPECT_TRUE((*v)["l"].is_array() && (*v)["l"].empty());
    EXPECT_EQ(parsed("42")->get<int>(), 42) << "a bare value is a document";
}

TEST(JsonParse, MalformedTextGivesNothing) {
    for (const std::string text : {"", "{", R"({"a":1,})", R"({"a" 1})", "[1,2", "{} x", "nul", "\"\xff\"", R"({"a":1}})"}) {
        EXPECT_FALSE(parsed(text)) << text;
    }
}

// Five thousand blocks, as a long note's draft holds them: every member in
// its place, each found by key.
TEST(JsonParse, AnObjectOfThousandsOfKeysKeepsTheirOrder) {
    std::string text = R"({"root":[],"blocks":{)";
    for (int i = 0; i < 5000; ++i) {
        if (i) text += ",";
        text += "\"b" + std::to_string(i) + "\":{\"n\":" + std::to_string(i) + "}";
    }
    text += "}}";
    const std::optional<Json> v = parsed(text);
    ASSERT_TRUE(v);
    const Json& blocks = (*v)["blocks"];
    ASSERT_EQ(blocks.size(), 5000u);
    int expected = 0;
    for (auto it = blocks.begin(); it != blocks.end(); ++it, ++expected) {
        ASSERT_EQ(it.key(), "b" + std::to_string(expected));
        ASSERT_EQ(it.value()["n"].get<int>(), expected);
    }
    EXPECT_EQ(blocks.at("b4321")["n"].get<int>(), 4321);
}

}  // namespace
