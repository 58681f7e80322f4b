#include "utils/json.h"
#include "utils/json_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Padded with spaces past the size below which no view is made.
QByteArray padded(const std::string& text) {
    QByteArray out = QByteArray::fromStdString(text);
    out.append(QByteArray(std::max<qsizetype>(0, 1500 - out.size()), ' '));
    return out;
}

// Walks a view and the tree json::parse makes of the same text together.
void expectSame(JsonView v, const Json& j, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(v.isNull(), j.is_null());
    ASSERT_EQ(v.isBool(), j.is_boolean());
    ASSERT_EQ(v.isString(), j.is_string());
    ASSERT_EQ(v.isArray(), j.is_array());
    ASSERT_EQ(v.isObject(), j.is_object());
    ASSERT_EQ(v.isNumber(), j.is_number());
    ASSERT_EQ(v.isInteger(), j.is_number_integer());
    ASSERT_EQ(v.isUnsigned(), j.is_number_unsigned());
    if (j.is_boolean()) {
        EXPECT_EQ(v.boolean(), j.get<bool>());
    }
    if (j.is_number_unsigned()) {
        EXPECT_EQ(v.unsignedInteger(), j.get<std::uint64_t>());
    }
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        EXPECT_EQ(v.integer(), j.get<std::int64_t>());
    }
    if (j.is_number()) {
        EXPECT_EQ(v.number(), j.get<double>());
    }
    if (j.is_string()) {
        EXPECT_EQ(std::string(v.text()), j.get<std::string>());
    }
    EXPECT_EQ(v.size(), j.is_structured() ? j.size() : 0);
    if (j.is_object()) {
        auto it = j.begin();
        v.forEachMember([&](std::string_view key, JsonView value) {
            ASSERT_NE(it, j.end());
            EXPECT_EQ(std::string(key), it.key());
            expectSame(value, it.value(), where + "." + it.key());
            const std::optional<JsonView> found = v.find(key);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->toJson(), it.value());
            ++it;
        });
        EXPECT_EQ(it, j.end());
        EXPECT_FALSE(v.find("no such member"));
        // All of them at once, in another order, with one that is not there.
        std::vector<std::string> names{"no such member"};
        for (auto m = j.begin(); m != j.end(); ++m) names.insert(names.begin(), m.key());
        std::vector<std::string_view> keys(names.begin(), names.end());
        std::vector<std::optional<JsonView>> found(keys.size());
        v.findMembers(keys.data(), keys.size(), found.data());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(found[i].has_value(), j.contains(names[i])) << names[i];
            if (found[i]) {
                EXPECT_EQ(found[i]->toJson(), j.at(names[i])) << names[i];
            }
        }
    }
    if (j.is_array()) {
        std::size_t i = 0;
        v.forEachElement([&](JsonView value) {
            ASSERT_LT(i, j.size());
            expectSame(value, j[i], where + "[" + std::to_string(i) + "]");
            ++i;
        });
        EXPECT_EQ(i, j.size());
    }
    if (!j.is_object()) {
        EXPECT_FALSE(v.find("a"));
        const std::string_view key = "a";
        std::optional<JsonView> found = v;  // cleared by the look-up
        v.findMembers(&key, 1, &found);
        EXPECT_FALSE(found);
        int members = 0;
        v.forEachMember([&](std::string_view, JsonView) { ++members; });
        EXPECT_EQ(members, 0);
    }
    if (!j.is_array()) {
        int elements = 0;
        v.forEachElement([&](JsonView) { ++elements; });
        EXPECT_EQ(elements, 0);
    }
    EXPECT_EQ(v.toJson(), j);
}

