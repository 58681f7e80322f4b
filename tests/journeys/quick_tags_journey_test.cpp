// A note's tags given in the quick tag popover as a new user would, in
// English on the light theme and in Chinese on the dark one: the open note's
// Add Tag button opens the popover under it; "work" typed with Enter, home
// ticked, the two chips reordered by a held drag, Done; the header and the
// sidebar's tree show both, in that order, and the library's card draws them
// into its thumbnail. A right click on another note in the library, Edit
// Tags: the popover opens at the pointer; a tick, Done: that keeps the note's
// updated time, so the cards keep the pictures they had, and the note's
// header shows the new list. After quitting, the index and the stored
// documents hold the lists; after a restart the header still shows them.
#include "journeys/journey.h"
#include "support/helpers.h"

#include <QtCore/QDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::quick_tags {

const QString kPassword = QStringLiteral("amber-chips-4");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString editTags;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Edit Tags")},
        {"chinese_dark", "zh", "dark", QStringLiteral("编辑标签")},
    };
    return all;
}

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// The texts of every shown item of that name, in drawing order.
QStringList texts(const ItemMap& m, const QString& name) {
    QStringList out;
    for (const Item& i : m.all(name)) {
        if (i.visible) out << i.text;
    }
    return out;
}

class QuickTagsJourney : public ::testing::TestWithParam<Look> {};

