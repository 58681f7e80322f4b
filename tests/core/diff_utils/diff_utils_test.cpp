#include "core/diff_utils/diff_utils.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

QString render(const QList<DiffLineData>& lines) {
    QStringList out;
    for (const DiffLineData& l : lines) {
        out << (l.type == DiffLineType::added ? QStringLiteral("+") : l.type == DiffLineType::removed ? QStringLiteral("-") : QStringLiteral(" ")) + l.text;
    }
    return out.join(QLatin1Char('|'));
}

TEST(LcsDiff, LinesOnlyOnOneSideAreAddedOrRemovedInReadingOrder) {
    struct Case {
        const char* oldText;
        const char* newText;
        const char* expected;
        int added, removed;
    };
    const Case cases[] = {
        {"", "", "", 0, 0},
        {"a\nb\nc", "a\nb\nc", " a| b| c", 0, 0},
        {"a\nb\nc", "a\nx\nc", " a|-b|+x| c", 1, 1},
        {"a\nb", "a\nb\nc", " a| b|+c", 1, 0},
        {"a\nb\nc", "b", "-a| b|-c", 0, 2},
        {"", "x\ny", "+x|+y", 2, 0},
    };
    for (const Case& c : cases) {
        const QList<DiffLineData> diff = computeLcsDiff(QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText));
        EXPECT_EQ(render(diff), QString::fromUtf8(c.expected)) << c.oldText << " → " << c.newText;
        const DiffStats stats = computeDiffStats(diff);
        EXPECT_EQ(stats.added, c.added);
        EXPECT_EQ(stats.removed, c.removed);
    }
}

TEST(ExtractTextFromDraft, AStoredTableGivesOneLinePerRow) {
    const Json doc = parseJson(R"({"doc":{"root":["t"],"blocks":{
        "t":{"type":"table","content":{"rows":2,"cols":2,
             "cells":[[{"text":"a","spans":[]},{"text":"b"}],[{"text":""},{"text":"d","type":"asset","resource_id":"r"}]]}}}}})");
    EXPECT_EQ(extractTextFromDraft(doc), QStringLiteral("a | b\n | d"));
}

TEST(ExtractTextFromDraft, OneLinePerTopLevelBlockInRootOrder) {
    const Json doc = parseJson(R"({"meta":{"updated_at":1},"doc":{"root":["b2","b1","gone"],"blocks":{
        "b1":{"type":"paragraph","content":{"text":"second"}},
        "b2":{"type":"header1","content":{"text":"Title"}},
        "t":{"type":"table","content":{"rows":1,"cols":2,"cells":[[{"text":"x"},{"text":"y"}]]}}}}})");
    EXPECT_EQ(extractTextFromDraft(doc), QStringLiteral("Title\nsecond"));
    EXPECT_EQ(extractTextFromDraft(parseJson(R"({"doc":{"root":"nope"}})")), QString());
    EXPECT_EQ(extractTextFromDraft(Json::array()), QString());
}

}  // namespace
