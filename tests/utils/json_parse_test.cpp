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

// Longer documents take another reader (a note's few kilobytes and a draft's
// megabytes alike); whatever a short one gives, kinds of numbers included, or
// refuses, the same text inside a longer one gives or refuses too.
TEST(JsonParse, ALongDocumentReadsAsAShortOneDoes) {
    for (const std::size_t padSize : {std::size_t(2 * 1024), std::size_t(70 * 1024)}) {
        SCOPED_TRACE(padSize);
        const std::string pad(padSize, 'p');
        const auto kinds = [](const Json& v, const auto& self) -> std::string {
            std::string out(1, char('a' + int(v.type())));
            if (v.is_structured()) {
                for (auto it = v.begin(); it != v.end(); ++it) out += (v.is_object() ? it.key() : std::string()) + self(*it, self);
            }
            return out;
        };
        std::string manyKeys = "{";
        for (int i = 0; i < 40; ++i) manyKeys += "\"k" + std::to_string(i % 30) + "\":" + std::to_string(i) + ",";
        manyKeys += "\"end\":[]}";
        const std::string deep = std::string(2000, '[') + std::string(2000, ']');
        const std::vector<std::string> inner = {
            R"({"i":-7,"u":18446744073709551615,"f":1.5e3,"one":1.0,"t":true,"n":null,"s":"a\"\\\u00e9\ud83d\ude00中","e":{},"l":[]})",
            R"({"b":1,"a":2,"b":3})",
            manyKeys,
            "-0",
            "-0.0",
            "0",
            "123456789012345678901234567890",
            "1e400",
            "\"\\ud800\"",
            "\"\\udc00\\ud800\"",
            "\"tab\there\"",
            "\"line\nbreak\"",
            "\"\xff\"",
            "\"\xc3\"",
            "[1,]",
            "{\"a\":1,}",
            "nul",
            deep,
        };
        for (const std::string& text : inner) {
            const std::optional<Json> small = parsed(text);
            const std::optional<Json> large = parsed(R"({"pad":")" + pad + R"(","x":)" + text + "}");
            ASSERT_EQ(large.has_value(), small.has_value()) << text.substr(0, 80);
            if (!small) continue;
            EXPECT_EQ(json::dump((*large)["x"]), json::dump(*small)) << text.substr(0, 80);
            EXPECT_EQ(kinds((*large)["x"], kinds), kinds(*small, kinds)) << text.substr(0, 80);
        }
        // At the top: trailing text, a byte-order mark.
        const std::string body = R"({"pad":")" + pad + R"("})";
        EXPECT_FALSE(parsed(body + " x"));
        EXPECT_EQ(parsed("\xef\xbb\xbf" + body).has_value(), parsed("\xef\xbb\xbf{}").has_value());
    }
}

// A number "-0" anywhere in a long document reads as it does alone, whatever
// its place among the dashes and zeros of ids and text around it.
TEST(JsonParse, ANegativeZeroAnywhereInALongDocumentReadsAsAlone) {
    const std::optional<Json> alone = parsed("-0");
    ASSERT_TRUE(alone);
    const std::string ids = R"("ids":["8f85cc5f-b9e6-408e-b9cf-0554fedd4397","a-0","-0","x -0"],)";
    for (const std::string& value : {std::string("-0"), std::string(" -0"), std::string("[1,\n\t-0]")}) {
        // Every place in a step of 64 bytes, the widest the scan for one takes.
        for (std::size_t shift = 0; shift < 70; ++shift) {
            const std::string text = R"({"pad":")" + std::string(1100 + shift, 'p') + R"(",)" + ids + R"("x":)" + value + "}";
            const std::optional<Json> v = parsed(text);
            ASSERT_TRUE(v) << shift;
            const Json& x = (*v)["x"].is_array() ? (*v)["x"][1] : (*v)["x"];
            EXPECT_EQ(json::dump(x), json::dump(*alone)) << value << " at shift " << shift;
            EXPECT_EQ(x.type(), alone->type()) << value << " at shift " << shift;
        }
    }
    // Dashes and zeros that are no negative zero leave the number as it is.
    for (const std::string& value : {std::string("-0.5"), std::string("-01"), std::string("-0e1"), std::string("10")}) {
        const std::string text = R"({"pad":")" + std::string(1100, 'p') + R"(",)" + ids + R"("x":)" + value + "}";
        const std::optional<Json> small = parsed(value);
        const std::optional<Json> v = parsed(text);
        ASSERT_EQ(v.has_value(), small.has_value()) << value;
        if (small) {
            EXPECT_EQ(json::dump((*v)["x"]), json::dump(*small)) << value;
        }
    }
}

