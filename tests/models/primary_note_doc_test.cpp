#include "models/primary_note_doc.h"

#include "support/note_fixtures.h"
#include "support/qt_printers.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::vector<std::string> keys(const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
}

Json editorDoc() {
    return parseJson(R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph","attrs":{},)"
                       R"("content":{"text":"hi","spans":[]}}}})");
}

}  // namespace


TEST(PrimaryNoteDoc, AMinimalNoteHasTheFixedSkeleton) {
    const Json d = primary_note::build(editorDoc(), NoteMeta(QStringLiteral("T")), QStringLiteral("n1"), 5000);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"format", "schema_version", "note_id", "meta", "doc", "security",
                                                 "resources", "refs", "tags"}));
    EXPECT_EQ(d["format"], "qvnote.primary");
    EXPECT_EQ(d["schema_version"], 2);
    EXPECT_EQ(jsonText(d["meta"]),
              R"({"title":"T","created_at":5000,"updated_at":5000,"status":"active","pinned":false,"kind":"note",)"
              R"("sort_hints":{},"flags":{}})");
    EXPECT_EQ(keys(d["doc"]), (std::vector<std::string>{"payload_kind", "root", "blocks"}));
    EXPECT_EQ(d["doc"]["payload_kind"], "blocks_v2_primary");
    EXPECT_EQ(jsonText(d["security"]),
              R"({"secondary_lock":{"required":false,"title_visible":true,"cache_policy":"session"},)"
              R"("access":{},"rules_version":1})");
    EXPECT_EQ(jsonText(d["resources"]), R"({"registry_version":1,"items":{},"inline_refs":[],"attachments":[]})");
    EXPECT_EQ(jsonText(d["refs"]), R"({"declared":{}})");
    EXPECT_EQ(jsonText(d["tags"]),
              R"({"assignments":[],"policy":{"dynamic_enabled":true,"allow_multi_parent":false},"styles":{}})");
}

TEST(PrimaryNoteDoc, EveryMetaKeyIsWrittenInItsPlace) {
    const Json d = primary_note::build(editorDoc(), note_test::everyField(), QStringLiteral("n1"), 1'700'000'000'123);
    EXPECT_EQ(keys(d["meta"]),
              (std::vector<std::string>{"title", "aliases", "created_at", "updated_at", "status", "pinned", "kind",
                                        "sort_hints", "flags", "header_preset_id", "subtitle", "author_line",
                                        "abstract_text", "cover_image_id", "custom_preset_id", "title_align",
                                        "drop_cap_enabled", "page_zoom", "due_date_ms", "ai_topic", "style_override",
                                        "decorations", "page_ink_blob_id", "page_ink_anchors", "is_deck"}));
    EXPECT_EQ(d["meta"]["status"], "hidden");
    EXPECT_EQ(d["meta"]["header_preset_id"], "");
    EXPECT_EQ(jsonText(d["meta"]["page_zoom"]), "1.25");
    EXPECT_EQ(jsonText(d["meta"]["page_ink_anchors"]), R"([{"id":42,"block":"b1","dy":12.5},{"id":7,"block":"b2","dy":-1.0}])");
    EXPECT_EQ(jsonText(d["meta"]["decorations"][0]),
              R"({"id":"d1","kind":"sticky_note","resource_id":"res","anchor":{"block_id":"b1","rel":"after",)"
              R"("dx":3.5,"dy":-2.0},"transform":{"scale":1.5,"rotation":10.0,"z_index":2,"opacity":0.8},)"
              R"("locked":true,"extras":{"sha256":"ab"}})");
    EXPECT_EQ(d["security"]["secondary_lock"]["required"], true);
    EXPECT_EQ(jsonText(d["tags"]["policy"]),
              R"({"auto_suggest":true,"max_tags":5,"inherit_parent_tags":false,"dynamic_enabled":true,)"
              R"("allow_multi_parent":true})");
    EXPECT_EQ(d["tags"]["styles"], Json::object());
}

TEST(PrimaryNoteDoc, OptionalKeysFollowTheirConditions) {
    NoteMeta m(QStringLiteral("T"), {QStringLiteral("a"), QStringLiteral("b")});
    m.subtitle = QStringLiteral("");
    m.dropCapEnabled = false;
    m.isDeck = false;
    m.pageZoom = 1.0;
    m.decorations = QList<Decoration>{};
    m.pageInkAnchors = PageInkAnchors{};
    m.styleOverride = NoteStyleOverride{};
    Json editor = editorDoc();
    editor["payload_kind"] = "other";
    const Json d = primary_note::build(editor, m, QStringLiteral("n"), 777);
    for (const char* key : {"subtitle", "drop_cap_enabled", "is_deck", "page_zoom", "decorations", "page_ink_anchors",
                            "style_override", "header_preset_id", "aliases"}) {
        EXPECT_FALSE(d["meta"].contains(key)) << key;
    }
    EXPECT_EQ(d["meta"]["created_at"], 777) << "no creation time: the write time";
    EXPECT_EQ(keys(d["doc"]).front(), "payload_kind");
    EXPECT_EQ(d["doc"]["payload_kind"], "other");
    EXPECT_EQ(jsonText(d["tags"]["assignments"]),
              R"([{"tag_id":"a","kind":"static","source":"user","confirmed":true,"created_at":777},)"
              R"({"tag_id":"b","kind":"static","source":"user","confirmed":true,"created_at":777}])");
}

