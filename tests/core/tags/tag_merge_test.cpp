// The merge rules: which ids count as near-duplicates, and the list a note
// ends with.
#include "core/tags/tag_merge.h"

#include <gtest/gtest.h>

TEST(TagMergeRules, NearDuplicatesDifferOnlyInCaseSpaceAndSeparators) {
    const QStringList ids{"Machine-Learning", "ai", "machine_learning", "MachineLearning", "machine learning",
                          "A.I", "a·i", "machine-learnings", " AI ", "solo"};
    const QList<QStringList> groups = tag_merge::duplicateGroups(ids);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], (QStringList{"Machine-Learning", "machine_learning", "MachineLearning", "machine learning"}))
        << "in the given order; a further letter is another tag";
    EXPECT_EQ(groups[1], (QStringList{"ai", "A.I", "a·i", " AI "}));
    EXPECT_TRUE(tag_merge::duplicateGroups({"one", "two"}).isEmpty());
}

TEST(TagMergeRules, SourcesGoOnceAndTheTargetKeepsOrTakesItsPlace) {
    const struct {
        const char* name;
        QStringList tags, sources;
        QString target;
        std::optional<QStringList> after;
    } cases[] = {
        {"source and target: the target stays where it was", {"a", "t", "b"}, {"a"}, "t", QStringList{"t", "b"}},
        {"target alone: untouched", {"t", "b"}, {"a"}, "t", std::nullopt},
        {"two sources on one note", {"a", "x", "b"}, {"a", "b"}, "t", QStringList{"x", "t"}},
        {"a source twice loses its first", {"a", "x", "a"}, {"a"}, "t", QStringList{"x", "a", "t"}},
        {"a target among the sources moves to the end", {"t", "x", "a"}, {"a", "t"}, "t", QStringList{"x", "t"}},
        {"no source", {"x"}, {"a"}, "t", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tag_merge::mergedTags(c.tags, c.sources, c.target), c.after);
    }
}