TEST(JsonView, AViewReadsAsTheTreeOfTheSameText) {
    const std::string texts[] = {
        R"({"i":-7,"u":18446744073709551615,"big":9223372036854775807,"z":0,"f":1.5e3,"r":-0.25,"t":true,"b":false,
            "n":null,"s":"a\"\\\u00e9\ud83d\ude00中","e":{},"l":[],"deep":{"x":[1,[2,{"y":null}],"w"],"q":{"a":1,"b":2}}})",
        R"([1,"two",[3],{"four":4}])",
        R"("a lone string")",
    };
    for (const std::string& text : texts) {
        const QByteArray bytes = padded(text);
        const std::optional<Json> tree = json::parse(bytes);
        ASSERT_TRUE(tree) << text;
        bool seen = false;
        EXPECT_TRUE(JsonView::read(bytes, [&](JsonView root) {
            seen = true;
            expectSame(root, *tree, "$");
        })) << text;
        EXPECT_TRUE(seen) << text;
    }
}

// What a view might read otherwise than the tree (or not at all) is left to
// the tree: `see` never runs.
TEST(JsonView, TextsThatMightReadOtherwiseAreNotViewed) {
    // Twenty keys, then `repeat` again: within the first sixteen, or past them.
    auto twentyKeysThen = [](const std::string& repeat) {
        std::string text = "{";
        for (int i = 0; i < 20; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        return text + "\"" + repeat + "\":0}";
    };
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"short", QByteArrayLiteral(R"({"a":1})")},
        {"negative zero", padded(R"({"a":[1,-0]})")},
        {"repeated key", padded(R"({"a":{"b":1,"b":2}})")},
        {"repeated key in a list", padded(R"([{"x":1},{"y":1,"y":1}])")},
        {"repeated key in a list in a list", padded(R"(["s",1,[null,{"y":1,"y":1}]])")},
        {"repeated key after numbers", padded(R"({"a":1.5,"b":-3,"c":18446744073709551615,"d":[2,{}],"a":0})")},
        {"repeated key among many", padded(twentyKeysThen("k7"))},
        {"repeated key past the first sixteen", padded(twentyKeysThen("k18"))},
        {"repeated long key", padded(R"({"block-0000-a":1,"block-0000-b":2,"block-0000-a":3})")},
        {"malformed", padded(R"({"a":1,})")},
        {"integer past 64 bits", padded(R"({"a":18446744073709551616})")},
        {"bad escape", padded(R"({"a":"\x"})")},
    };
    for (const auto& c : cases) {
        bool seen = false;
        EXPECT_FALSE(JsonView::read(c.text, [&](JsonView) { seen = true; })) << c.name;
        EXPECT_FALSE(seen) << c.name;
    }
    // "-0" inside a string or a longer number is no negative zero.
    EXPECT_TRUE(JsonView::read(padded(R"({"id":"a-0b","m":[-0.5,-0e1]})"), [](JsonView) {}));
    // Long keys alike in their first bytes are different keys.
    EXPECT_TRUE(JsonView::read(padded(R"({"block-0000-a":1,"block-0000-b":2,"block-0000":3})"), [](JsonView) {}));
}

