#include "import/note_index_json.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace note_index_json;

constexpr qint64 kNow = 1'700'000'000'000;

TEST(PrimaryToIndexJson, WikiSpansBecomeDeclaredReferences) {
    const Json primary = parseJson(R"({"format":"qvnote.primary","note_id":"n1",
        "meta":{"title":"Trip","created_at":100,"updated_at":200},
        "doc":{"payload_kind":"blocks_v2_primary","root":["b1","b2"],"blocks":{
            "b1":{"id":"b1","type":"paragraph","content":{"text":"Read [[ Packing List ]] first","spans":[
                {"kind":"wiki","data":{"target":" Packing List "}},{"kind":"bold","data":{}}]}},
            "b2":{"id":"b2","type":"paragraph","content":{"text":"Then [[Nowhere]]","spans":[
                {"type":"wikilink","data":{"target":"Nowhere"}},{"kind":"wiki","data":{"target":""}}]}}}},
        "resources":{"images":{"img":{}}},
        "tags":{"assignments":[{"tag_id":"t1"},{"tag_id":""},{"tag_id":"t2"}],"tag_ids":["ignored"]}})");
    QStringList asked;
    const NoteResolver resolve = [&](const QString& key) -> std::optional<QString> {
        asked << key;
        if (key == "packing list") return QString("note-packing");
        return std::nullopt;
    };
    const Json out = primaryJsonToIndexJson("n1", primary, resolve, kNow);

    EXPECT_EQ(asked, (QStringList{"packing list", "nowhere"}));
    QStringList keys;
    for (auto it = out.begin(); it != out.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"meta", "tags", "doc", "refs", "resources"}));
    EXPECT_EQ(jsonText(out["meta"]), R"({"title":"Trip","created_at":100,"updated_at":200})");
    EXPECT_EQ(jsonText(out["tags"]), R"({"tag_ids":["t1","t2"]})");
    EXPECT_EQ(out["doc"], primary["doc"]);
    EXPECT_EQ(out["resources"], primary["resources"]);
    EXPECT_EQ(
        jsonText(out["refs"]),
        R"({"declared":{)"
        R"("ref_n1_0":{"target":{"note_id":"note-packing","block_id":null},"mode":"reference","context":"Read [[ Packing List ]] first"},)"
        R"("ref_n1_1":{"target":{"note_id":"Nowhere","block_id":null},"mode":"reference","context":"Then [[Nowhere]]"}}})");

    // A tree handed over whole gives the same, its blocks and resources
    // taken instead of copied.
    EXPECT_EQ(primaryJsonToIndexJson("n1", Json(primary), resolve, kNow), out);
}

TEST(PrimaryToIndexJson, DefaultsAndTagFallbacks) {
    const Json out = primaryJsonToIndexJson(
        "n", parseJson(R"({"meta":{"created_at":50,"tags":["legacy"]},"tags":"broken"})"), {}, kNow);
    EXPECT_EQ(jsonText(out["meta"]), R"({"title":"Untitled","created_at":50,"updated_at":50})");
    EXPECT_EQ(jsonText(out["tags"]), R"({"tag_ids":["legacy"]})");
    EXPECT_EQ(jsonText(out["doc"]), R"({"blocks":{}})");
    EXPECT_EQ(jsonText(out["resources"]), "{}");

    const Json ids =
        primaryJsonToIndexJson("n", parseJson(R"({"tags":{"assignments":[],"tag_ids":["a","b"]}})"), {}, kNow);
    EXPECT_EQ(jsonText(ids["tags"]), R"({"tag_ids":["a","b"]})");
    EXPECT_EQ(ids["meta"]["created_at"], kNow);
}

TEST(MarkdownToIndexJson, FrontMatterAndBody) {
    const Json out = markdownToIndexJson(
        "---\ntitle: \"Old Note\"\ntags: [alpha, 'beta', ]\ncreated_ms: 123\nupdated_ms: 456\n---\n# Heading\nbody "
        "with [[Link]]\n",
        kNow);
    EXPECT_EQ(jsonText(out),
              R"({"meta":{"title":"Old Note","created_at":123,"updated_at":456},"tags":{"tag_ids":["alpha","beta"]},)"
              R"("doc":{"blocks":[{"type":"paragraph","attrs":{"text":"# Heading\nbody with [[Link]]\n"}}]},)"
              R"("refs":{"declared":{}},"resources":{}})");

    const Json plain = markdownToIndexJson("just text", kNow);
    EXPECT_EQ(jsonText(plain["meta"]), R"({"title":"Untitled","created_at":1700000000000,"updated_at":1700000000000})");
    EXPECT_EQ(plain["doc"]["blocks"][0]["attrs"]["text"], "just text");
}

struct ContextCase {
    const char* name;
    QString text;
    QString target;
    std::optional<QString> expected;
};

class RefContext : public ::testing::TestWithParam<ContextCase> {};

