// What a pane offers for a typed wiki-link query: titles containing it in
// their own order, or the headings of the note named before "#" that contain
// what follows it, spelled as the list spells the note.
#include "core/links/wiki_completion.h"

#include <gtest/gtest.h>

namespace wiki_link_query_test {

TEST(WikiLinkQuery, TitlesContainingTheQueryOrHeadingsAfterAHash) {
    const QStringList titles = {"Planet", "Other", "plan", "Deployment Plan", "Plan#B"};
    QStringList askedFor;
    auto headings = [&askedFor](const QString& title) {
        askedFor << title;
        return title == u"plan" ? QStringList{"Goals", "Risks"} : QStringList();
    };
    struct Case {
        QString query;
        QStringList want;
    };
    const QList<Case> cases = {
        {"pl", {"Planet", "plan", "Deployment Plan", "Plan#B"}},  // case ignored, no ranking
        {"", titles},
        {"zzz", {}},
        {"plan#", {"plan#Goals", "plan#Risks"}},
        {"plan#go", {"plan#Goals"}},
        {"PLAN # ri ", {"plan#Risks"}},  // case and blanks ignored, the stored spelling kept
        {"#x", {}},                       // no title is empty
        {"Nobody#x", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(links::queryWikiLinkTargets(titles, c.query, headings), c.want) << c.query.toStdString();
    EXPECT_EQ(askedFor, (QStringList{"plan", "plan", "plan"})) << "headings only of a listed note, for a query with \"#\"";
    EXPECT_TRUE(links::queryWikiLinkTargets(titles, "plan#", nullptr).isEmpty());
}

}  // namespace wiki_link_query_test
