#include "core/validation/v2_schema_validator.h"
#include "utils/json_view.h"
#include "support/qt_printers.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstring>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace {

// A note as the note store writes it: every section, a decoration, a style
// override, a heading with a span, a rule block and one tag assignment.
Json healthyNote() {
    return parseJson(R"({
      "format": "qvnote.primary",
      "schema_version": 2,
      "note_id": "3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70",
      "meta": {
        "title": "Plan", "created_at": 1700000000000, "updated_at": 1700000005000,
        "status": "active", "pinned": false, "kind": "task", "sort_hints": {}, "flags": {},
        "style_override": {"show_decorations": true, "decoration_density": "normal", "favorite_pack_ids": ["pack-a"]},
        "decorations": [{
          "id": "d1", "kind": "sticky_note", "resource_id": "sticky-note-yellow",
          "anchor": {"block_id": "n_1", "rel": "free", "dx": 0, "dy": 0},
          "transform": {"scale": 1.0, "rotation": 0, "z_index": 0, "opacity": 1.0},
          "locked": false,
          "extras": {"bg_color": "#FFEB3B", "text_color": "#212121", "text": "",
                     "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}
        }]
      },
      "doc": {
        "payload_kind": "blocks_v2_primary",
        "root": ["n_1", "n_2"],
        "blocks": {
          "n_1": {"id": "n_1", "type": "heading", "attrs": {"level": 1},
                  "content": {"text": "Hello", "spans": [{"kind": "bold", "start": 0, "end": 4}]}},
          "n_2": {"id": "n_2", "type": "hr", "content": {}, "attrs": {}}
        }
      },
      "security": {"secondary_lock": {"required": false, "title_visible": true, "cache_policy": "session"},
                   "access": {}, "rules_version": 1},
      "resources": {"registry_version": 1, "items": {}, "inline_refs": [], "attachments": []},
      "refs": {"declared": {}},
      "tags": {
        "assignments": [{"tag_id": "t1", "kind": "static", "source": "user", "visibility": "public",
                         "confidence": 1.0, "confirmed": true, "created_at": 1700000005000}],
        "policy": {"dynamic_enabled": true, "allow_multi_parent": false},
        "styles": {}
      }
    })");
}

const QStringList kWarnings{"UPDATED_BEFORE_CREATED", "INVALID_DECORATION_EXTRAS_HEX",
                            "INVALID_DECORATION_EXTRAS_SHA256_TYPE", "INVALID_DECORATION_EXTRAS_SHA256_FORMAT"};

// The findings of the same document read as a view (the scan's road), its
// text padded past the size below which no view is made.
std::optional<ValidationResult> asView(const Json& doc) {
    QByteArray text = json::dump(doc);
    text.append(QByteArray(std::max<qsizetype>(0, 2048 - text.size()), ' '));
    std::optional<ValidationResult> out;
    JsonView::read(text, [&](JsonView view) { out = V2SchemaValidator::instance().validate(view); });
    return out;
}

struct Case {
    const char* name;
    const char* patch;  // RFC 6902 operations applied to the healthy note
    QStringList codes;  // every finding, in order
    QString firstPath = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ValidatorTable : public ::testing::TestWithParam<Case> {};

TEST_P(ValidatorTable, FindsExactlyTheBrokenRules) {
    const Case& c = GetParam();
    const Json doc = healthyNote().patch(parseJson(c.patch));
    const ValidationResult r = V2SchemaValidator::instance().validate(doc);
    EXPECT_EQ(r.codes(), c.codes);
    const std::optional<ValidationResult> view = asView(doc);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->errors, r.errors);

