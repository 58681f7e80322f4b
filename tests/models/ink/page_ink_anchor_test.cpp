#include "models/ink/ink_test_values.h"
#include "models/ink/page_ink_anchor.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace page_ink_anchor_test {

TEST(PageInkAnchors, EncodeInMapOrderAndDecodeOnlyWellFormedEntries) {
    EXPECT_EQ(jsonText(encodePageInkAnchors({})), "[]");
    PageInkAnchors anchors;
    anchors.insert(9, PageInkAnchor{QStringLiteral("b2"), 12});
    anchors.insert(-4, PageInkAnchor{QStringLiteral("b1"), -0.5});
    EXPECT_EQ(jsonText(encodePageInkAnchors(anchors)), R"([{"id":9,"block":"b2","dy":12.0},{"id":-4,"block":"b1","dy":-0.5}])");
    EXPECT_EQ(decodePageInkAnchors(encodePageInkAnchors(anchors)), anchors);

    struct Case {
        const char* json;
        PageInkAnchors expected;
    };
    const Case cases[] = {
        {R"({"id":1,"block":"b","dy":2})", {}},
        {R"("anchors")", {}},
        {"null", {}},
        {R"([{"id":3.9,"block":"b","dy":12}])", {{3, PageInkAnchor{QStringLiteral("b"), 12.0}}}},
        {R"([{"id":"3","block":"b","dy":12}])", {}},
        {R"([{"id":1,"block":2,"dy":12},{"id":2,"block":"b"},7,{"id":3,"block":"c","dy":"1"}])", {}},
        {R"([{"id":5,"block":"a","dy":1},{"id":6,"block":"x","dy":0},{"id":5,"block":"b","dy":2}])",
         {{5, PageInkAnchor{QStringLiteral("b"), 2}}, {6, PageInkAnchor{QStringLiteral("x"), 0}}}},
        {R"([{"id":1e300,"block":"far","dy":1}])", {{std::numeric_limits<qint64>::max(), PageInkAnchor{QStringLiteral("far"), 1}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodePageInkAnchors(parseJson(c.json)), c.expected) << c.json;
    }
}

TEST(PageInkAnchor, OneAnchorsFormsAndEquality) {
    const PageInkAnchor a{QStringLiteral("p3"), 12};
    EXPECT_EQ(jsonText(a.toJson(41)), R"({"id":41,"block":"p3","dy":12.0})");
    EXPECT_EQ(a.toString(), QStringLiteral("PageInkAnchor(block: p3, dy: 12)"));
    EXPECT_EQ((PageInkAnchor{QStringLiteral("p"), 0.1}).toString(), QStringLiteral("PageInkAnchor(block: p, dy: 0.1)"));
    EXPECT_EQ(a, (PageInkAnchor{QStringLiteral("p3"), 12.0}));
    EXPECT_EQ(qHash(a), qHash(PageInkAnchor{QStringLiteral("p3"), 12.0}));
    EXPECT_NE(a, (PageInkAnchor{QStringLiteral("p3"), 12.5}));
}

TEST(PageInkGeometry, ReferenceYLastPageAndLateBlobReload) {
    using ink_test::stroke;
    EXPECT_EQ(pageInkStrokeRefY(stroke(1, {InkPoint(0, 40), InkPoint(1, 12), InkPoint(2, 30)})), 12.0);
    EXPECT_FALSE(pageInkStrokeRefY(stroke(1, {})));

    struct Page {
        double offset, dudE, pageHeight;
        int index;
    };
    for (const Page& p : {Page{0, 2500, 1000, 2}, Page{0, 999.9, 1000, 0}, Page{0, 1000, 1000, 1}, Page{500, 600, 1000, 1},
                          Page{0, 2500, 0, 0}, Page{0, -1, 1000, 0}, Page{0, 1e300, 1, std::numeric_limits<int>::max()}}) {
        EXPECT_EQ(pageInkMaxPageIndex(7, p.offset, p.dudE, p.pageHeight), p.index)
            << p.offset << " " << p.dudE << " " << p.pageHeight;
    }

    const std::optional<QString> none;
    const QString a = QStringLiteral("res_ink_a"), b = QStringLiteral("res_ink_b");
    struct Reload {
        std::optional<QString> loaded, next, previous;
        int strokes;
        bool reload;
    };
    for (const Reload& r : {Reload{none, b, a, 0, true}, Reload{none, b, none, 0, true}, Reload{none, a, a, 0, false},
                            Reload{a, b, a, 0, false}, Reload{none, b, a, 3, false}, Reload{none, none, a, 0, false}}) {
        EXPECT_EQ(pageInkShouldReloadForLateBlobId(r.loaded, r.next, r.previous, r.strokes), r.reload)
            << r.loaded.value_or("-").toStdString() << " " << r.next.value_or("-").toStdString() << " "
            << r.previous.value_or("-").toStdString() << " " << r.strokes;
    }
}

}  // namespace page_ink_anchor_test
