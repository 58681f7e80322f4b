#include "models/ink/ink_entity.h"
#include "models/ink/ink_layer.h"
#include "models/ink/ink_pen_preset.h"
#include "models/ink/ink_test_values.h"
#include "models/ink/ink_tool.h"
#include "support/json_text.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

namespace ink_model_test {

using namespace ink_test;

TEST(InkToolCode, StoredToolsHaveTheirIndexAndTheOthersRefuse) {
    const InkTool stored[] = {InkTool::pen, InkTool::highlighter, InkTool::eraserVector,
                              InkTool::eraserPixel, InkTool::pencil, InkTool::marker};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(InkToolCode::code(stored[i]), i);
        EXPECT_EQ(InkToolCode::fromCode(i), stored[i]);
    }
    const std::pair<InkTool, const char*> uiOnly[] = {{InkTool::select, "select"}, {InkTool::fill, "fill"},
                                                      {InkTool::text, "text"}, {InkTool::sticker, "sticker"}};
    for (const auto& [tool, name] : uiOnly) {
        try {
            InkToolCode::code(tool);
            ADD_FAILURE() << name << " has a code";
        } catch (const StateError& e) {
            EXPECT_EQ(e.en(), QStringLiteral("InkTool.%1 is a UI-only tool and must not be serialized.").arg(QLatin1String(name)));
        }
    }
    for (int code : {6, 9, -1, 255}) {
        try {
            InkToolCode::fromCode(code);
            ADD_FAILURE() << code << " is a tool";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.en(), QStringLiteral("Unknown InkTool code: %1").arg(code));
        }
    }
}

TEST(InkEntityKind, TheThreeStoredCodesAndDistinctReservedOnes) {
    EXPECT_EQ(inkEntityKindCode(InkEntityKind::stroke), 0);
    EXPECT_EQ(inkEntityKindCode(InkEntityKind::shapeFill), 1);
    EXPECT_EQ(inkEntityKindCode(InkEntityKind::textBox), 3);
    QSet<quint8> codes;
    for (InkEntityKind k : kInkEntityKinds) codes.insert(inkEntityKindCode(k));
    EXPECT_EQ(codes.size(), 8);
    EXPECT_EQ(inkEntityKindName(InkEntityKind::bezierStroke), QStringLiteral("InkEntityKind.bezierStroke"));
}

TEST(InkPoint, AbsentIsNotZeroAndTiltNeedsBothAngles) {
    EXPECT_NE(InkPoint(1, 2), InkPoint(1, 2, 0.0));
    EXPECT_NE(qHash(InkPoint(1, 2)), qHash(InkPoint(1, 2, 0.0)));
    EXPECT_NE(InkPoint(1, 2, std::nullopt, std::nullopt, std::nullopt, 0), InkPoint(1, 2));
    EXPECT_EQ(InkPoint(1, 2, 0.5, 0.1, 0.2, 7), InkPoint(1, 2, 0.5, 0.1, 0.2, 7));
    EXPECT_EQ(qHash(InkPoint(0.0, -0.0)), qHash(InkPoint(-0.0, 0.0))) << "numerically equal";
    EXPECT_FALSE(InkPoint(1, 2, std::nullopt, 0.3).hasTilt());
    const InkPoint moved = InkPoint(1, 2, 0.5, 0.1, 0.2, 7).movedTo(5, 6);
    EXPECT_EQ(moved, InkPoint(5, 6, 0.5, 0.1, 0.2, 7));
}

TEST(StrokeEntity, JudgesOptionalFieldsOnTheFirstPointAndConvertsOneToOne) {
    const InkStroke s = stroke(9, {InkPoint(0, 0, 0.5, 0.1), InkPoint(1, 1), InkPoint(2, 2, 0.5, 0.1, 0.2, 3)},
                               InkTool::highlighter, 3, 0x80FF0000, 12.5, true);
    const auto e = StrokeEntity::fromStroke(s);
    EXPECT_TRUE(e->hasPressure()) << "later points without pressure do not matter";
    EXPECT_FALSE(e->hasTilt()) << "the first point has tiltX only";
    EXPECT_FALSE(e->hasTimestamp());
    EXPECT_EQ(e->kind(), InkEntityKind::stroke);
    EXPECT_EQ(e->toStroke(), s);
    EXPECT_EQ(e->points().constData(), s.points.constData()) << "the same list, not a copy";
    EXPECT_FALSE(StrokeEntity::fromStroke(stroke(1, {}))->hasPressure());
}