TEST_P(QuickTagsJourney, TheHeaderAndTheLibraryMenuOpenThePopoverAndDoneStoresTheList) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Tags"));
        j.step("create the vault and fill it with tagged notes", [&] {
            createVault(*app, QStringLiteral("Tags"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillTagVault(folder, kPassword);
        });
        app = &j.start();
        // The writing in the thumbnail of Loose's card before its tags change.
        QString looseId, cakeId, memoId, planId;
        int looseInk = 0;
        j.step("the cards of Loose and Cake show their thumbnails", [&] {
            unlockAtLaunch(*app, kPassword);
            const VaultDump vault = readVault(folder, kPassword);
            looseId = noteIdOf(vault, QStringLiteral("Loose"));
            cakeId = noteIdOf(vault, QStringLiteral("Cake"));
            memoId = noteIdOf(vault, QStringLiteral("Memo"));
            planId = noteIdOf(vault, QStringLiteral("Plan"));
            app->click(QStringLiteral("modeTab_cardGrid"));
            const auto drawn = [](int ink) { return ink > 20; };
            looseInk = waitForCardPictureInk(j, *app, looseId, drawn, QStringLiteral("Loose's thumbnail"));
            waitForCardPictureInk(j, *app, cakeId, drawn, QStringLiteral("Cake's thumbnail"));
            app->click(QStringLiteral("modeTab_titles"));
        });
        j.step("open Loose, click the header's Add Tag: the popover opens under it", [&] {
            app->click(waitForTitleRow(*app, QStringLiteral("Loose")));
            const Item add = app->waitFor(QStringLiteral("emptyTags"));
            app->click(add);
            const Item panel = app->waitFor(QStringLiteral("tagQuickPopoverPanel"));
            check(std::abs(panel.rect.top() - (add.rect.bottom() + 7)) <= 3 || panel.rect.bottom() <= add.rect.top(),
                  QStringLiteral("the panel is not at the button: ") + panel.describe() + QStringLiteral(" / ") + add.describe());
            app->waitFor(QStringLiteral("tagQuickPopoverSearch"), [](const Item& i) { return i.focus; });
            shot(j, QStringLiteral("01-popover-at-add-tag"));
        });
        j.step("\"work\" typed with Enter, home ticked", [&] {
            app->type(QStringLiteral("work"));
            app->waitFor(QStringLiteral("candidate_work"));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("selectedChip_work"));
            app->click(QStringLiteral("candidate_home"));
            app->waitFor(QStringLiteral("selectedChip_home"));
            shot(j, QStringLiteral("02-two-selected"));
        });
        j.step("home held and dragged before work", [&] {
            const Item home = app->waitFor(QStringLiteral("selectedChip_home"));
            const Item work = app->waitFor(QStringLiteral("selectedChip_work"));
            pointerTo(j, home, home.centre());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            // Held until the chip lifts: the hold needs the pointer still on
            // the chip when it ends, however late a busy application gets to it.
            app->waitFor(QStringLiteral("selectedChipGhost"));
            const QPoint to(work.rect.left() + 8, work.rect.center().y());
            for (int k = 1; k <= 10; ++k) {
                pointerTo(j, home, home.centre() + (to - home.centre()) * k / 10);
                QThread::msleep(30);
            }
            shot(j, QStringLiteral("03-dragging"));
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            app->waitUntil([](const ItemMap& m) {
                const auto h = m.shown(QStringLiteral("selectedChip_home"));
                const auto w = m.shown(QStringLiteral("selectedChip_work"));
                return h && w && h->rect.left() < w->rect.left();
            }, QStringLiteral("home before work"));
            shot(j, QStringLiteral("04-reordered"));
        });
        j.step("Done: the header and the sidebar's tree show both in order, the card draws them", [&] {
            app->click(QStringLiteral("tagQuickPopoverDone"));
            app->waitGone(QStringLiteral("tagQuickPopover"));
            app->waitUntil([](const ItemMap& m) { return texts(m, QStringLiteral("tagChipName")) == QStringList{"home", "work"}; },
                           QStringLiteral("the header's chips home, work"));
            shot(j, QStringLiteral("05-header"));
            app->click(QStringLiteral("modeTab_cardGrid"));
            // Two chips drawn under the title.
            waitForCardPictureInk(j, *app, looseId, [&](int ink) { return ink > looseInk + 20; },
                                  QStringLiteral("Loose's thumbnail with its two chips"));
            shot(j, QStringLiteral("05b-card"));
            keepScreen(j, QStringLiteral("quick-tags-cards-") + QLatin1String(look.name), 300);
            app->click(QStringLiteral("modeTab_titles"));
            app->click(QStringLiteral("activity_tags"));
            app->click(QStringLiteral("tagNode_home"));
            app->waitFor(QStringLiteral("tagTreeNote_Loose"));
            shot(j, QStringLiteral("06-sidebar-tree"));
            app->click(QStringLiteral("activity_library"));
        });
        j.step("a right click on Cake, Edit Tags: the popover at the pointer; work ticked, Done: the cards keep their pictures, Cake's header shows both", [&] {
            const Item cake = waitForTitleRow(*app, QStringLiteral("Cake"));
            const QPoint at(cake.rect.left() + 30, cake.rect.center().y());
            app->rightClickAt(cake, at - cake.rect.topLeft());
            chooseMenuRow(*app, look.editTags);
            const Item panel = app->waitFor(QStringLiteral("tagQuickPopoverPanel"));
            check(std::abs(panel.rect.left() - at.x()) <= 3, QStringLiteral("the panel is not at the pointer: ") + panel.describe());
            app->waitFor(QStringLiteral("selectedChip_home"));
            app->click(QStringLiteral("candidate_work"));
            app->waitFor(QStringLiteral("selectedChip_work"));
            shot(j, QStringLiteral("07-library-edit-tags"));
            app->click(QStringLiteral("tagQuickPopoverDone"));
            app->waitGone(QStringLiteral("tagQuickPopover"));
            app->click(QStringLiteral("modeTab_cardGrid"));
            // The list's tag edit keeps Cake's updated time, and with it the
            // picture; the cards built again are answered from memory.
            app->waitUntil([&](const ItemMap& m) {
                return cardPictureInk(j, m, cakeId).value_or(0) > 20 && cardPictureInk(j, m, memoId).value_or(0) > 20 &&
                       cardPictureInk(j, m, planId).value_or(0) > 20;
            }, QStringLiteral("the pictures of Cake, Memo and Plan"));
            shot(j, QStringLiteral("08-cake-tagged"));
            app->click(QStringLiteral("modeTab_titles"));
            app->click(waitForTitleRow(*app, QStringLiteral("Cake")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == u"Cake"; });
            app->waitUntil([](const ItemMap& m) { return texts(m, QStringLiteral("tagChipName")) == QStringList{"home", "work"}; },
                           QStringLiteral("Cake's header chips home, work"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the index and the stored documents hold the lists", [&] {
            const VaultDump dump = readVault(folder, kPassword);
            int seen = 0;
            for (const Json& n : dump.notes()) {
                const QString title = QString::fromStdString(n.value("title", ""));
                if (title != QLatin1String("Loose") && title != QLatin1String("Cake")) continue;
                ++seen;
                SCOPED_TRACE(title.toStdString());
                EXPECT_EQ(jsonTexts(n["tags"]), (QStringList{"home", "work"}));
                // The stored document's assignments, in order.
                const Json section = n.value("documentTags", Json::object());
                QStringList assigned;
                for (const Json& a : section.value("assignments", Json::array())) assigned << QString::fromStdString(a.value("tag_id", ""));
                EXPECT_EQ(assigned, (QStringList{"home", "work"})) << json::dumpString(section).toStdString();
            }
            EXPECT_EQ(seen, 2);
        });
        app = &j.start();
        j.step("after a restart Loose's header shows home, work", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, QStringLiteral("Loose")));
            app->waitUntil([](const ItemMap& m) { return texts(m, QStringLiteral("tagChipName")) == QStringList{"home", "work"}; },
                           QStringLiteral("the header's chips home, work after the restart"));
            shot(j, QStringLiteral("09-after-restart"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, QuickTagsJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::quick_tags
