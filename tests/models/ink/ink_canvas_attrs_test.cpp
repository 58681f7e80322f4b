#include "models/ink/ink_canvas_attrs.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace ink_canvas_attrs_test {

TEST(InkCanvasAttrs, AnEmptyObjectGivesTheDefaultsAndWritesTheRequiredKeysOnly) {
    const InkCanvasAttrs a = InkCanvasAttrs::fromJson(Json::object());
    EXPECT_EQ(a.width, 2000);
    EXPECT_EQ(a.height, 1500);
    EXPECT_EQ(a.paperStyle, QStringLiteral("dotgrid"));
    EXPECT_EQ(a.lineStyle, QStringLiteral("solid"));
    EXPECT_TRUE(a.lineColorHex.isEmpty());
    EXPECT_EQ(a.lineHeight, 28);
    EXPECT_FALSE(a.strokeBlobId);
    EXPECT_EQ(a.strokeCount, 0);
    EXPECT_TRUE(a.layers.isEmpty());
    EXPECT_EQ(a.layerCount(), 1) << "one implicit layer";
    EXPECT_EQ(a.activeLayerId, 0);
    EXPECT_FALSE(a.shapeSnapEnabled);
    EXPECT_FALSE(a.snapToGrid);
    EXPECT_TRUE(a.decorations.isEmpty());
    EXPECT_FALSE(a.embedHeight);
    EXPECT_EQ(a.align, QStringLiteral("center"));
    EXPECT_EQ(a.pageMode, QStringLiteral("fixed"));
    EXPECT_FALSE(a.isAutoPage());
    EXPECT_EQ(jsonText(a.toJson()), R"({"width":2000.0,"height":1500.0,"paper_style":"dotgrid","line_style":"solid",)"
                                    R"("line_height":28.0,"stroke_count":0,"layer_count":1,"active_layer_id":0})");
    EXPECT_EQ(InkCanvasAttrs::fromJson(parseJson("[1,2]")), a);
}

TEST(InkCanvasAttrs, EachKeyIsReadOnItsOwnAndABadValueTakesItsDefault) {
    struct Case {
        const char* json;
        std::function<bool(const InkCanvasAttrs&)> holds;
    };
    using A = const InkCanvasAttrs&;
    const Case cases[] = {
        {R"({"bg":"lines"})", [](A a) { return a.paperStyle == u"line"; }},
        {R"({"bg":"dot","paper_style":"papyrus"})", [](A a) { return a.paperStyle == u"dotgrid"; }},
        {R"({"bg":"grid","paper_style":3})", [](A a) { return a.paperStyle == u"grid"; }},
        {R"({"paper_style":3})", [](A a) { return a.paperStyle == u"dotgrid"; }},
        {R"({"bg":"blank"})", [](A a) { return a.paperStyle == u"blank"; }},
        {R"({"bg":"sand"})", [](A a) { return a.paperStyle == u"dotgrid"; }},
        {R"({"paper_style":"kraft","bg":"blank"})", [](A a) { return a.paperStyle == u"kraft"; }},
        {R"({"line_style":""})", [](A a) { return a.lineStyle == u"solid"; }},
        {R"({"line_style":"wavy","line_color":"#80FF0000"})", [](A a) { return a.lineStyle == u"wavy" && a.lineColorHex == u"#80FF0000"; }},
        {R"({"line_color":12})", [](A a) { return a.lineColorHex.isEmpty(); }},
        {R"({"width":640,"height":"tall","line_height":30.5,"embed_height":400})",
         [](A a) { return a.width == 640 && a.height == 1500 && a.lineHeight == 30.5 && a.embedHeight == 400.0; }},
        {R"({"stroke_count":12.9,"active_layer_id":-3.7})", [](A a) { return a.strokeCount == 12 && a.activeLayerId == -3; }},
        {R"({"stroke_count":"7","active_layer_id":null})", [](A a) { return a.strokeCount == 0 && a.activeLayerId == 0; }},
        {R"({"stroke_count":1e300,"active_layer_id":1e300})",
         [](A a) { return a.strokeCount == std::numeric_limits<qint64>::max() && a.activeLayerId == std::numeric_limits<int>::max(); }},
        {R"({"stroke_blob_id":5})", [](A a) { return !a.strokeBlobId; }},
        {R"({"stroke_blob_id":"res_ink_1"})", [](A a) { return a.strokeBlobId == u"res_ink_1"; }},
        {R"({"shape_snap_enabled":1,"snap_to_grid":"true"})", [](A a) { return !a.shapeSnapEnabled && !a.snapToGrid; }},
        {R"({"shape_snap_enabled":true,"snap_to_grid":true})", [](A a) { return a.shapeSnapEnabled && a.snapToGrid; }},
        {R"({"align":"justify"})", [](A a) { return a.align == u"center"; }},
        {R"({"align":"right","page_mode":"AUTO"})", [](A a) { return a.align == u"right" && a.pageMode == u"fixed"; }},
        {R"({"page_mode":"auto"})", [](A a) { return a.isAutoPage(); }},
        {R"({"layers":[{"id":1,"name":"Sketch"},"skip",3,{"id":2,"opacity":0.25}]})",
         [](A a) { return a.layers.size() == 2 && a.layers[0].name == u"Sketch" && a.layers[1].opacity == 0.25 && a.layerCount() == 2; }},
        {R"({"layers":{"id":1}})", [](A a) { return a.layers.isEmpty(); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.holds(InkCanvasAttrs::fromJson(parseJson(c.json)))) << c.json;
    }
}

TEST(InkCanvasAttrs, AMalformedDecorationIsSkippedAndTheOthersKept) {
    const InkCanvasAttrs a = InkCanvasAttrs::fromJson(parseJson(R"({"decorations":[
        {"id":"d1","kind":"sticker","resource_id":"r1","anchor":{"rel":"free","dx":10,"dy":20},"transform":{"z_index":2}},
        {"id":"d2","kind":"comet","resource_id":"r2"},
        "not an object",
        {"kind":"tape"},
        {"id":"d4","kind":"tape","resource_id":"r4","anchor":{"rel":"free"}},
        {"id":"d3","kind":"tape","resource_id":"r3","anchor":{"rel":"overlay"},"transform":{}}]})"));
    ASSERT_EQ(a.decorations.size(), 2);
    EXPECT_EQ(a.decorations[0].id, QStringLiteral("d1"));
    EXPECT_EQ(a.decorations[0].anchor.dx, 10);
    EXPECT_EQ(a.decorations[0].transform.zIndex, 2);
    EXPECT_EQ(a.decorations[1].id, QStringLiteral("d3"));
}

TEST(InkCanvasAttrs, AFullBlockWritesItsKeysInOrderAndReadsBackEqual) {
    const Json stored = parseJson(R"({"width":1240.0,"height":1754.0,"paper_style":"cornell","line_style":"dashed",
        "line_color":"#3366CC","line_height":32.0,"stroke_blob_id":"res_ink_a","stroke_count":4,"layer_count":2,
        "layers":[{"id":0,"name":"Base","visible":true},{"id":1,"name":"Top","visible":false,"opacity":0.5,"locked":true}],
        "active_layer_id":1,"shape_snap_enabled":true,"snap_to_grid":true,
        "decorations":[{"id":"d1","kind":"stamp","resource_id":"r","anchor":{"block_id":null,"rel":"free","dx":1.0,"dy":2.0},
                        "transform":{"scale":1.0,"rotation":0.0,"z_index":0,"opacity":1.0},"locked":false}],
        "embed_height":480.0,"align":"left","page_mode":"auto"})");
    const InkCanvasAttrs a = InkCanvasAttrs::fromJson(stored);
    EXPECT_EQ(jsonText(a.toJson()), jsonText(stored));
    EXPECT_EQ(InkCanvasAttrs::fromJson(a.toJson()), a);
    // "layer_count" is written for readers and never read back.
    Json lying = stored;
    lying["layer_count"] = 9;
    EXPECT_EQ(InkCanvasAttrs::fromJson(lying).layerCount(), 2);
}

