// Mentions of other notes' titles that carry no link: whole words only, the
// longest title first, counted per text so each can be dismissed alone.
#include "core/links/unlinked_mentions.h"

#include <gtest/gtest.h>

namespace unlinked_mentions_test {

using links::SuggestedLink;

TEST(UnlinkedMentions, OnlyWholeWordsOfOtherTitlesAreFound) {
    struct Case {
        const char* what;
        QString text;
        QStringList titles;
        QList<SuggestedLink> want;
    };
    const QList<Case> cases = {
        {"inside a longer word", "My Notebook", {"Note"}, {}},
        {"before a full stop", "A Note.", {"Note"}, {{"Note", "Note", 0}}},
        {"between words, any case", "a note b", {"Note"}, {{"note", "Note", 0}}},
        {"the longer title claims first", "Project Plan review", {"Project", "Project Plan"}, {{"Project Plan", "Project Plan", 0}}},
        {"one character is never offered", "a b c", {"a"}, {}},
        {"inside Chinese text", QStringLiteral("我的项目计划"), {QStringLiteral("项目")}, {}},
        {"Chinese at the start before a full-width comma", QStringLiteral("项目，明天"), {QStringLiteral("项目")},
         {{QStringLiteral("项目"), QStringLiteral("项目"), 0}}},
        {"a title of another case than the open note's", "see plan", {"Plan"}, {{"plan", "Plan", 0}}},
        {"the open note's own title", "see Self here", {"Self"}, {}},
        {"an already linked title", "see Linked here", {"Linked"}, {}},
        {"three mentions count on", "Plan, plan and PLAN", {"Plan"},
         {{"Plan", "Plan", 0}, {"plan", "Plan", 1}, {"PLAN", "Plan", 2}}},
        {"a title starting with a sign", "see (draft) now", {"(draft)"}, {{"(draft)", "(draft)", 0}}},
        {"titles sharing their first words, each at its own length", "Project Plan 12 and project plan 3",
         {"Project Plan 1", "Project Plan 12", "Project Plan 3", "Project"},
         {{"Project Plan 12", "Project Plan 12", 0}, {"project plan 3", "Project Plan 3", 0}}},
        {"lower-casing that changes length keeps offsets", QStringLiteral("İx Note"), {"Note"}, {{"Note", "Note", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(links::findUnlinkedMentions(c.text, c.titles, QStringLiteral("Self"), {QStringLiteral("linked")}), c.want);
    }
}

TEST(UnlinkedMentions, KeysTellMentionsApartAndTheNthWholeWordIsFound) {
    const QList<SuggestedLink> found = links::findUnlinkedMentions("Plan and plan and Plan", {"Plan"}, {}, {});
    ASSERT_EQ(found.size(), 3);
    QSet<QString> keys;
    for (const SuggestedLink& s : found) keys.insert(links::suggestionKey(s));
    EXPECT_EQ(keys.size(), 3);
    EXPECT_EQ(links::suggestionKey(found[1]), QStringLiteral("plan:1:Plan"));
    struct Case {
        QString text;
        int n;
        qsizetype at;
    };
    for (const Case& c : QList<Case>{{"Notebook Note", 0, 9}, {"Note Notebook Note", 1, 14}, {"Notebook", 0, -1}, {"Note", 1, -1}}) {
        EXPECT_EQ(links::nthWholeWordOccurrence(c.text, "note", c.n), c.at) << c.text.toStdString();
    }
}

}  // namespace unlinked_mentions_test