// Within an object of up to sixteen keys a repeat is found at any two places,
// past values of every kind, and keys alike in all but a middle byte ("a1b2c",
// "a3b2c") or in their size and first bytes ("block-0000-a", "block-0000-b")
// are still two keys.
TEST(JsonView, ARepeatedKeyAmongFewIsFoundAtAnyPlace) {
    const std::vector<std::string> keys = {"",           "a1b2c",      "a3b2c", "id",     "type",   "block-0000-a",
                                           "block-0000-b", "x\u00e9y", "k9",    "created_at", "updated_at", "status",
                                           "pinned",     "meta",       "refs",  "tags"};
    const char* values[] = {"1", "-2.5", R"([1,{"q":2}])", R"({"z":[],"w":{"v":"s"}})", "\"t\"", "null", "18446744073709551615"};
    auto objectOf = [&](std::size_t n, std::size_t repeat, std::size_t at) {
        std::string text = "{";
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) text += ",";
            text += "\"" + keys[i == at ? repeat : i] + "\":" + values[i % std::size(values)];
        }
        return text + "}";
    };
    // Read for a reader that asks each object itself: the object's own
    // answer, and its container's, which does not look into its values.
    auto askedByReader = [](const std::string& object, bool& own, bool& outer) {
        return JsonView::read(padded("{\"in\":" + object + "}"), [&](JsonView root) {
            outer = root.keysOnce();
            own = root.find("in")->keysOnce();
        }, JsonView::KeyCheck::byReader);
    };
    for (std::size_t n = 1; n <= keys.size(); ++n) {
        const std::string once = objectOf(n, 0, n);
        EXPECT_TRUE(JsonView::read(padded(once), [](JsonView) {})) << once;
        EXPECT_TRUE(JsonView::read(padded("[" + once + "]"), [](JsonView) {})) << once;
        bool own = false;
        bool outer = false;
        EXPECT_TRUE(askedByReader(once, own, outer)) << once;
        EXPECT_TRUE(own && outer) << once;
        for (std::size_t at = 1; at < n; ++at) {
            for (std::size_t repeat = 0; repeat < at; ++repeat) {
                const std::string twice = objectOf(n, repeat, at);
                EXPECT_FALSE(JsonView::read(padded(twice), [](JsonView) {})) << twice;
                EXPECT_FALSE(JsonView::read(padded("{\"in\":" + twice + "}"), [](JsonView) {})) << twice;
                own = true;
                outer = false;
                EXPECT_TRUE(askedByReader(twice, own, outer)) << twice;
                EXPECT_FALSE(own) << twice;
                EXPECT_TRUE(outer) << twice;
            }
        }
    }
}

// Past sixteen keys an object's keys are hashed: a repeat is found at its
// first and last places alike. Only objects have keys to repeat.
TEST(JsonView, ARepeatedKeyAmongManyIsFoundByTheObjectsOwnCheck) {
    auto objectOf = [](int n, int repeatAt, int repeated) {
        std::string text = "{";
        for (int i = 0; i < n; ++i) {
            if (i > 0) text += ",";
            text += "\"key" + std::to_string(i == repeatAt ? repeated : i) + "\":[" + std::to_string(i) + "]";
        }
        return text + "}";
    };
    for (const int n : {17, 40, 300}) {
        const std::pair<int, int> repeats[] = {{1, 0}, {n - 1, 0}, {n - 1, n - 2}, {n / 2, n / 3}};
        std::vector<std::pair<std::string, bool>> cases{{objectOf(n, -1, 0), true}};
        for (const auto& [at, of] : repeats) cases.emplace_back(objectOf(n, at, of), false);
        for (const auto& [text, once] : cases) {
            bool answer = !once;
            EXPECT_TRUE(JsonView::read(padded(text), [&](JsonView root) { answer = root.keysOnce(); },
                                       JsonView::KeyCheck::byReader));
            EXPECT_EQ(answer, once) << text;
        }
    }
    EXPECT_TRUE(JsonView::read(padded(R"([{"a":1,"a":2}])"), [](JsonView root) {
        EXPECT_TRUE(root.keysOnce());
        EXPECT_TRUE(root.find("a") == std::nullopt);
    }, JsonView::KeyCheck::byReader));
}

// A reader that finds a repeated key throws RepeatedKey and the text counts as
// not read as a view; anything else it throws is its own. Read whole, a
// repeat anywhere keeps the text from the reader.
TEST(JsonView, AReaderThatFindsARepeatedKeyHasTheTextReadAsATree) {
    const QByteArray text = padded(R"({"meta":{"title":"a","title":"b"},"doc":{}})");
    int seen = 0;
    EXPECT_FALSE(JsonView::read(text, [&](JsonView) { ++seen; }));
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(JsonView::read(text, [&](JsonView root) {
        ++seen;
        if (!root.find("meta")->keysOnce()) throw JsonView::RepeatedKey{};
    }, JsonView::KeyCheck::byReader));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(JsonView::read(text, [&](JsonView root) { seen += root.find("doc")->keysOnce() ? 1 : 0; },
                               JsonView::KeyCheck::byReader));
    EXPECT_EQ(seen, 2);
    EXPECT_THROW(JsonView::read(text, [](JsonView) { throw std::runtime_error("own"); }, JsonView::KeyCheck::byReader),
                 std::runtime_error);
}