    bool onlyWarnings = true;
    for (const auto& e : r.errors) {
        const bool warning = kWarnings.contains(e.code);
        EXPECT_EQ(e.severity, warning ? ValidationSeverity::warning : ValidationSeverity::error) << e.code.toStdString();
        onlyWarnings = onlyWarnings && warning;
    }
    EXPECT_EQ(r.isValid(), onlyWarnings);
    EXPECT_EQ(r.errorsOnly().isEmpty(), onlyWarnings);
    if (!c.firstPath.isEmpty() && !r.errors.isEmpty()) {
        EXPECT_EQ(r.errors.first().path, c.firstPath);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ValidatorTable,
    ::testing::Values(
        Case{"healthy", "[]", {}},
        // Tag sources the app writes itself must never make a note invalid.
        Case{"rule_and_import_sources",
             R"([{"op":"add","path":"/tags/assignments/-","value":{"tag_id":"t2","kind":"static","source":"rule","confirmed":true}},
                 {"op":"add","path":"/tags/assignments/-","value":{"tag_id":"t3","kind":"static","source":"import","confirmed":true,"evidence":"Migrated from v1 tags"}},
                 {"op":"add","path":"/tags/assignments/-","value":{"tag_id":"t4","kind":"dynamic","source":"ai","confidence":0.4,"confirmed":false}}])",
             {}},
        Case{"unknown_tag_source", R"([{"op":"replace","path":"/tags/assignments/0/source","value":"bot"}])",
             {"INVALID_TAG_SOURCE"}, "tags.assignments[0].source"},
        Case{"meta_is_a_list", R"([{"op":"replace","path":"/meta","value":[1,2]}])", {"INVALID_META_TYPE"}, "meta"},
        Case{"meta_null_counts_as_absent", R"([{"op":"replace","path":"/meta","value":null}])", {"MISSING_META"}},
        Case{"title_null_is_absent", R"([{"op":"replace","path":"/meta/title","value":null}])", {}},
        Case{"title_number", R"([{"op":"replace","path":"/meta/title","value":7}])", {"INVALID_TITLE_TYPE"}},
        Case{"updated_one_ms_before_created", R"([{"op":"replace","path":"/meta/updated_at","value":1699999999999}])",
             {"UPDATED_BEFORE_CREATED"}, "meta.updated_at"},
        Case{"created_zero", R"([{"op":"replace","path":"/meta/created_at","value":0}])", {"INVALID_CREATED_AT"}},
        Case{"created_fraction", R"([{"op":"replace","path":"/meta/created_at","value":1.5}])", {"INVALID_CREATED_AT"}},
        Case{"created_text", R"([{"op":"replace","path":"/meta/created_at","value":"1700000000000"}])", {"INVALID_CREATED_AT"}},
        Case{"created_whole_real", R"([{"op":"replace","path":"/meta/created_at","value":1700000000000.0}])", {"INVALID_CREATED_AT"}},
        Case{"updated_missing", R"([{"op":"remove","path":"/meta/updated_at"}])", {"INVALID_UPDATED_AT"}},
        Case{"status_unknown_kind_legacy_and_pinned_text",
             R"([{"op":"replace","path":"/meta/status","value":"trashed"},{"op":"replace","path":"/meta/pinned","value":"no"},
                 {"op":"replace","path":"/meta/kind","value":"diary"}])",
             {"INVALID_STATUS", "INVALID_PINNED_TYPE"}},
        Case{"kind_unknown", R"([{"op":"replace","path":"/meta/kind","value":"todo"}])", {"INVALID_KIND"}},
        Case{"uppercase_note_id", R"([{"op":"replace","path":"/note_id","value":"3F2B8C1E-9A4D-4C6E-8F1A-2B3C4D5E6F70"}])", {}},
        Case{"version1_uuid", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e-9a4d-1c6e-8f1a-2b3c4d5e6f70"}])",
             {"INVALID_NOTE_ID"}},
        // A note id is a version 4 UUID in either case; a single newline
        // after it has always passed.
        Case{"note_id_mixed_case", R"([{"op":"replace","path":"/note_id","value":"3f2B8c1E-9a4d-4C6e-Bf1a-2b3c4D5e6f70"}])", {}},
        Case{"note_id_newline_at_end", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70\n"}])", {}},
        Case{"note_id_two_newlines", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70\n\n"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_return_at_end", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70\r"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_newline_first", R"([{"op":"replace","path":"/note_id","value":"\n3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_variant_c", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e-9a4d-4c6e-cf1a-2b3c4d5e6f70"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_one_short", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f7"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_one_long", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f701"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_not_hex", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6g70"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_dash_moved", R"([{"op":"replace","path":"/note_id","value":"3f2b8c1e9-a4d-4c6e-8f1a-2b3c4d5e6f70"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_fullwidth_digit", R"([{"op":"replace","path":"/note_id","value":"３f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f7"}])",
             {"INVALID_NOTE_ID"}},
        Case{"note_id_empty", R"([{"op":"replace","path":"/note_id","value":""}])", {"INVALID_NOTE_ID"}},
        Case{"schema_version_real_two", R"([{"op":"replace","path":"/schema_version","value":2.0}])", {}},
        Case{"schema_version_text", R"([{"op":"replace","path":"/schema_version","value":"2"}])", {"INVALID_SCHEMA_VERSION"}},
        Case{"wrong_format", R"([{"op":"replace","path":"/format","value":"qvnote.draft"}])", {"INVALID_FORMAT"}},
        // Decorations.
        Case{"decorations_not_a_list", R"([{"op":"replace","path":"/meta/decorations","value":{}}])",
             {"INVALID_DECORATIONS_TYPE"}},
        Case{"decoration_not_an_object_is_skipped",
             R"([{"op":"add","path":"/meta/decorations/-","value":"x"},{"op":"add","path":"/meta/decorations/-","value":{"kind":"tape"}}])",
             {"INVALID_DECORATION_TYPE", "INVALID_DECORATION_ID", "INVALID_DECORATION_RESOURCE_ID"},
             "meta.decorations[1]"},
        Case{"decoration_without_resource_id", R"([{"op":"remove","path":"/meta/decorations/0/resource_id"}])",
             {"INVALID_DECORATION_RESOURCE_ID"}, "meta.decorations[0].resource_id"},
        Case{"decoration_kind_and_anchor",
             R"([{"op":"replace","path":"/meta/decorations/0/kind","value":"balloon"},{"op":"remove","path":"/meta/decorations/0/anchor/rel"}])",
             {"INVALID_DECORATION_KIND", "INVALID_ANCHOR_REL"}},
        Case{"anchor_and_transform_not_objects",
             R"([{"op":"replace","path":"/meta/decorations/0/anchor","value":"top"},{"op":"replace","path":"/meta/decorations/0/transform","value":3}])",
             {"INVALID_ANCHOR_TYPE", "INVALID_TRANSFORM_TYPE"}},
        Case{"scale_at_both_bounds",
             R"([{"op":"replace","path":"/meta/decorations/0/transform/scale","value":0.1},
                 {"op":"add","path":"/meta/decorations/-","value":{"id":"d2","kind":"stamp","resource_id":"stamp-done","anchor":{"rel":"after"},"transform":{"scale":20.0,"opacity":0.0}}}])",
             {}},
        Case{"scale_below_and_opacity_above",
             R"([{"op":"replace","path":"/meta/decorations/0/transform/scale","value":0.09},{"op":"replace","path":"/meta/decorations/0/transform/opacity","value":1.01}])",
             {"INVALID_TRANSFORM_SCALE", "INVALID_TRANSFORM_OPACITY"}},
        Case{"colour_with_alpha_and_without_hash", R"([{"op":"replace","path":"/meta/decorations/0/extras/bg_color","value":"ff0000AA"}])", {}},
        Case{"colour_word_is_a_warning", R"([{"op":"replace","path":"/meta/decorations/0/extras/bg_color","value":"red"}])",
             {"INVALID_DECORATION_EXTRAS_HEX"}},
        Case{"colour_number_is_an_error_without_hex_warning",
             R"([{"op":"replace","path":"/meta/decorations/0/extras/bg_color","value":12}])",
             {"INVALID_DECORATION_EXTRAS_STRING"}, "meta.decorations[0].extras.bg_color"},
        Case{"sha256_upper_case",
             R"([{"op":"replace","path":"/meta/decorations/0/extras/sha256","value":"9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"}])",
             {"INVALID_DECORATION_EXTRAS_SHA256_FORMAT"}},
        Case{"sha256_number", R"([{"op":"replace","path":"/meta/decorations/0/extras/sha256","value":5}])",
             {"INVALID_DECORATION_EXTRAS_SHA256_TYPE"}},
        Case{"extras_enumerations",
             R"([{"op":"add","path":"/meta/decorations/0/extras/render","value":"polaroid"},
                 {"op":"add","path":"/meta/decorations/0/extras/tape_pattern","value":"dots"},
                 {"op":"add","path":"/meta/decorations/0/extras/stamp_border","value":"yes"},
                 {"op":"add","path":"/meta/decorations/0/extras/stamp_shape","value":"star"},
                 {"op":"add","path":"/meta/decorations/0/extras/stamp_font","value":"mono"},
                 {"op":"add","path":"/meta/decorations/0/extras/stamp_text_pos","value":"top"},
                 {"op":"add","path":"/meta/decorations/0/extras/stamp_ink","value":"relief"},
                 {"op":"add","path":"/meta/decorations/0/extras/polaroid_filter","value":"sepia"},
                 {"op":"add","path":"/meta/decorations/0/extras/photo_filter","value":"blur"}])",
             {"INVALID_DECORATION_EXTRAS_TAPE_PATTERN", "INVALID_DECORATION_EXTRAS_STAMP_BORDER",
              "INVALID_DECORATION_EXTRAS_STAMP_SHAPE", "INVALID_DECORATION_EXTRAS_STAMP_TEXT_POS",
              "INVALID_DECORATION_EXTRAS_PHOTO_FILTER"}},
        Case{"extras_not_an_object", R"([{"op":"replace","path":"/meta/decorations/0/extras","value":[]}])",
             {"INVALID_DECORATION_EXTRAS_TYPE"}},
        // Style override.
        Case{"style_override_not_an_object", R"([{"op":"replace","path":"/meta/style_override","value":"dark"}])",
             {"INVALID_STYLE_OVERRIDE_TYPE"}},
        Case{"style_override_fields",
             R"([{"op":"replace","path":"/meta/style_override/show_decorations","value":1},
                 {"op":"replace","path":"/meta/style_override/decoration_density","value":"dense"},
                 {"op":"replace","path":"/meta/style_override/favorite_pack_ids","value":["ok","   ",4]}])",
             {"INVALID_SHOW_DECORATIONS_TYPE", "INVALID_DECORATION_DENSITY", "INVALID_FAVORITE_PACK_ID_ENTRY",
              "INVALID_FAVORITE_PACK_ID_ENTRY"}},
        Case{"favorite_pack_ids_not_a_list", R"([{"op":"replace","path":"/meta/style_override/favorite_pack_ids","value":"a"}])",
             {"INVALID_FAVORITE_PACK_IDS_TYPE"}},
        // Doc and blocks.
        Case{"doc_not_an_object", R"([{"op":"replace","path":"/doc","value":"text"}])", {"INVALID_DOC_TYPE"}},
        Case{"root_and_blocks_wrong_stop_the_doc",
             R"([{"op":"replace","path":"/doc/root","value":{}},{"op":"remove","path":"/doc/blocks"},{"op":"remove","path":"/doc/payload_kind"}])",
             {"INVALID_PAYLOAD_KIND", "INVALID_ROOT_TYPE", "INVALID_BLOCKS_TYPE"}},
        Case{"root_entries",
             R"([{"op":"add","path":"/doc/root/-","value":5},{"op":"add","path":"/doc/root/-","value":"n_9"}])",
             {"INVALID_ROOT_ID_TYPE", "ROOT_ID_NOT_IN_BLOCKS"}, "doc.root[2]"},
        // The root may name blocks in any order, and more than once; a null
        // block is no block; an id is read up to a NUL in it.
        Case{"root_out_of_order_and_repeated", R"([{"op":"replace","path":"/doc/root","value":["n_2","n_1","n_2"]}])", {}},
        Case{"root_naming_a_null_block",
             R"([{"op":"add","path":"/doc/blocks/n_3","value":null},{"op":"add","path":"/doc/root/1","value":"n_3"}])",
             {"ROOT_ID_NOT_IN_BLOCKS"}, "doc.root[1]"},
        Case{"root_id_read_up_to_a_nul", R"([{"op":"add","path":"/doc/root/-","value":"n_1\u0000n_9"}])", {}},
        Case{"unrooted_block_is_fine",
             R"([{"op":"add","path":"/doc/blocks/n_3","value":{"id":"n_3","type":"paragraph","content":{"text":"x","spans":[]}}}])",
             {}},
        Case{"paragraph_without_content",
             R"([{"op":"add","path":"/doc/blocks/n_3","value":{"id":"n_3","type":"paragraph"}}])",
             {"INVALID_CONTENT_TYPE"}, "doc.blocks.n_3.content"},
        Case{"block_not_an_object", R"([{"op":"replace","path":"/doc/blocks/n_2","value":[]}])", {"INVALID_BLOCK_TYPE"},
             "doc.blocks.n_2"},
        Case{"block_id_and_type",
             R"([{"op":"replace","path":"/doc/blocks/n_2/id","value":"n_7"},{"op":"replace","path":"/doc/blocks/n_2/type","value":"callout"}])",
             {"BLOCK_ID_MISMATCH", "INVALID_BLOCK_TYPE_VALUE"}, "doc.blocks.n_2.id"},
        // The root's findings come before the blocks' own, whatever their order.
        Case{"root_findings_before_block_findings",
             R"([{"op":"replace","path":"/doc/blocks/n_1/type","value":"callout"},{"op":"add","path":"/doc/root/-","value":"n_9"},
                 {"op":"replace","path":"/doc/blocks/n_2/content","value":[]}])",
             {"ROOT_ID_NOT_IN_BLOCKS", "INVALID_BLOCK_TYPE_VALUE", "INVALID_CONTENT_TYPE"}, "doc.root[2]"},
        // Enumerations and member names are told apart by every byte, at
        // every length: one byte off at the start, middle or end, a case
        // change, a prefix, and values longer than any allowed one.
        Case{"block_types_one_byte_off",
             R"([{"op":"add","path":"/doc/blocks/n_3","value":{"id":"n_3","type":"hx","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_4","value":{"id":"n_4","type":"rXw","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_5","value":{"id":"n_5","type":"Heading","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_6","value":{"id":"n_6","type":"paragrapx","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_7","value":{"id":"n_7","type":"image_captiom","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_8","value":{"id":"n_8","type":"","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_9","value":{"id":"n_9","type":"paragraph_and_more","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_10","value":{"id":"n_10","type":"math_inline_new","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_11","value":{"id":"n_11","type":"ink_canvas","content":{}}},
                 {"op":"add","path":"/doc/blocks/n_12","value":{"id":"n_12","type":"image_caption","content":{"text":"x","spans":[]}}}])",
             {"INVALID_BLOCK_TYPE_VALUE", "INVALID_BLOCK_TYPE_VALUE", "INVALID_BLOCK_TYPE_VALUE", "INVALID_BLOCK_TYPE_VALUE",
              "INVALID_BLOCK_TYPE_VALUE", "INVALID_BLOCK_TYPE_VALUE", "INVALID_BLOCK_TYPE_VALUE", "INVALID_BLOCK_TYPE_VALUE"},
             "doc.blocks.n_3.type"},
        Case{"span_kinds_around_the_longest",
             R"([{"op":"replace","path":"/doc/blocks/n_1/content/spans","value":[
                  {"kind":"math_inline_new","start":0,"end":1},{"kind":"math_inline_neW","start":0,"end":1},
                  {"kind":"math_inline_new_","start":0,"end":1},{"kind":"math_inline_newer","start":0,"end":1},
                  {"kind":"math_inline","start":0,"end":1},{"kind":"mXth_inline","start":0,"end":1}]}])",
             {"INVALID_SPAN_KIND", "INVALID_SPAN_KIND", "INVALID_SPAN_KIND", "INVALID_SPAN_KIND"},
             "doc.blocks.n_1.content.spans[1].kind"},
        // A member whose name differs from a checked one is not that member.
        Case{"member_names_one_byte_off_are_other_members",
             R"([{"op":"remove","path":"/meta/style_override/decoration_density"},
                 {"op":"add","path":"/meta/style_override/decoration_dXnsity","value":"dense"},
                 {"op":"add","path":"/meta/style_override/favorite_pack_idz","value":5},
                 {"op":"add","path":"/meta/style_override/show_decorationZ","value":1},
                 {"op":"add","path":"/tags/policy/allow_multi_parenT","value":1},
                 {"op":"add","path":"/meta/Pinned","value":"no"}])",
             {}},
        Case{"short_member_names_one_byte_off",
             R"([{"op":"move","from":"/doc/blocks/n_2/id","path":"/doc/blocks/n_2/iD"},
                 {"op":"move","from":"/doc/blocks/n_1/content/text","path":"/doc/blocks/n_1/content/texT"}])",
             {"SPAN_BEYOND_TEXT", "BLOCK_ID_MISMATCH"}},
        // A whole number past the signed range reads as the largest signed one.
        Case{"created_past_the_signed_range", R"([{"op":"replace","path":"/meta/created_at","value":18446744073709551615}])",
             {"UPDATED_BEFORE_CREATED"}},
        Case{"negative_confidence_and_huge_scale",
             R"([{"op":"replace","path":"/tags/assignments/0/confidence","value":-1},
                 {"op":"replace","path":"/meta/decorations/0/transform/scale","value":1e300}])",
             {"INVALID_TRANSFORM_SCALE", "INVALID_CONFIDENCE"}},
        // A text of a byte-order mark alone reads as an empty text.
        Case{"tag_id_of_a_byte_order_mark", "[{\"op\":\"replace\",\"path\":\"/tags/assignments/0/tag_id\",\"value\":\"\ufeff\"}]",
             {"INVALID_TAG_ID"}},
        // A leading byte-order mark is no character of a text: a span over it runs past the end.
        Case{"span_over_a_leading_byte_order_mark",
             "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content\",\"value\":{\"text\":\"\ufeffab\",\"spans\":[{\"kind\":\"bold\",\"start\":0,\"end\":3}]}}]",
             {"SPAN_BEYOND_TEXT"}},
        Case{"span_after_an_inner_byte_order_mark",
             "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content\",\"value\":{\"text\":\"a\ufeffb\",\"spans\":[{\"kind\":\"bold\",\"start\":0,\"end\":3}]}}]",
             {}},
        Case{"tag_id_after_a_byte_order_mark", "[{\"op\":\"replace\",\"path\":\"/tags/assignments/0/tag_id\",\"value\":\"\ufeffx\"}]",
             {}},
        Case{"span_past_absent_text",
             R"([{"op":"remove","path":"/doc/blocks/n_1/content/text"},{"op":"replace","path":"/doc/blocks/n_1/content/spans/0/end","value":5}])",
             {"SPAN_BEYOND_TEXT"}, "doc.blocks.n_1.content.spans[0].end"},
        Case{"span_ending_at_text_length", R"([{"op":"replace","path":"/doc/blocks/n_1/content/spans/0/end","value":5}])", {}},
        Case{"empty_span", R"([{"op":"replace","path":"/doc/blocks/n_1/content/spans/0/end","value":0}])", {}},
        Case{"span_start_after_end",
             R"([{"op":"replace","path":"/doc/blocks/n_1/content/spans/0","value":{"kind":"italic","start":4,"end":2}}])",
             {"SPAN_START_AFTER_END"}, "doc.blocks.n_1.content.spans[0]"},
        Case{"span_fields_wrong",
             R"([{"op":"replace","path":"/doc/blocks/n_1/content/spans","value":[7,{"kind":"blink","start":-1,"end":1.5}]}])",
             {"INVALID_SPAN_TYPE", "INVALID_SPAN_KIND", "INVALID_SPAN_START", "INVALID_SPAN_END"}},
        Case{"spans_not_a_list", R"([{"op":"replace","path":"/doc/blocks/n_1/content/spans","value":{}}])", {"INVALID_SPANS_TYPE"}},
        Case{"text_not_text", R"([{"op":"replace","path":"/doc/blocks/n_1/content/text","value":3}])",
             {"INVALID_TEXT_TYPE", "SPAN_BEYOND_TEXT"}},
        Case{"sentinel_in_text", "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content/text\",\"value\":\"He\u2066llo\"}]",
             {"SENTINEL_IN_TEXT"}},
        Case{"neighbours_of_sentinels",
             "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content/text\",\"value\":\"\u2060e\u2067\U0001F600\"}]", {}},
        Case{"private_use_sentinel", "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content/text\",\"value\":\"ab\ue001cd\"}]",
             {"SENTINEL_IN_TEXT"}},
        // Long texts: a sentinel past a run of plain letters, and a span to
        // the very end of a text of one-, two- and four-byte characters
        // (24 units).
        Case{"sentinel_after_a_long_plain_run",
             "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content/text\",\"value\":\"Hello, world, and more\u2066.\"}]",
             {"SENTINEL_IN_TEXT"}},
        Case{"span_to_the_end_of_a_long_mixed_text",
             "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content/text\",\"value\":\"abcdefghij\u4e2dklmnopqrst\U0001F600u\"},"
             "{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content/spans/0/end\",\"value\":24}]",
             {}},
        Case{"span_past_the_end_of_a_long_mixed_text",
             "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content/text\",\"value\":\"abcdefghij\u4e2dklmnopqrst\U0001F600u\"},"
             "{\"op\":\"replace\",\"path\":\"/doc/blocks/n_1/content/spans/0/end\",\"value\":25}]",
             {"SPAN_BEYOND_TEXT"}},
        Case{"content_of_non_text_types_unchecked",
             "[{\"op\":\"replace\",\"path\":\"/doc/blocks/n_2/content\",\"value\":{\"text\":5,\"spans\":{}}}]", {}},
        // Security, resources, refs, tags.
        Case{"security_not_an_object", R"([{"op":"replace","path":"/security","value":[]}])", {"INVALID_SECURITY_TYPE"}},
        Case{"secondary_lock_fields",
             R"([{"op":"replace","path":"/security/secondary_lock","value":{"required":"no","title_visible":0,"cache_policy":"disk"}}])",
             {"INVALID_LOCK_REQUIRED", "INVALID_TITLE_VISIBLE", "INVALID_CACHE_POLICY"}},
        Case{"secondary_lock_not_an_object_yields_nothing", R"([{"op":"replace","path":"/security/secondary_lock","value":1}])", {}},
        Case{"resource_kind",
             R"([{"op":"replace","path":"/resources/items","value":{"r1":{"kind":"pdf"},"r2":{"kind":"image"},"r3":"x","r4":{}}}])",
             {"INVALID_RESOURCE_KIND"}, "resources.items.r1.kind"},
        Case{"resources_not_an_object", R"([{"op":"replace","path":"/resources","value":1}])", {"INVALID_RESOURCES_TYPE"}},
        Case{"declared_refs",
             R"([{"op":"replace","path":"/refs/declared","value":{
                  "ref_a":{"ref_id":"ref_a","target":{"note_id":"3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70"},"mode":"embed"},
                  "ref_b":{"ref_id":"other","target":{"note_id":"Some Title"},"mode":"link"}}}])",
             {"REF_ID_MISMATCH", "INVALID_TARGET_NOTE_ID", "INVALID_REF_MODE"}, "refs.declared.ref_b.ref_id"},
        Case{"refs_not_an_object", R"([{"op":"replace","path":"/refs","value":"x"}])", {"INVALID_REFS_TYPE"}},
        Case{"assignment_fields",
             R"([{"op":"replace","path":"/tags/assignments","value":["skip",
                  {"tag_id":"","kind":"sticky","confidence":1.5,"confirmed":"yes"},{"kind":"static","confidence":"high"}]}])",
             {"INVALID_TAG_ID", "INVALID_TAG_KIND", "INVALID_CONFIDENCE", "INVALID_CONFIRMED", "INVALID_TAG_ID",
              "INVALID_CONFIDENCE"},
             "tags.assignments[1].tag_id"},
        Case{"policy_fields",
             R"([{"op":"replace","path":"/tags/policy","value":{"dynamic_enabled":"on","allow_multi_parent":1}}])",
             {"INVALID_DYNAMIC_ENABLED", "INVALID_MULTI_PARENT"}},
        Case{"tags_wrong_shapes_inside_yield_nothing",
             R"([{"op":"replace","path":"/tags","value":{"assignments":{},"policy":[],"tag_ids":[1]}}])", {}},
        Case{"tags_not_an_object", R"([{"op":"replace","path":"/tags","value":[]}])", {"INVALID_TAGS_TYPE"}},
        // Findings of several sections keep the order in which the sections run.
        Case{"sections_in_order",
             R"([{"op":"replace","path":"/tags","value":1},{"op":"replace","path":"/refs","value":1},
                 {"op":"replace","path":"/security","value":1},{"op":"remove","path":"/doc"},
                 {"op":"replace","path":"/meta/pinned","value":1},{"op":"remove","path":"/format"}])",
             {"INVALID_FORMAT", "INVALID_PINNED_TYPE", "MISSING_DOC", "INVALID_SECURITY_TYPE", "INVALID_REFS_TYPE",
              "INVALID_TAGS_TYPE"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Read for a reader that checks repeated keys itself (the scan's road), a
// view may repeat a key: a repeat of one the rules read has the document read
// as a tree (RepeatedKey); a repeat of any other leaves the tree's findings.
TEST(V2SchemaValidator, AViewThatMayRepeatAKeyIsReadAsTheTreeOrTurnedAway) {
    struct Repeat {
        const char* name;
        const char* marker;  // the member goes right after it
        const char* member;
        bool turnedAway;
    };
    const Repeat repeats[] = {
        {"a member the rules look up, the later one read by a tree", R"("status":"active")", R"(,"status":"lost")", true},
        {"a member the rules look up, met once all they look up were", R"("content":{},"attrs":{})", R"(,"id":"n_9")", true},
        {"the one member a rule looks up", R"("security":{)", R"("secondary_lock":7,)", true},
        {"a key of a map every member of which is read", R"("blocks":{)", R"("n_2":{},)", true},
        {"a decoration's extras", R"("extras":{)", R"("bg_color":"nope",)", true},
        {"inside an object the rules do not read", R"("sort_hints":{)", R"("a":1,"a":2)", false},
        {"a member the rules do not look up", R"("flags":{})", R"(,"flags":[])", false},
        {"a member the rules do not look up, once all they look up were", R"("content":{},"attrs":{})", R"(,"attrs":[])",
         false},
    };
    for (const Repeat& r : repeats) {
        SCOPED_TRACE(r.name);
        std::string text = json::dump(healthyNote()).toStdString();
        const std::size_t at = text.find(r.marker);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + std::strlen(r.marker), r.member);
        if (text.size() < 2048) text.append(2048 - text.size(), ' ');
        const QByteArray bytes = QByteArray::fromStdString(text);
        const std::optional<Json> tree = json::parse(bytes);
        ASSERT_TRUE(tree);
        EXPECT_FALSE(JsonView::read(bytes, [](JsonView) {})) << "read whole, any repeat keeps the view away";
        std::optional<ValidationResult> view;
        const bool read = JsonView::read(bytes, [&](JsonView root) { view = V2SchemaValidator::instance().validate(root); },
                                         JsonView::KeyCheck::byReader);
        EXPECT_EQ(read, !r.turnedAway);
        if (view) {
            EXPECT_EQ(view->errors, V2SchemaValidator::instance().validate(*tree).errors);
        }
    }
}

TEST(V2SchemaValidator, EmptyObjectListsTheFiveHeaderFindingsWithTheirMessages) {
    const ValidationResult r = V2SchemaValidator::instance().validate(Json::object());
    EXPECT_EQ(r.codes(), (QStringList{"INVALID_FORMAT", "INVALID_SCHEMA_VERSION", "INVALID_NOTE_ID", "MISSING_META", "MISSING_DOC"}));
    EXPECT_FALSE(r.isValid());
    EXPECT_EQ(r.errors[0].message, QStringLiteral("format must be \"qvnote.primary\", got: null"));
    EXPECT_EQ(r.errors[1].message, QStringLiteral("schema_version must be 2, got: null"));
    EXPECT_EQ(r.errors[3].toString(),
              QStringLiteral("[ValidationSeverity.error] meta: meta section is required (MISSING_META)"));
}

TEST(V2SchemaValidator, MessagesNameTheAllowedValuesAndTheOffendingValue) {
    Json doc = healthyNote();
    doc["schema_version"] = 1.5;
    doc["meta"]["kind"] = parseJson(R"({"a":1,"b":"x"})");
    doc["meta"]["decorations"][0]["kind"] = true;
    doc["tags"]["assignments"][0]["source"] = "bot";
    doc["doc"]["blocks"]["n_2"]["id"] = Json::array({1, "z"});
    const ValidationResult r = V2SchemaValidator::instance().validate(doc);
    ASSERT_EQ(r.errors.size(), 5);
    EXPECT_EQ(r.errors[0].message, QStringLiteral("schema_version must be 2, got: 1.5"));
    EXPECT_EQ(r.errors[1].message, QStringLiteral("kind must be one of {note, task, project, meeting, reference, journal, "
                                                  "diary, idea, other}, got: {a: 1, b: x}"));
    EXPECT_EQ(r.errors[2].message, QStringLiteral("kind must be one of {sticker, tape, stamp, sticky_note}, got: true"));
    EXPECT_EQ(r.errors[3].message, QStringLiteral("block id must match key, expected: n_2, got: [1, z]"));
    EXPECT_EQ(r.errors[4].message, QStringLiteral("source must be one of {user, ai, rule, import}"));
    EXPECT_EQ(r.errors[4].toString(), QStringLiteral("[ValidationSeverity.error] tags.assignments[0].source: source must be "
                                                     "one of {user, ai, rule, import} (INVALID_TAG_SOURCE)"));
    const std::optional<ValidationResult> view = asView(doc);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->errors, r.errors);
}