// A document read into the tree of an earlier one reads as it does alone,
// whatever the two have in common: keys, kinds, sizes and order, a repeated
// key, a text the general reader takes (short, or with a "-0") and one that
// is no object. Each pair is read both ways round.
TEST(JsonParse, ADocumentReadIntoAnotherTreeReadsAsAlone) {
    const auto kinds = [](const Json& v, const auto& self) -> std::string {
        std::string out(1, char('a' + int(v.type())));
        if (v.is_structured()) {
            for (auto it = v.begin(); it != v.end(); ++it) out += (v.is_object() ? it.key() : std::string()) + self(*it, self);
        }
        return out;
    };
    const std::string pad(1100, 'p');
    const auto padded = [&](const std::string& x) { return R"({"pad":")" + pad + R"(","x":)" + x + "}"; };
    const auto brief = [&](const std::string& t) { return t.size() > pad.size() + 10 ? t.substr(pad.size() + 10) : t; };
    std::string manyKeys = "{";
    for (int i = 0; i < 40; ++i) manyKeys += "\"k" + std::to_string(i % 30) + "\":\"value " + std::to_string(i) + "\",";
    manyKeys += "\"end\":[]}";
    struct Pair {
        std::string first;
        std::string second;
    };
    const Pair pairs[] = {
        {padded(R"({"a":"a string past the small size","b":[1,2,3]})"), padded(R"({"a":"another, longer string past it","b":[4,5,6]})")},
        {padded(R"({"a":1})"), padded(R"({"a":1,"b":2,"c":{"d":"three"}})")},
        {padded(R"({"a":1,"b":{"x":"y"}})"), padded(R"({"c":{"x":"z"},"a":2})")},
        {padded(R"({"a":"s","b":[1],"c":{"k":1},"d":1,"e":true})"), padded(R"({"a":[1],"b":{"k":"v"},"c":"s","d":null,"e":{}})")},
        {padded(R"({"n":1,"m":2})"), padded(R"({"n":-1,"m":1.5,"o":18446744073709551615})")},
        {padded(R"({"a":1,"b":2})"), padded(R"({"b":1,"a":2,"b":{"c":3}})")},
        {padded(R"({"a":{"b":1}})"), padded(manyKeys)},
        {padded(manyKeys), padded(R"({"k3":[],"k1":"v"})")},
        {padded(R"([1,[2,3],{"a":"b"}])"), padded(R"([[1],{"a":1}])")},
        {padded(R"([])"), padded(R"(["a string past the small size",[]])")},
        {padded(R"({"a":1})"), R"({"short":["read","generally"]})"},
        {padded(R"({"a":1})"), padded(R"({"a":-0})")},
        {padded(R"({"a":1})"), padded(R"(1,"tail":)")},
        {padded(R"({"a":1})"), R"([1,2,3])"},
        {padded(R"({"a":1})"), "[\"" + pad + "\"]"},
    };
    for (const Pair& pair : pairs) {
        for (const bool swapped : {false, true}) {
            const std::string& first = swapped ? pair.second : pair.first;
            const std::string& second = swapped ? pair.first : pair.second;
            SCOPED_TRACE(brief(first) + " then " + brief(second));
            Json tree;
            const bool firstRead = json::parseObjectInto(QByteArray::fromStdString(first), tree);
            ASSERT_EQ(firstRead, json::parseObject(QByteArray::fromStdString(first)).has_value());
            const std::optional<Json> alone = json::parseObject(QByteArray::fromStdString(second));
            ASSERT_EQ(json::parseObjectInto(QByteArray::fromStdString(second), tree), alone.has_value());
            if (!alone) continue;
            EXPECT_EQ(json::dump(tree), json::dump(*alone));
            EXPECT_EQ(kinds(tree, kinds), kinds(*alone, kinds));
        }
    }
}

// Read into a tree of the same shape, the nodes keep their memory: a long
// string its buffer, an object its members.
TEST(JsonParse, ADocumentOfTheSameShapeReusesTheTreesMemory) {
    const std::string pad(1100, 'p');
    const auto text = [&](const std::string& body, int n) {
        return QByteArray::fromStdString(R"({"pad":")" + pad + R"(","body":")" + body + R"(","n":)" + std::to_string(n) + "}");
    };
    Json tree;
    ASSERT_TRUE(json::parseObjectInto(text("the first note's text, long enough", 1), tree));
    const char* buffer = tree["body"].get_ref<const std::string&>().data();
    const Json* member = &tree["n"];
    ASSERT_TRUE(json::parseObjectInto(text("the second's, a little shorter", 2), tree));
    EXPECT_EQ(tree["body"].get_ref<const std::string&>(), "the second's, a little shorter");
    EXPECT_EQ(tree["body"].get_ref<const std::string&>().data(), buffer);
    EXPECT_EQ(&tree["n"], member);
    EXPECT_EQ(tree["n"], 2);
}

// A tree emptied leaves first is an empty container however deep it was,
// nested far past the depth the emptying walks itself (the rest is left to
// the tree's own destructor), and scalars are left as they are.
TEST(JsonParse, ATreeReleasedIsEmptyAtAnyDepth) {
    for (const int depth : {1, 3, 127, 128, 129, 200000}) {
        SCOPED_TRACE(depth);
        std::string text;
        for (int i = 0; i < depth; ++i) text += i % 2 ? R"({"k":[1,"long text past the small string",)" : "[";
        text += "0";
        for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "]}" : "]";
        std::optional<Json> tree = json::parse(QByteArray::fromStdString(text));
        ASSERT_TRUE(tree);
        const Json::value_t type = tree->type();
        json::releaseTree(*tree);
        EXPECT_EQ(tree->type(), type);
        EXPECT_TRUE(tree->empty());
    }
    Json text = "a string";
    json::releaseTree(text);
    EXPECT_EQ(text, "a string");
}

}  // namespace
