#include "widgets/decorations/decoration_anchor_resolver.h"
#include "widgets/decorations/decoration_undo_stack.h"

#include "support/qt_printers.h"

#include <QtCore/QHash>

#include <gtest/gtest.h>

namespace decoration_anchor_undo_test {

// A document of two blocks; the editor gives the upstream rectangle of a
// block a little above its text rectangle, as at a block's top margin.
struct FakeLayout {
    double scroll = 0;
    QHash<QString, QRectF> rects{{"b1", QRectF(10, 100, 400, 50)}, {"b2", QRectF(10, 160, 400, 80)}};
    QList<QPair<QString, bool>> asked;

    DecorationAnchorResolver resolver() {
        return DecorationAnchorResolver(
            [this](double y) -> std::optional<QString> {
                for (auto it = rects.cbegin(); it != rects.cend(); ++it) {
                    if (y + scroll >= it->top() && y + scroll <= it->bottom()) return it.key();
                }
                return std::nullopt;
            },
            [this](const QString& id, bool upstream) -> std::optional<QRectF> {
                asked << qMakePair(id, upstream);
                auto it = rects.constFind(id);
                if (it == rects.constEnd()) return std::nullopt;
                return upstream ? it->adjusted(0, -4, 0, 0) : *it;
            },
            [this] { return scroll; });
    }
};

DecorationAnchor anchor(std::optional<QString> block, AnchorRelation rel, double dx, double dy) {
    return DecorationAnchor{std::move(block), rel, dx, dy};
}

TEST(DecorationAnchors, EachRelationInAndOutOfView) {
    FakeLayout doc;
    const struct {
        double scroll;
        DecorationAnchor a;
        std::optional<QPointF> viewport;
        std::optional<QPointF> document;
    } cases[] = {
        // before: from the upstream rectangle's top-left (96 = 100 − 4).
        {0, anchor("b1", AnchorRelation::before, 5, 6), QPointF(15, 102), QPointF(15, 102)},
        {500, anchor("b1", AnchorRelation::before, 5, 6), QPointF(15, -398), QPointF(15, 102)},
        {0, anchor("b1", AnchorRelation::after, 5, 6), QPointF(15, 156), QPointF(15, 156)},
        {500, anchor("b2", AnchorRelation::after, 0, 0), QPointF(10, -260), QPointF(10, 240)},
        {0, anchor("b2", AnchorRelation::overlay, 1, 2), QPointF(211, 202), QPointF(211, 202)},
        {120, anchor("b2", AnchorRelation::overlay, 1, 2), QPointF(211, 82), QPointF(211, 202)},
        // free: a viewport point; ignores its block; on the document it moves with the scroll.
        {0, anchor(std::nullopt, AnchorRelation::free, 40, 60), std::nullopt, QPointF(40, 60)},
        {500, anchor(std::nullopt, AnchorRelation::free, 40, 60), std::nullopt, QPointF(40, 560)},
        {500, anchor("b1", AnchorRelation::free, 40, 60), QPointF(40, 60), QPointF(40, 560)},
        // A vanished block.
        {0, anchor("gone", AnchorRelation::after, 1, 1), std::nullopt, std::nullopt},
        {0, anchor(std::nullopt, AnchorRelation::after, 1, 1), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        doc.scroll = c.scroll;
        const DecorationAnchorResolver r = doc.resolver();
        Decoration d;
        d.anchor = c.a;
        EXPECT_EQ(r.viewportPointFromAnchor(c.a), c.viewport) << c.a.toString().toStdString() << " @" << c.scroll;
        EXPECT_EQ(r.measureVisualPositionInDocCoords(d), c.document) << c.a.toString().toStdString() << " @" << c.scroll;
    }
    // Only before asks for the upstream rectangle.
    doc.asked.clear();
    const DecorationAnchorResolver r = doc.resolver();
    r.viewportPointFromAnchor(anchor("b1", AnchorRelation::before, 0, 0));
    r.viewportPointFromAnchor(anchor("b1", AnchorRelation::after, 0, 0));
    r.viewportPointFromAnchor(anchor("b1", AnchorRelation::overlay, 0, 0));
    EXPECT_EQ(doc.asked, (QList<QPair<QString, bool>>{{"b1", true}, {"b1", false}, {"b1", false}}));
}

TEST(DecorationAnchors, PointsBecomeAfterAnchorsOrFree) {
    FakeLayout doc;
    doc.scroll = 500;
    const DecorationAnchorResolver r = doc.resolver();
    // 20 right and 10 below b2's bottom-left as seen on screen (240 − 500).
    const QPointF p(30, -250);
    const DecorationAnchor a = r.anchorFromViewportPoint(QPointF(30, -330));  // inside b2
    EXPECT_EQ(a.blockId, QString("b2"));
    EXPECT_EQ(a.rel, AnchorRelation::after);
    const DecorationAnchor below = r.anchorFromViewportPoint(QPointF(30, -270));  // b2 spans −340…−260
    EXPECT_EQ(below, anchor("b2", AnchorRelation::after, 20, -10));
    EXPECT_EQ(r.viewportPointFromAnchor(below), QPointF(30, -270));
    (void)p;
    // No block under the point, or a detached editor: free at the point.
    EXPECT_EQ(r.anchorFromViewportPoint(QPointF(120, 300)), anchor(std::nullopt, AnchorRelation::free, 120, 300));
    const DecorationAnchorResolver detached([](double) { return std::nullopt; },
                                            [](const QString&, bool) { return std::nullopt; }, [] { return 0.0; });
    EXPECT_EQ(detached.anchorFromViewportPoint(QPointF(120, 300)), anchor(std::nullopt, AnchorRelation::free, 120, 300));
}

Decoration named(const QString& id, int z = 0) {
    Decoration d;
    d.id = id;
    d.resourceId = "sticker-star";
    d.transform.zIndex = z;
    return d;
}

TEST(DecorationUndo, KeepsTheNewestHundredAndRedoEndsOnPush) {
    DecorationUndoStack stack;
    EXPECT_FALSE(stack.popForUndo());
    EXPECT_FALSE(stack.popForRedo());
    for (int i = 0; i < 101; ++i) stack.push({std::nullopt, named(QString::number(i))});
    int undone = 0;
    QString last;
    while (auto c = stack.popForUndo()) {
        ++undone;
        last = c->id();
    }
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(last, "1");  // "0" fell off
    EXPECT_TRUE(stack.canRedo());
    ASSERT_TRUE(stack.popForRedo());
    stack.push({named("x"), std::nullopt});
    EXPECT_FALSE(stack.canRedo());
    EXPECT_TRUE(stack.canUndo());
    stack.clear();
    EXPECT_FALSE(stack.canUndo());
}

TEST(DecorationUndo, EntriesApplyToTheList) {
    const Decoration a = named("a"), b = named("b"), c = named("c");
    Decoration b2 = b;
    b2.anchor.dx = 9;
    const QList<Decoration> list = {a, b, c};
    // Undoing a removal of the first puts it back at the end.
    EXPECT_EQ(applyDecorationUndo({b, c}, {a, std::nullopt}), (QList<Decoration>{b, c, a}));
    EXPECT_EQ(applyDecorationRedo(list, {a, std::nullopt}), (QList<Decoration>{b, c}));
    EXPECT_EQ(applyDecorationUndo(list, {std::nullopt, c}), (QList<Decoration>{a, b}));
    EXPECT_EQ(applyDecorationRedo({a, b}, {std::nullopt, c}), list);
    EXPECT_EQ(applyDecorationRedo(list, {b, b2}), (QList<Decoration>{a, b2, c}));
    EXPECT_EQ(applyDecorationUndo({a, b2, c}, {b, b2}), list);
    EXPECT_EQ(applyDecorationUndo({a, c}, {b, b2}), (QList<Decoration>{a, c}));  // gone: nothing

    EXPECT_EQ(DecorationChange({std::nullopt, a}).toString(), "DecorationChange(add a)");
    EXPECT_EQ(DecorationChange({a, std::nullopt}).toString(), "DecorationChange(remove a)");
    EXPECT_EQ(DecorationChange({b, b2.copyWith({.id = QString("renamed")})}).toString(), "DecorationChange(modify b)");
}

}  // namespace decoration_anchor_undo_test