TEST(V2SchemaValidator, WarningsAloneKeepTheNoteValid) {
    Json doc = healthyNote();
    doc["meta"]["updated_at"] = 1699999999999;
    doc["meta"]["decorations"][0]["extras"]["text_color"] = "black";
    const ValidationResult r = V2SchemaValidator::instance().validate(doc);
    EXPECT_EQ(r.errors.size(), 2);
    EXPECT_TRUE(r.isValid());
    EXPECT_TRUE(r.errorsOnly().isEmpty());
    EXPECT_EQ(r.errors[1].toString(), QStringLiteral("[ValidationSeverity.warning] meta.decorations[0].extras.text_color: "
                                                     "text_color should be a hex color (#RRGGBB or #AARRGGBB) "
                                                     "(INVALID_DECORATION_EXTRAS_HEX)"));
}

TEST(V2SchemaValidator, AnyShapeYieldsAResultAndTheInputIsUntouched) {
    const Json shapes[] = {
        Json(), Json::array({1, 2}), Json("text"), Json(3.5),
        parseJson(R"({"format":1,"schema_version":{},"note_id":[],"meta":"m","doc":1,"security":null,
                        "resources":[],"refs":true,"tags":"t"})"),
        parseJson(R"({"meta":{"created_at":18446744073709551615,"updated_at":-3,"decorations":[null,{"extras":null}]},
                        "doc":{"root":[null],"blocks":{"a":null,"b":{"content":{"spans":[null,{"start":9223372036854775807}]}}}}})"),
    };
    for (const Json& shape : shapes) {
        const Json before = shape;
        ValidationResult r;
        EXPECT_NO_THROW(r = V2SchemaValidator::instance().validate(shape)) << jsonText(shape);
        EXPECT_FALSE(r.isValid()) << jsonText(shape);
        EXPECT_EQ(shape, before);
        const std::optional<ValidationResult> view = asView(shape);
        ASSERT_TRUE(view) << jsonText(shape);
        EXPECT_EQ(view->errors, r.errors) << jsonText(shape);
    }
}

