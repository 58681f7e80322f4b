#include "models/note_style_override.h"
#include "utils/errors.h"

#include "support/qt_printers.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

NoteStyleOverride fullStyle() {
    NoteStyleOverride s;
    s.fontFamily = "Noto Serif";
    s.fontSize = 16.0;
    s.lineHeight = 1.75;
    s.fontColorHex = "#112233";
    s.paperColorHex = "#FFFFFF";
    s.paperStyle = "grid";
    s.lined = true;
    s.lineColorHex = "#abcdef";
    s.lineStyle = "dashed";
    s.ligature = false;
    s.textAlign = "justify";
    s.firstLineIndent = true;
    s.showDecorations = false;
    s.decorationDensity = "minimal";
    s.favoritePackIds = QStringList{"washi", "stamps"};
    s.pageSizeMode = "fixed";
    s.pagePaperPreset = "Letter";
    s.pageOrientation = "landscape";
    s.pageMarginTopMm = 10.0;
    s.pageMarginRightMm = 12.5;
    s.pageMarginBottomMm = 0.0;
    s.pageMarginLeftMm = 100.0;
    s.pageWidthMm = 215.9;
    s.pageHeightMm = 279.4;
    return s;
}

std::vector<std::string> keysOf(const Json& obj) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : obj.items()) keys.push_back(k);
    return keys;
}

// One stored key and value, and the JSON that reading it and writing it back
// gives (a discarded value: nothing is kept).
struct ReadCase {
    const char* key;
    Json stored;
    Json expected;
};

const Json kDropped = Json(Json::value_t::discarded);

}  // namespace

TEST(NoteStyleOverride, RoundTripKeepsEveryFieldInOrder) {
    const NoteStyleOverride s = fullStyle();
    const Json j = s.toJson();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{
                             "font_family", "font_size", "line_height", "font_color", "paper_color", "paper_style",
                             "lined", "line_color", "line_style", "ligature", "text_align", "first_line_indent",
                             "show_decorations", "decoration_density", "favorite_pack_ids", "page_size_mode",
                             "page_paper_preset", "page_orientation", "page_margin_top_mm", "page_margin_right_mm",
                             "page_margin_bottom_mm", "page_margin_left_mm", "page_width_mm", "page_height_mm"}));
    EXPECT_EQ(NoteStyleOverride::fromJson(j), s);
    EXPECT_EQ(json::dumpString(j["font_size"]), "16.0") << "numbers are written as reals";
    EXPECT_EQ(json::dumpString(j["page_margin_bottom_mm"]), "0.0");

    NoteStyleOverride sparse;
    sparse.lined = false;
    sparse.pageWidthMm = 300;
    EXPECT_EQ(sparse.toJson(), (Json{{"lined", false}, {"page_width_mm", 300.0}}));
}

TEST(NoteStyleOverride, NullOrEmptyObjectReadsAsNoOverride) {
    EXPECT_FALSE(NoteStyleOverride::fromJson(Json()).has_value());
    EXPECT_FALSE(NoteStyleOverride::fromJson(Json::object()).has_value());
    // Only unknown keys: an override, but an empty one.
    const auto unknown = NoteStyleOverride::fromJson({{"shadow", 3}});
    ASSERT_TRUE(unknown.has_value());
    EXPECT_TRUE(unknown->isEmpty());
    EXPECT_THROW(NoteStyleOverride::fromJson(Json::array()), TypeError);
}