TEST(InkEntity, EqualityNeedsTheSameClassAndEveryField) {
    const auto box = textBox(1, QStringLiteral("hi"), QStringLiteral("Serif"), 700, 1, {0, 0, 10, 5});
    // Each change on its own makes a different entity.
    const std::pair<const char*, TextBoxEntity::Changes> changes[] = {
        {"id", {.id = 2}},
        {"layer", {.layerId = 1}},
        {"colour", {.color = 0xFF00FF00}},
        {"font size", {.fontSize = 11}},
        {"rotation", {.rotation = 0.1}},
        {"box", {.bbox = InkRect{0, 0, 10, 6}}},
        {"text", {.text = QStringLiteral("ho")}},
        {"family", {.fontFamily = std::optional<QString>()}},
        {"weight", {.fontWeight = 400}},
        {"italic", {.italic = true}},
        {"align", {.textAlign = 2}},
    };
    for (const auto& [name, change] : changes) {
        EXPECT_FALSE(*box->copyWith(change) == *box) << name;
    }
    EXPECT_TRUE(*box->copyWith({}) == *box);
    EXPECT_EQ(qHash(*box->copyWith({})), qHash(*box));
    EXPECT_EQ(box->copyWith({.text = QStringLiteral("x")})->fontFamily(), QStringLiteral("Serif")) << "omitted: kept";
    EXPECT_FALSE(box->copyWith({.fontFamily = std::optional<QString>()})->fontFamily()) << "given as none: cleared";

    // A stroke and a fill with the same id, layer and colour are not equal.
    const auto strokeEntity = StrokeEntity::fromStroke(stroke(5, {}, InkTool::pen, 1, 0x4000FF00));
    const auto fillEntity = fill(5, {}, 0x4000FF00, 1);
    EXPECT_FALSE(*strokeEntity == *fillEntity);
    EXPECT_FALSE(*fill(5, {{1, 2}}) == *fill(5, {{1, 2}, {3, 4}}));
}

TEST(InkEntityDiff, ComparesEntitiesByValue) {
    const InkEntityDiff a{{StrokeEntity::fromStroke(line(1))}, {fill(2, {{0, 0}})}};
    const InkEntityDiff b{{StrokeEntity::fromStroke(line(1))}, {fill(2, {{0, 0}})}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (InkEntityDiff{{StrokeEntity::fromStroke(line(1))}, {}}));
    EXPECT_TRUE(InkEntityDiff{}.isEmpty());
    EXPECT_FALSE(a.isEmpty());
}

TEST(InkPenPreset, BuiltInPensAndTheirNamesInBothLanguages) {
    const QList<InkPenPreset>& p = InkPenPreset::builtIn();
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0], (InkPenPreset{QStringLiteral("pencil"), QStringLiteral("pencil"), InkPenFamily::pencils, InkTool::pencil,
                                  QStringLiteral("create"), 0xFF333333, 2.0, InkNib::round}));
    EXPECT_EQ(p[1], (InkPenPreset{QStringLiteral("marker"), QStringLiteral("marker"), InkPenFamily::markers, InkTool::marker,
                                  QStringLiteral("brush"), 0xFF3478F6, 8.0, InkNib::round}));
    EXPECT_EQ(p[2], (InkPenPreset{QStringLiteral("liner"), QStringLiteral("liner"), InkPenFamily::markers, InkTool::pen,
                                  QStringLiteral("edit"), 0xFF111111, 1.2, InkNib::round}));
    InkPenPreset custom = p[0];
    custom.key = QStringLiteral("my_brush");
    const bool wasChinese = interfaceIsChinese();
    setInterfaceChinese(false);
    EXPECT_EQ(p[0].displayName() + p[1].displayName() + p[2].displayName(), QStringLiteral("PencilMarkerLiner"));
    EXPECT_EQ(custom.displayName(), QStringLiteral("my_brush"));
    setInterfaceChinese(true);
    EXPECT_EQ(p[0].displayName() + p[1].displayName() + p[2].displayName(), QStringLiteral("铅笔马克笔勾线笔"));
    EXPECT_EQ(custom.displayName(), QStringLiteral("my_brush"));
    setInterfaceChinese(wasChinese);
}

TEST(InkLayer, ReadsLenientlyAndWritesOnlyWhatDiffersFromTheDefaults) {
    struct Case {
        const char* json;
        InkLayer layer;
        const char* written;
    };
    const Case cases[] = {
        {R"({"id":2})", {2, QStringLiteral("Layer 2"), true, 1.0, false}, R"({"id":2,"name":"Layer 2","visible":true})"},
        {R"({"id":3.9,"name":"Ink","visible":false,"opacity":1.7,"locked":true})", {3, QStringLiteral("Ink"), false, 1.0, true},
         R"({"id":3,"name":"Ink","visible":false,"locked":true})"},
        {R"({"id":"x","name":5,"visible":"no","opacity":-0.2,"locked":1})", {0, QStringLiteral("Layer 0"), true, 0.0, false},
         R"({"id":0,"name":"Layer 0","visible":true,"opacity":0.0})"},
        {R"({"id":1e300,"opacity":0.5})", {2147483647, QStringLiteral("Layer 2147483647"), true, 0.5, false},
         R"({"id":2147483647,"name":"Layer 2147483647","visible":true,"opacity":0.5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const InkLayer l = InkLayer::fromJson(parseJson(c.json));
        EXPECT_EQ(l, c.layer);
        EXPECT_EQ(jsonText(l.toJson()), c.written);
        EXPECT_EQ(InkLayer::fromJson(l.toJson()), l);
    }
    const InkLayer l{4, QStringLiteral("A"), true, 0.5, false};
    const InkLayer hidden = l.copyWith({.visible = false, .locked = true});
    EXPECT_EQ(hidden, (InkLayer{4, QStringLiteral("A"), false, 0.5, true}));
    EXPECT_NE(qHash(hidden), qHash(l));
}

}  // namespace ink_model_test
