// The sidebar's tag tree stays in view while a new user tags notes from
// their header, in Chinese: a first note counts as untagged; "food" typed in
// the header's tag popover with Enter and Done moves it under food, a tag new
// to the vault; a second note tagged food the same way joins it. The tree
// follows each change where it stands, without switching views.
#include "journeys/journey.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace journeys::tag_tree_follows_header {

const QString kPassword = QStringLiteral("lentil-soup-3");
const QString kUntagged = QStringLiteral("(未分类)");

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

QString countOf(const ItemMap& m, const QString& tag) {
    const std::optional<Item> c = m.shown(QStringLiteral("tagCount_") + tag);
    return c ? c->text : QString();
}

QStringList headerChips(const ItemMap& m) {
    QStringList out;
    for (const Item& i : m.all(QStringLiteral("tagChipName"))) {
        if (i.visible) out << i.text;
    }
    return out;
}

// The open note's header: its tag button, "food" typed and Enter (a new tag
// or the store's), Done; the header then shows the chip.
void tagTheOpenNoteFood(AppRun& app) {
    app.click(QStringLiteral("emptyTags"));
    app.waitFor(QStringLiteral("tagQuickPopoverSearch"), [](const Item& i) { return i.focus; });
    app.type(QStringLiteral("food"));
    app.key(QStringLiteral("Return"));
    app.waitFor(QStringLiteral("selectedChip_food"));
    app.click(QStringLiteral("tagQuickPopoverDone"));
    app.waitGone(QStringLiteral("tagQuickPopover"));
    app.waitUntil([](const ItemMap& m) { return headerChips(m) == QStringList{QStringLiteral("food")}; },
                  QStringLiteral("the header's chip food"));
}

TEST(TagTreeFollowsHeaderJourney, TheShownTreeCountsNotesUnderTheTagsTheirHeaderGives) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", "zh"}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a new vault's first note with a line typed; Tags counts it untagged", [&] {
            createVault(*app, QStringLiteral("Kitchen"), kPassword);
            app->click(QStringLiteral("emptyCreateFirstNote"));
            waitForTheCaretInANewNotesBody(*app);
            app->type(QStringLiteral("lentils and rice"));
            app->click(QStringLiteral("activity_tags"));
            app->waitFor(QStringLiteral("tagSubViewTab_hierarchy"));
            app->waitUntil([](const ItemMap& m) { return countOf(m, kUntagged) == QLatin1String("1"); },
                           QStringLiteral("the untagged note counted"));
            shot(j, QStringLiteral("01-untagged"));
        });
        j.step("food from the header: the tree moves the note under it", [&] {
            tagTheOpenNoteFood(*app);
            app->waitUntil([](const ItemMap& m) {
                return countOf(m, QStringLiteral("food")) == QLatin1String("1") && !m.shown(QStringLiteral("tagNode_") + kUntagged);
            }, QStringLiteral("food counting the note, no untagged node"));
            shot(j, QStringLiteral("02-food"));
        });
        j.step("a second note joins the untagged, then food", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("bread"));
            app->waitUntil([](const ItemMap& m) {
                return countOf(m, kUntagged) == QLatin1String("1") && countOf(m, QStringLiteral("food")) == QLatin1String("1");
            }, QStringLiteral("one untagged note and one under food"));
            tagTheOpenNoteFood(*app);
            app->waitUntil([](const ItemMap& m) {
                return countOf(m, QStringLiteral("food")) == QLatin1String("2") && !m.shown(QStringLiteral("tagNode_") + kUntagged);
            }, QStringLiteral("food counting both notes, no untagged node"));
            check(bool(app->map().shown(QStringLiteral("tagSubViewTab_hierarchy"))), QStringLiteral("the tree is no longer shown"));
            shot(j, QStringLiteral("03-both-under-food"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::tag_tree_follows_header