// Past a few dozen blocks the root's ids are looked up another way: the same
// findings, tree and view, whatever the order.
TEST(V2SchemaValidator, ManyBlocksGiveTheFindingsFewDo) {
    Json doc = healthyNote();
    Json& blocks = doc["doc"]["blocks"];
    Json root = Json::array();
    for (int i = 0; i < 60; ++i) {
        const std::string id = "b_" + std::to_string(i);
        blocks[id] = parseJson(R"({"type":"paragraph","content":{"text":"x","spans":[]}})");
        blocks[id]["id"] = id;
        root.insert(root.begin(), id);  // the blocks' order reversed
    }
    blocks["b_7"] = nullptr;
    root.push_back("b_60");
    root.push_back("n_1");
    doc["doc"]["root"] = root;
    const ValidationResult r = V2SchemaValidator::instance().validate(doc);
    ASSERT_EQ(r.codes(), (QStringList{"ROOT_ID_NOT_IN_BLOCKS", "ROOT_ID_NOT_IN_BLOCKS"}));
    EXPECT_EQ(r.errors[0].path, QStringLiteral("doc.root[52]"));
    EXPECT_EQ(r.errors[1].path, QStringLiteral("doc.root[60]"));
    const std::optional<ValidationResult> view = asView(doc);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->errors, r.errors);
}

