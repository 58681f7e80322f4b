// The titles the open editors share: the look-up by lower-cased title and
// the case-blind find answer as a scan of the titles would, in any order.
#include "core/links/note_title_set.h"

#include <gtest/gtest.h>

namespace note_title_set_test {

// What the set answers, by a plain scan over the titles.
bool scanHoldsLowered(const QStringList& titles, const QString& lower) {
    for (const QString& t : titles)
        if (t.toLower() == lower) return true;
    return false;
}

TEST(NoteTitleSet, FindsATitleByItsLowerCaseAsAScanWould) {
    // "İ" lower-cases to two code units, "ǅ" has its own title case, "𐐀"
    // is a surrogate pair, and "Plan"/"plan" fold to one key.
    const QStringList titles = {"Plan", "plan", "Deployment Plan", "İstanbul", "ǅemal", "𐐀 Deseret", "日记",
                                "", "Straße"};
    const links::NoteTitleSet set(titles);
    const QStringList asked = {"plan", "deployment plan", "i̇stanbul", "istanbul", "ǆemal", "𐐨 deseret", "日记", "",
                               "straße", "strasse", "Plan", "plan ", "nothing"};
    for (const QString& a : asked) EXPECT_EQ(set.containsLowered(a), scanHoldsLowered(titles, a)) << a.toStdString();
    EXPECT_FALSE(links::NoteTitleSet().containsLowered(QString()));
    EXPECT_FALSE(links::NoteTitleSet(QStringList{}).containsLowered(QStringLiteral("plan")));
}

TEST(NoteTitleSet, HoldsEveryTitleOfALargeVault) {
    QStringList titles;
    for (int i = 0; i < 5000; ++i) titles << QStringLiteral("Note %1 Ä").arg(i);
    const links::NoteTitleSet set(titles);
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(set.containsLowered(QStringLiteral("note %1 ä").arg(i))) << i;
    EXPECT_FALSE(set.containsLowered(QStringLiteral("note 5000 ä")));
    EXPECT_EQ(set.titles(), titles);
}

TEST(NoteTitleSet, TheCaseBlindFindGivesTheLeastMatchWhateverTheOrder) {
    const links::NoteTitleSet one{"plan", "Other", "PLAN", "Plan"};
    const links::NoteTitleSet other{"Plan", "PLAN", "Other", "plan"};
    for (const links::NoteTitleSet* set : {&one, &other}) {
        EXPECT_EQ(set->findIgnoringCase(QStringLiteral("pLaN")), QStringLiteral("PLAN"));
        EXPECT_EQ(set->findIgnoringCase(QStringLiteral("other")), QStringLiteral("Other"));
        EXPECT_EQ(set->findIgnoringCase(QStringLiteral("pla")), std::nullopt);
    }
}

TEST(NoteTitleSet, EqualWhenTheTitlesAreTheSameInTheSameOrder) {
    const links::NoteTitleSet a{"A", "B"};
    const links::NoteTitleSet shared = a;
    EXPECT_EQ(shared, a);
    EXPECT_EQ(links::NoteTitleSet({"A", "B"}), a);
    EXPECT_NE(links::NoteTitleSet({"B", "A"}), a);
    EXPECT_NE(links::NoteTitleSet({"A"}), a);
    EXPECT_EQ(links::NoteTitleSet(), links::NoteTitleSet(QStringList{}));
}

}  // namespace note_title_set_test
