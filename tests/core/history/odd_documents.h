#pragma once
// Documents whose stored text and content hash go wrong first: empty ones,
// escapes and control characters, surrogate pairs, a lone surrogate and bytes
// that are not UTF-8, keys that sort apart in UTF-16 and in bytes or share
// their first eight bytes, everything the canonical form drops or rounds, and
// a long note that reaches the hash in many pieces.
#include "support/json_text.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <limits>
#include <string>

namespace history_test {

struct OddDocument {
    const char* name;
    Json doc;
};

// A draft of `blocks` paragraphs, tasks and headings with ids "n0"… (they
// sort as bytes, not as numbers), each with a few members the hash drops.
inline Json longDraft(int blocks) {
    Json doc = parseJson(R"({"format":"qvnote.draft","schema_version":1,"updated_at":1767225600000,"doc":{"root":[],"blocks":{}}})");
    Json& root = doc["doc"]["root"];
    Json& all = doc["doc"]["blocks"];
    for (int i = 0; i < blocks; ++i) {
        const std::string id = "n" + std::to_string(i);
        root.push_back(id);
        Json block = Json::object();
        block["id"] = id;
        block["type"] = i % 7 == 3 ? "todo_item" : i % 11 == 5 ? "heading" : "paragraph";
        block["content"]["text"] = "Block " + std::to_string(i) + " with \"quotes\", a tab\tand 中文 \xF0\x9F\x98\x80 text";
        block["content"]["spans"] = i % 2 ? parseJson(R"([{"kind":"bold","start":0,"end":5}])") : Json::array();
        if (i % 7 == 3) block["attrs"]["checked"] = i % 2 == 0;
        if (i % 11 == 5) block["attrs"]["level"] = 2;
        if (i % 13 == 0) block["attrs"]["width"] = 0.33333349 * i;
        block["modified"] = 1767225600000 + i;
        all[id] = std::move(block);
    }
    return doc;
}

inline QList<OddDocument> oddDocuments() {
    QList<OddDocument> out;
    auto add = [&](const char* name, Json doc) { out.append({name, std::move(doc)}); };
    add("empty object", Json::object());
    add("empty draft", parseJson(R"({"format":"qvnote.draft","doc":{"root":[],"blocks":{}}})"));
    add("escapes", parseJson(R"({"t":"q\" b\\ / \b\f\n\r\t \u0001 \u001f \u007f end","k\"ey":"\\"})"));
    add("surrogate pairs", parseJson(R"({"t":"\ud83d\ude00 𝄞 and 中文","😀":"\ud834\udd1e"})"));
    Json bad = Json::object();
    bad["lone high"] = std::string("a\xED\xA0\x80z");
    bad["lone low"] = std::string("\xED\xBF\xBF");
    bad["not utf8"] = std::string("x\xFFy\xC0\xAF");
    bad["cut"] = std::string("cut \xE4\xB8");
    bad["overlong"] = std::string("\xE0\x80\xAF");
    bad["past max"] = std::string("\xF4\x90\x80\x80");
    bad["ok"] = std::string("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    bad["\xFF key"] = 1;
    add("bytes that are not UTF-8", std::move(bad));
    add("keys in UTF-16 and byte order",
        parseJson(R"({"\uff5e":1,"😀":2,"Z":3,"_":4,"a":5,"ab":6,"é":7,"\u0000":8,"":9})"));
    add("keys sharing eight bytes",
        parseJson(R"({"abcdefgh":1,"abcdefgh1":2,"abcdefg":3,"abcdefgh\u0000":4,"abcdefgi":5,"abcdefgh0":6})"));
    // Past the dozen members sorted in place: keys that tie on their first
    // eight bytes, NULs among them, and keys shorter than eight ("abcdefg"
    // with a NUL comes from two stems: the later value stands).
    Json tied = Json::object();
    const std::string stems[] = {"abcdefgh", "abcdefg", std::string("abcdefg\0", 8), "abcdefgi", "abc"};
    const std::string tails[] = {"", "1", "0", std::string(1, '\0'), "00", "z"};
    int value = 0;
    for (const std::string& tail : tails) {
        for (const std::string& stem : stems) tied[stem + tail] = value++;
    }
    add("a long object of keys sharing eight bytes", std::move(tied));
    Json many = Json::object();
    for (int i = 29; i >= 0; --i) many["k" + std::to_string(i * 7 % 30)] = i;
    add("a long object out of order", std::move(many));
    add("dropped and kept members",
        parseJson(R"({"version":2,"schemaVersion":1,"formatVersion":1,"modified":1,"created":2,"lastSync":3,
                      "lastModified":4,"timestamp":5,"updatedAt":6,"updated_at":7,"createdAt":8,"created_at":9,
                      "Timestamp":10,"n":null,"s":"","l":[],"o":{},"f":false,"z":0,"e":{"modified":1},
                      "ln":[null,"",[],{}]})"));
    Json numbers = Json::object();
    numbers["doubles"] = Json::array({0.0, -0.0, 1.0, 0.1, 1.2345675, -0.0000005, 2.5e-7, 1e20, 1e21, 1.5e300, 5e-324,
                                      123456.7890125, std::numeric_limits<double>::max()});
    numbers["ints"] = Json::array({0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()});
    numbers["unsigned"] = std::numeric_limits<std::uint64_t>::max();
    numbers["parsed"] = parseJson(R"([42, -7, 3.0, 18446744073709551615, 1e-7])");
    add("numbers", std::move(numbers));
    add("nested lists and literals", parseJson(R"({"a":[[],[[]],[{}],[true,false,null]],"b":{"c":{"d":{"e":[1,{"f":"g"}]}}}})"));
    add("a long string", Json::object({{"t", std::string(200'000, 'x') + "\n" + std::string(70'000, '\x01')}}));
    add("a long note", longDraft(3000));
    return out;
}

}  // namespace history_test