// Every place of a document, containers included, as pointers.
void placesOf(const Json& v, const Json::json_pointer& at, std::vector<Json::json_pointer>& out) {
    out.push_back(at);
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) placesOf(it.value(), at / it.key(), out);
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) placesOf(v[i], at / i, out);
    }
}

// The view reads the parser's own layout: random edits of the healthy note and
// of the fuzzer's seeds (every kind of value, nested containers, names the
// rules look for, texts with marks and characters of every width) find the
// same as the tree.
TEST(V2SchemaValidator, RandomEditsFindTheSameAsTreeAndView) {
    std::vector<Json> seeds{healthyNote()};
    const QDir corpus(testSourcePath(QStringLiteral("../fuzz/corpus/note_document")));
    for (const QString& name : corpus.entryList(QDir::Files)) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const std::optional<Json> seed = json::parse(f.readAll());
        ASSERT_TRUE(seed) << name.toStdString();
        seeds.push_back(*seed);
    }
    ASSERT_GE(seeds.size(), 3u);
    const Json values = parseJson(R"([null, true, false, 0, 1, 2, -1, 2.0, 0.05, 25.5, 1e300, -1e300,
        18446744073709551615, -9223372036854775808, 9223372036854775807, 1700000000000,
        "", "x", "n_1", "n_2", "bold", "heading", "paragraph", "math_inline_new", "static", "user", "session",
        "qvnote.primary", "blocks_v2_primary", "3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70", "#FFEB3B", "red",
        "\ufeff", "\ufeffab", "a\ufeff", "é", "中文", "\ud83d\ude00", "\u2061x", "x\ue000", "abcdefgh\u00e9",
        [], {}, ["n_1"], ["n_1", "n_2", "n_9"], [null, 1, "a", [], {}],
        [{"kind": "bold", "start": 0, "end": 1}, {"kind": "x", "start": -1, "end": 99}],
        {"id": "n_1", "type": "heading", "content": {"text": "Hi", "spans": []}},
        {"text": "\ufeffHello", "spans": [{"kind": "bold", "start": 0, "end": 5}]},
        {"tag_id": "t", "kind": "static", "source": "ai", "confidence": 0.5, "confirmed": false},
        {"a": {"b": {"c": [1, [2, [3, {"d": null}]]]}}}])");
    const char* names[] = {"id", "type", "content", "text", "spans", "kind", "start", "end", "tag_id", "source",
                           "confidence", "confirmed", "meta", "doc", "root", "blocks", "n_3", "title", "created_at",
                           "updated_at", "status", "pinned", "scale", "opacity", "extras", "bg_color", "required",
                           "cache_policy", "decoration_density", "favorite_pack_ids", "policy", "declared", "items"};
    std::mt19937 random(20261230);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    // Long texts and big containers, past the sizes read a word at a time or hashed.
    std::string longText(40, 'a');
    longText += "\xc3\xa9\xe2\x81\xa1";
    Json many = Json::object();
    for (int i = 0; i < 40; ++i) many["k" + std::to_string(i)] = i % 3 ? Json(i) : Json::array({i, "x"});

    int compared = 0;
    for (int round = 0; round < 2000; ++round) {
        Json doc = seeds[pick(seeds.size())];
        for (int edits = 1 + int(pick(4)); edits > 0; --edits) {
            std::vector<Json::json_pointer> places;
            placesOf(doc, Json::json_pointer(), places);
            const Json::json_pointer at = places[pick(places.size())];
            Json& target = doc[at];
            const std::size_t what = pick(10);
            const Json value = what == 8 ? Json(longText) : what == 9 ? many : values[pick(values.size())];
            if (target.is_object() && pick(2)) {
                target[names[pick(std::size(names))]] = value;  // a member added or replaced
            } else if (target.is_object() && !target.empty() && pick(2)) {
                auto it = target.begin();
                std::advance(it, pick(target.size()));
                target.erase(it);
            } else if (target.is_array() && pick(2)) {
                target.push_back(value);
            } else {
                target = value;
            }
        }
        const ValidationResult tree = V2SchemaValidator::instance().validate(doc);
        const std::optional<ValidationResult> view = asView(doc);
        if (!view) continue;  // a text the view leaves to the tree
        ++compared;
        ASSERT_EQ(view->errors, tree.errors) << jsonText(doc);
    }
    EXPECT_GT(compared, 1600);
}

TEST(V2SchemaValidator, OneInstanceServesManyThreadsAtOnce) {
    Json bad = healthyNote();
    bad["note_id"] = "not-a-uuid";
    bad["meta"]["decorations"][0]["extras"]["bg_color"] = "red";
    const QStringList expected = V2SchemaValidator::instance().validate(bad).codes();
    // Plain threads: the thread sanitiser sees their start and join, not a
    // pool's hand-overs inside Qt.
    std::vector<QStringList> results(64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&results, &bad, t] {
            for (size_t i = t; i < results.size(); i += 8) {
                results[i] = V2SchemaValidator::instance().validate(i % 2 ? bad : healthyNote()).codes();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], i % 2 ? expected : QStringList()) << i;
}

}  // namespace
