// What the source link command reads from a selection, which targets count
// as addresses, and the link text it writes back.
#include "core/links/link_insert.h"

#include <gtest/gtest.h>

namespace link_insert_test {

using links::LinkChoice;
using links::LinkDraft;

TEST(LinkInsert, ASelectionOpensTheDialogWithItsTargetAndLabel) {
    struct Case {
        QString selected;
        LinkDraft draft;
    };
    const QList<Case> cases = {
        {"", {"", ""}},
        {"[[Plan]]", {"Plan", "Plan"}},
        {"[[a|b|c]]", {"b|c", "a"}},  // the first bar splits; later ones stay in the label
        {"[site](https://x.org)", {"site", "https://x.org"}},
        {"[label](Other Note)", {"label", "Other Note"}},
        {"https://x.org/a", {"https://x.org/a", "https://x.org/a"}},
        {"file:///tmp/a.txt", {"file:///tmp/a.txt", "file:///tmp/a.txt"}},
        {"www.x.org", {"www.x.org", ""}},  // only "http" and "file:" fill the target
        {"plain words", {"plain words", ""}},
        {"[[a]] and [[b]]", {"[[a]] and [[b]]", ""}},  // not one whole link
    };
    for (const Case& c : cases) EXPECT_EQ(links::parseLinkSelection(c.selected), c.draft) << c.selected.toStdString();
}

TEST(LinkInsert, AddressesAreWrittenAsMarkdownLinksButOnlySomeOpenWithTheAddressLook) {
    struct Case {
        QString target;
        bool address;
        bool opensAsAddress;
    };
    const QList<Case> cases = {
        {"https://x.org", true, true}, {"www.x.org", true, true},     {"file:///a", true, true},
        {"mailto:a@x.org", true, false}, {"ftp://host", true, false}, {"Project Plan", false, false},
        {"notes about www.x", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(links::isLinkAddress(c.target), c.address) << c.target.toStdString();
        EXPECT_EQ(links::opensAsAddress(c.target), c.opensAsAddress) << c.target.toStdString();
    }
}

TEST(LinkInsert, AWikiLinkCarriesALabelOnlyWhenItDiffers) {
    struct Case {
        LinkChoice choice;
        QString markup;
    };
    const QList<Case> cases = {
        {{"wiki", "Plan", "Plan"}, "[[Plan]]"},
        {{"wiki", "Plan", " Plan "}, "[[Plan]]"},
        {{"wiki", "a", "b|c"}, "[[a|b|c]]"},  // the a|b|c selection written back unchanged
        {{"md", "https://x.org", "site"}, "[site](https://x.org)"},
        {{"md", "www.x.org", "www.x.org"}, "[www.x.org](www.x.org)"},
    };
    for (const Case& c : cases) EXPECT_EQ(links::linkMarkup(c.choice), c.markup) << c.markup.toStdString();
}

}  // namespace link_insert_test