TEST_P(RefContext, Extracts) { EXPECT_EQ(extractRefContext(GetParam().text, GetParam().target), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Texts, RefContext,
    ::testing::Values(
        ContextCase{"short_text_whole", "  see   [[Plan]]\tnow ", "Plan", QString("see [[Plan]] now")},
        ContextCase{"cut_both_sides", QString(60, 'a') + "[[Plan]]" + QString(60, 'b'), "Plan",
                    QStringLiteral("…") + QString(50, 'a') + "[[Plan]]" + QString(50, 'b') + QStringLiteral("…")},
        ContextCase{"bare_target_when_no_brackets", "about Plan only", "Plan", QString("about Plan only")},
        // Characters that mean something in a pattern are matched as written.
        ContextCase{"pattern_characters_are_plain", QString(70, 'x') + "[[C++ (draft) [v2]*]]", "C++ (draft) [v2]*",
                    QStringLiteral("…") + QString(50, 'x') + "[[C++ (draft) [v2]*]]"},
        ContextCase{"absent_target_short_text", "no link here", ".*", QString("no link here")},
        ContextCase{"absent_target_long_text", QString(121, 'z'), "Plan", std::nullopt},
        // The link wins over an earlier bare mention of its target.
        ContextCase{"link_after_bare_target", "Plan" + QString(80, 'a') + "[[Plan]]", "Plan",
                    QStringLiteral("…") + QString(50, 'a') + "[[Plan]]"},
        ContextCase{"target_with_brackets", "x [[[a]] y", "[a", QString("x [[[a]] y")},
        ContextCase{"brackets_on_one_side_only_are_no_link", "[[Plan] Plan]] " + QString(80, 'q') + "[[Plan]]", "Plan",
                    QStringLiteral("…") + QString(50, 'q') + "[[Plan]]"},
        // Every kind of white space collapses, at the cut ends too.
        ContextCase{"spaces_collapse_inside_a_cut",
                    QString(60, 'a') + QStringLiteral(" \t\n\u3000 [[Plan]]\u00a0\u00a0 ") + QString(60, 'b'), "Plan",
                    QStringLiteral("…") + QString(45, 'a') + " [[Plan]] " + QString(47, 'b') + QStringLiteral("…")},
        ContextCase{"cut_inside_spaces", "aaa" + QString(60, ' ') + "[[Plan]]" + QString(60, ' ') + "bbb", "Plan",
                    QStringLiteral("…[[Plan]]…")},
        // The link fills the text, starts it or ends it.
        ContextCase{"link_is_the_whole_text", "[[Plan]]", "Plan", QString("[[Plan]]")},
        ContextCase{"link_at_both_ends", "[[Plan]]" + QString(70, 'c') + "[[Plan]]", "Plan",
                    "[[Plan]]" + QString(50, 'c') + QStringLiteral("…")},
        ContextCase{"unclosed_link_at_the_end", QString(70, 'd') + "[[Plan]", "Plan",
                    QStringLiteral("…") + QString(48, 'd') + "[[Plan]"},
        // A control character is no space: it stays as it is.
        ContextCase{"control_character_kept", QString(60, 'e') + QStringLiteral("\u0001 [[Plan]] \u007f") + QString(60, 'f'),
                    "Plan",
                    QStringLiteral("…") + QString(48, 'e') + QStringLiteral("\u0001 [[Plan]] \u007f") +
                        QString(48, 'f') + QStringLiteral("…")}),
    [](const auto& info) { return std::string(info.param.name); });

// Every white space character collapses into one space in a cut context, and
// every other one is kept, whichever plane of the text it comes from.
TEST(RefContextSpaces, EveryWhiteSpaceCharacterCollapses) {
    const QString before = QString(60, 'a') + QStringLiteral(" x");
    const QString after = QStringLiteral("[[Plan]]") + QString(60, 'b');
    const QString cut = QStringLiteral("…") + QString(46, 'a') + QStringLiteral(" x");
    QStringList wrong;
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c)) continue;
        const QChar ch{char16_t(c)};
        const std::optional<QString> got = extractRefContext(before + ch + ch + after, "Plan");
        const QString tail = QStringLiteral("[[Plan]]") + QString(50, 'b') + QStringLiteral("…");
        const QString want = QChar::isSpace(c) ? cut + QLatin1Char(' ') + tail : cut + ch + ch + tail;
        if (got != want) wrong << QString::number(uint(c), 16);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(' ').toStdString();
}

// A cut is read several units at a time: a run of white space, a lone wide
// space or a character beyond ASCII is found wherever it falls in the cut.
TEST(RefContextSpaces, WhiteSpaceAnywhereInTheCutCollapses) {
    QString words;
    while (words.size() < 70) words += QStringLiteral("ab cde f ");
    const QString link = QStringLiteral("[[Plan]]");
    QStringList wrong;
    for (const QString& inserted : {QStringLiteral("  "), QStringLiteral("\t"), QStringLiteral("\u3000"),
                                    QStringLiteral(" \u00a0"), QStringLiteral("\u82b1 ")}) {
        for (qsizetype at = 0; at <= 120 + link.size(); ++at) {
            // Not into the link itself.
            if (at > 60 && at < 60 + link.size()) continue;
            QString text = words.left(60) + link + words.left(60);
            text.insert(at, inserted);
            const qsizetype linkAt = text.indexOf(link);
            const qsizetype from = std::max<qsizetype>(0, linkAt - 50);
            const qsizetype to = std::min<qsizetype>(text.size(), linkAt + link.size() + 50);
            const QString want = (from > 0 ? QStringLiteral("…") : QString()) + text.mid(from, to - from).simplified() +
                                 (to < text.size() ? QStringLiteral("…") : QString());
            if (extractRefContext(text, "Plan") != want) wrong << QString::number(at) + ":" + inserted;
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(' ').toStdString();
}

}  // namespace