TEST(InkCanvasAttrs, AlignAndPageModeTakeNoPartInEquality) {
    InkCanvasAttrs a;
    InkCanvasAttrs b = a;
    b.align = QStringLiteral("right");
    b.pageMode = QStringLiteral("auto");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Every compared field tells two blocks apart.
    const std::pair<const char*, std::function<void(InkCanvasAttrs&)>> changes[] = {
        {"width", [](InkCanvasAttrs& x) { x.width = 1; }},
        {"line colour", [](InkCanvasAttrs& x) { x.lineColorHex = QStringLiteral("#000000"); }},
        {"blob", [](InkCanvasAttrs& x) { x.strokeBlobId = QString(); }},
        {"layers", [](InkCanvasAttrs& x) { x.layers.push_back(InkLayer{}); }},
        {"active layer", [](InkCanvasAttrs& x) { x.activeLayerId = 1; }},
        {"shape snap", [](InkCanvasAttrs& x) { x.shapeSnapEnabled = true; }},
        {"decorations", [](InkCanvasAttrs& x) { x.decorations.push_back(Decoration{}); }},
        {"embed height", [](InkCanvasAttrs& x) { x.embedHeight = 0.0; }},
    };
    for (const auto& [name, change] : changes) {
        InkCanvasAttrs c = a;
        change(c);
        EXPECT_NE(a, c) << name;
        EXPECT_NE(qHash(a), qHash(c)) << name;
    }
}

TEST(InkCanvasAttrs, CopyWithTellsOmittedFromClearedAndCarriesSnapAndAlign) {
    InkCanvasAttrs a;
    a.strokeBlobId = QStringLiteral("res_ink_1");
    a.embedHeight = 400;
    a.shapeSnapEnabled = true;
    a.align = QStringLiteral("left");
    const InkCanvasAttrs kept = a.copyWith({.strokeCount = 3, .pageMode = QStringLiteral("auto")});
    EXPECT_EQ(kept.strokeBlobId, QStringLiteral("res_ink_1"));
    EXPECT_EQ(kept.embedHeight, 400.0);
    EXPECT_EQ(kept.strokeCount, 3);
    EXPECT_TRUE(kept.isAutoPage());
    EXPECT_TRUE(kept.shapeSnapEnabled);
    EXPECT_EQ(kept.align, QStringLiteral("left"));
    const InkCanvasAttrs cleared = a.copyWith({.strokeBlobId = std::optional<QString>(), .embedHeight = std::optional<double>()});
    EXPECT_FALSE(cleared.strokeBlobId);
    EXPECT_FALSE(cleared.embedHeight);
}

}  // namespace ink_canvas_attrs_test