TEST(PrimaryNoteDoc, EveryFieldTheDocumentCarriesReadsBack) {
    const NoteMeta original = note_test::everyField();
    const Json d = primary_note::build(editorDoc(), original, QStringLiteral("n1"), *original.updatedMs);
    // Through text, as the file holds it.
    const NoteMeta read = primary_note::readMeta(parseJson(jsonText(d)));
    EXPECT_TRUE(read.sameAs(original));
    // Task status and priority live in the index record; only creation
    // overrides put them into the document.
    Json withTask = d;
    withTask["meta"]["taskStatus"] = "completed";
    withTask["meta"]["taskPriority"] = "high";
    EXPECT_EQ(primary_note::readMeta(withTask).taskStatus, QStringLiteral("completed"));
    EXPECT_EQ(primary_note::readMeta(withTask).taskPriority, QStringLiteral("high"));
    // And the written form is stable.
    EXPECT_EQ(jsonText(primary_note::build(editorDoc(), read, QStringLiteral("n1"), *read.updatedMs)), jsonText(d));
}

TEST(PrimaryNoteDoc, TimesOutsideTheIntegerRangeReadAsAbsent) {
    // A synced file may carry any number; converting one beyond 64 bits was undefined.
    const struct {
        const char* value;
        std::optional<qint64> expected;
    } cases[] = {
        {"1700000000000", 1700000000000},
        {"1700000000000.9", 1700000000000},
        {"-5", -5},
        {"1.7e21", std::nullopt},
        {"-1e300", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases) {
        const Json d = parseJson(std::string(R"({"format":"qvnote.primary","meta":{"created_at":)") + c.value +
                                 R"(,"updated_at":)" + c.value + R"(,"due_date_ms":)" + c.value + "}}");
        const NoteMeta m = primary_note::readMeta(d);
        EXPECT_EQ(m.createdMs, c.expected) << c.value;
        EXPECT_EQ(m.updatedMs, c.expected) << c.value;
        EXPECT_EQ(m.dueDateMs, c.expected) << c.value;
    }
}

TEST(PrimaryNoteDoc, DecorationLayersOutsideTheIntRangeAreHeldToIt) {
    // A synced file may carry any number as a layer; casting one beyond int was undefined.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"2", 2},
        {"-3.9", -3},
        {"88888888888888888818888880", std::numeric_limits<int>::max()},
        {"-1e300", std::numeric_limits<int>::min()},
        {"2147483648", std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        const Json d = parseJson(std::string(R"({"format":"qvnote.primary","meta":{"decorations":[{"id":"d0",)"
                                             R"("kind":"sticky_note","resource_id":"r","anchor":{"rel":"free"},)"
                                             R"("transform":{"z_index":)") +
                                 c.value + "}}]}}");
        const NoteMeta m = primary_note::readMeta(d);
        ASSERT_TRUE(m.decorations.has_value()) << c.value;
        ASSERT_EQ(m.decorations->size(), 1) << c.value;
        EXPECT_EQ(m.decorations->first().transform.zIndex, c.expected) << c.value;
    }
}

TEST(PrimaryNoteDoc, ReadingToleratesForeignShapes) {
    const Json d = parseJson(R"({"format":"qvnote.primary","meta":{"title":7,"kind":"diary","page_zoom":"x",)"
                               R"("decorations":[{"id":"bad"},3],"style_override":{"font_size":"big"}},)"
                               R"("tags":{"assignments":[],"tag_ids":["x",""]}})");
    const NoteMeta m = primary_note::readMeta(d);
    EXPECT_EQ(m.title, QString());
    EXPECT_EQ(m.kind, NoteKind::journal);
    EXPECT_EQ(m.pageZoom, 1.0);
    ASSERT_TRUE(m.decorations.has_value());
    EXPECT_TRUE(m.decorations->isEmpty());
    EXPECT_FALSE(m.styleOverride.has_value());
    EXPECT_EQ(m.tags(), QStringList{QStringLiteral("x")}) << "the plain id list stands in for assignments";

    EXPECT_TRUE(primary_note::isKnownDocument(parseJson(R"({"format":"qvnote.primary","schema":"x"})")));
    EXPECT_TRUE(primary_note::isKnownDocument(parseJson(R"({"schema":"blocks_v1_primary"})")));
    EXPECT_FALSE(primary_note::isKnownDocument(parseJson(R"({"format":"qvnote.draft"})")));
}