TEST(NoteStyleOverride, ReadingChecksAndClampsValues) {
    const ReadCase cases[] = {
        // numbers are clamped, never dropped
        {"font_size", 100, 72.0},
        {"font_size", 4, 8.0},
        {"font_size", 15.5, 15.5},
        {"line_height", 0.5, 1.0},
        {"line_height", 9, 3.0},
        {"page_margin_top_mm", -3, 0.0},
        {"page_margin_left_mm", 250, 100.0},
        {"page_width_mm", 5, 10.0},
        {"page_height_mm", 5000, 2000.0},
        {"font_size", nullptr, kDropped},
        // colours
        {"font_color", "#ff00aa", "#ff00aa"},
        {"paper_color", "#FF00AA", "#FF00AA"},
        {"line_color", "#FF00AA80", kDropped},
        {"font_color", "ff00aa", kDropped},
        {"font_color", "#F0A", kDropped},
        {"font_color", "#GG0000", kDropped},
        {"font_color", " #FF00AA", kDropped},
        // enumerated texts
        {"page_paper_preset", "A4", "A4"},
        {"page_paper_preset", "a4", kDropped},
        {"page_orientation", "Portrait", kDropped},
        {"page_orientation", "landscape", "landscape"},
        {"page_size_mode", "fixed", "fixed"},
        {"page_size_mode", "auto", kDropped},
        {"decoration_density", "normal", "normal"},
        {"decoration_density", "dense", kDropped},
        // free texts: any text, anything else is unset
        {"paper_style", "dotgrid", "dotgrid"},
        {"text_align", 3, kDropped},
        {"line_style", Json::array(), kDropped},
        // flags: only booleans
        {"lined", "true", kDropped},
        {"lined", true, true},
        {"ligature", 1, kDropped},
        {"show_decorations", false, false},
        // packs: non-blank texts, untrimmed, order and duplicates kept
        {"favorite_pack_ids", Json::array({"a", " ", "b", 3, "a", " c "}), Json::array({"a", "b", "a", " c "})},
        {"favorite_pack_ids", Json::array({" ", ""}), kDropped},
        {"favorite_pack_ids", Json::array(), kDropped},
        {"favorite_pack_ids", "a", kDropped},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + jsonText(c.stored));
        const auto read = NoteStyleOverride::fromJson({{c.key, c.stored}});
        ASSERT_TRUE(read.has_value());
        const Json written = read->toJson();
        if (c.expected.is_discarded()) {
            EXPECT_TRUE(read->isEmpty());
            EXPECT_EQ(written, Json::object());
        } else {
            EXPECT_EQ(written, (Json{{c.key, c.expected}}));
        }
    }
}

TEST(NoteStyleOverride, WrongTypesFailTheRead) {
    const std::pair<const char*, Json> cases[] = {
        {"font_family", 12},       {"font_size", "16"},        {"line_height", true},
        {"font_color", 0xFF00AA},  {"paper_color", false},     {"line_color", Json::array()},
        {"decoration_density", 1}, {"page_size_mode", true},   {"page_paper_preset", 4},
        {"page_orientation", 0},   {"page_margin_top_mm", "1"}, {"page_height_mm", Json::object()},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_THROW(NoteStyleOverride::fromJson({{key, value}, {"lined", true}}), TypeError);
    }
}

TEST(NoteStyleOverride, EmptinessAndCanonicalString) {
    const QString empty = QString(23, QLatin1Char('|'));
    EXPECT_TRUE(NoteStyleOverride().isEmpty());
    EXPECT_EQ(NoteStyleOverride().toCanonicalString(), empty);

    NoteStyleOverride onlyEmptyPacks;
    onlyEmptyPacks.favoritePackIds = QStringList();
    EXPECT_TRUE(onlyEmptyPacks.isEmpty());
    EXPECT_EQ(onlyEmptyPacks.toJson(), Json::object());
    EXPECT_EQ(onlyEmptyPacks.toCanonicalString(), empty);

    EXPECT_EQ(fullStyle().toCanonicalString(),
              "Noto Serif|16.0|1.75|#112233|#FFFFFF|grid|true|#abcdef|dashed|false|justify|true|false|minimal|"
              "washi,stamps|fixed|Letter|landscape|10.0|12.5|0.0|100.0|215.9|279.4");

    NoteStyleOverride some;
    some.lineHeight = 0.1 + 0.2;  // shortest text that reads back exactly
    some.pageHeightMm = 297;
    EXPECT_EQ(some.toCanonicalString(), "||0.30000000000000004" + QString(21, QLatin1Char('|')) + "297.0");
    EXPECT_FALSE(some.isEmpty());

    // Equal content, equal text; a change anywhere changes it.
    const auto reread = NoteStyleOverride::fromJson(fullStyle().toJson());
    EXPECT_EQ(reread->toCanonicalString(), fullStyle().toCanonicalString());
    NoteStyleOverride changed = fullStyle();
    changed.pageOrientation = "portrait";
    EXPECT_NE(changed.toCanonicalString(), fullStyle().toCanonicalString());
}