// A repeat is found at any depth, and after any run of containers closes:
// in the innermost object, and in the outermost after the deep value.
TEST(JsonView, ARepeatedKeyIsFoundAtAnyDepth) {
    // `depth` levels of {"k":[ ... ]} around `inner`, each level an object
    // and a list.
    auto nested = [](int depth, const std::string& inner) {
        std::string text = inner;
        for (int i = 0; i < depth; ++i) text = R"({"k":[)" + text + R"(,{},[]]})";
        return text;
    };
    for (const int depth : {0, 1, 15, 16, 17, 40, 100}) {
        const std::string once = nested(depth, R"({"y":1,"z":{"y":2}})");
        const std::string twice = nested(depth, R"({"y":1,"z":{},"y":2})");
        EXPECT_TRUE(JsonView::read(padded(once), [](JsonView) {})) << depth;
        EXPECT_FALSE(JsonView::read(padded(twice), [](JsonView) {})) << depth;
        EXPECT_TRUE(JsonView::read(padded(R"({"a":)" + once + R"(,"b":[],"c":0})"), [](JsonView) {})) << depth;
        EXPECT_FALSE(JsonView::read(padded(R"({"a":)" + once + R"(,"b":[],"a":0})"), [](JsonView) {})) << depth;
        EXPECT_FALSE(JsonView::read(padded(R"({"b":[],"a":0,"c":)" + once + R"(,"a":1})"), [](JsonView) {})) << depth;
    }
}

// A text with room past its end is parsed in place: what lies in that room
// is no part of it, so a cut text still fails however the room would end it.
TEST(JsonView, WhatLiesPastATextsEndIsNoPartOfIt) {
    auto withRoom = [](const QByteArray& text, char filler) {
        QByteArray roomy(text.size() + 4 * JsonView::kInPlacePadding, filler);
        roomy.truncate(text.size());
        std::memcpy(roomy.data(), text.constData(), size_t(text.size()));
        return roomy;
    };
    const QByteArray whole = padded(R"({"a":[1,2,{"b":"c"}],"d":"e"})");
    for (const char filler : {'"', '}', ']', '\0'}) {
        const QByteArray roomy = withRoom(whole, filler);
        ASSERT_GE(roomy.capacity() - roomy.size(), JsonView::kInPlacePadding);
        std::string d;
        EXPECT_TRUE(JsonView::read(roomy, [&](JsonView root) { d = std::string(root.find("d")->text()); })) << filler;
        EXPECT_EQ(d, "e") << filler;
        // Cut inside a string, a list and an object: the room's bytes would close each.
        for (const char* cut : {R"({"a":"x)", R"({"a":[1,2)", R"({"a":{"b":1)"}) {
            const QByteArray text = QByteArray(cut) + QByteArray(1500, ' ');
            EXPECT_FALSE(JsonView::read(withRoom(text, filler), [](JsonView) {})) << cut << " " << filler;
        }
    }
}

// A view read inside another's `see` gets a parser of its own: the outer view
// still reads its own document afterwards.
TEST(JsonView, AReadInsideAnotherLeavesTheOuterViewIntact) {
    const QByteArray outer = padded(R"({"name":"outer","list":[1,2,3]})");
    const QByteArray inner = padded(R"({"name":"inner","other":{"deep":true}})");
    std::string before;
    std::string after;
    std::string innerName;
    ASSERT_TRUE(JsonView::read(outer, [&](JsonView o) {
        before = std::string(o.find("name")->text());
        ASSERT_TRUE(JsonView::read(inner, [&](JsonView i) { innerName = std::string(i.find("name")->text()); }));
        after = std::string(o.find("name")->text());
        EXPECT_EQ(o.find("list")->size(), 3u);
    }));
    EXPECT_EQ(before, "outer");
    EXPECT_EQ(after, "outer");
    EXPECT_EQ(innerName, "inner");
}

}  // namespace