TEST(NoteStyleOverride, CopyWithClearsOnlyTheFlaggedFields) {
    const NoteStyleOverride full = fullStyle();
    const NoteStyleOverride noAlign = full.copyWith({.textAlign = true});
    EXPECT_FALSE(noAlign.textAlign.has_value());
    NoteStyleOverride expected = full;
    expected.textAlign.reset();
    EXPECT_EQ(noAlign, expected);

    const NoteStyleOverride allCleared =
        full.copyWith({true, true, true, true, true, true, true, true, true, true, true});
    NoteStyleOverride kept;  // the indent, decoration, pack and page fields stay
    kept.firstLineIndent = full.firstLineIndent;
    kept.showDecorations = full.showDecorations;
    kept.decorationDensity = full.decorationDensity;
    kept.favoritePackIds = full.favoritePackIds;
    kept.pageSizeMode = full.pageSizeMode;
    kept.pagePaperPreset = full.pagePaperPreset;
    kept.pageOrientation = full.pageOrientation;
    kept.pageMarginTopMm = full.pageMarginTopMm;
    kept.pageMarginRightMm = full.pageMarginRightMm;
    kept.pageMarginBottomMm = full.pageMarginBottomMm;
    kept.pageMarginLeftMm = full.pageMarginLeftMm;
    kept.pageWidthMm = full.pageWidthMm;
    kept.pageHeightMm = full.pageHeightMm;
    EXPECT_EQ(allCleared, kept);
}

TEST(NoteStyleOverride, DiffRecordsOnlyRealDifferences) {
    NoteStyleOverride base;
    base.fontSize = 16.0;
    base.textAlign = "left";
    base.showDecorations = true;
    base.favoritePackIds = QStringList{"a", "b"};
    base.pageMarginTopMm = 25.4;

    EXPECT_FALSE(NoteStyleOverride::diff(base, base).has_value());

    const struct {
        const char* name;
        std::function<void(NoteStyleOverride&)> change;
        Json expected;  // null: nothing differs
    } cases[] = {
        {"tiny size change", [](auto& c) { c.fontSize = 16.004; }, nullptr},
        {"size change of 0.01", [](auto& c) { c.fontSize = 16.01; }, {{"font_size", 16.01}}},
        {"size below", [](auto& c) { c.fontSize = 15.99; }, {{"font_size", 15.99}}},
        {"margin change", [](auto& c) { c.pageMarginTopMm = 20.0; }, {{"page_margin_top_mm", 20.0}}},
        {"number where base has none", [](auto& c) { c.lineHeight = 1.5; }, {{"line_height", 1.5}}},
        {"text change", [](auto& c) { c.textAlign = "justify"; }, {{"text_align", "justify"}}},
        {"flag change", [](auto& c) { c.showDecorations = false; }, {{"show_decorations", false}}},
        {"new text", [](auto& c) { c.fontColorHex = "#000000"; }, {{"font_color", "#000000"}}},
        {"packs reordered", [](auto& c) { c.favoritePackIds = QStringList{"b", "a"}; },
         {{"favorite_pack_ids", {"b", "a"}}}},
        {"packs longer", [](auto& c) { c.favoritePackIds = QStringList{"a", "b", "c"}; },
         {{"favorite_pack_ids", {"a", "b", "c"}}}},
        {"default font", [](auto& c) { c.fontFamily.reset(); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoteStyleOverride current = base;
        c.change(current);
        const auto d = NoteStyleOverride::diff(current, base);
        if (c.expected.is_null()) {
            EXPECT_FALSE(d.has_value()) << jsonText(d->toJson());
        } else {
            ASSERT_TRUE(d.has_value());
            EXPECT_EQ(d->toJson(), c.expected);
        }
    }
}
