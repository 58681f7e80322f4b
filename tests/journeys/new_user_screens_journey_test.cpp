// What a new user reads and where the caret goes. Writing at the bottom of a
// long note: Enter on an empty bullet leaves the list, a code block and a
// table put in there stay in sight with the caret, a link's card goes when
// the pointer leaves the window, and Return answers the quit question; the
// program prints no debug lines. In English and in Chinese: the card grid's
// two centred columns, menus and the settings, vault center and tag center
// rails with every label whole, the settings rows of the greeting, the mini
// toolbar, the window layout and the vault unlock mode, the toolbox tabs'
// names, and the vault center's result over it enlarged.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtGui/QColor>

namespace journeys::new_user_screens {

const QString kPassword = QStringLiteral("whole-labels-42");

// The block holding the caret, shown in the editor's sight with a line of it.
std::optional<Item> caretInSight(const ItemMap& m) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.focus && b.rect.height() >= 16) return b;
    }
    return std::nullopt;
}

// The note's first line, which holds only the link (shown as the title it names).
std::optional<Item> linkBlock(const ItemMap& m) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text == QLatin1String("Target") && b.rect.height() >= 16) return b;
    }
    return std::nullopt;
}

QStringList debugLines(const QString& log) {
    QStringList out;
    for (const QString& l : log.split(QLatin1Char('\n'))) {
        if (l.startsWith(QLatin1String("debug "))) out << l;
    }
    return out;
}

TEST(NewUserScreensJourney, WritingAtTheBottomOfALongNote) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault and a note to link to", [&] {
            createVault(*app, QStringLiteral("Bottom"), kPassword);
            newNoteWithBodyAndTitle(*app, QStringLiteral("Target"), QStringLiteral("the plan"));
        });
        j.step("a long note that starts with a link", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("[[Targ"));
            app->waitFor(QStringLiteral("wikiCompletionList"));
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("wikiCompletionList"));
            app->key(QStringLiteral("Return"));
            for (int i = 1; i <= 36; ++i) {
                app->type(QStringLiteral("line %1").arg(i));
                app->key(QStringLiteral("Return"));
            }
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> c = caretInSight(m);
                return c && QString(c->text).remove(QChar(0x200B)).isEmpty() && !linkBlock(m);
            }, QStringLiteral("the caret on an empty line at the bottom, the link scrolled away"));
        });
        // From the toolbar's list menu: a bullet, then a checklist item.
        const auto leavesTheList = [&](const QString& menuRow, const QString& kind, const QString& item, const QString& after) {
            app->click(QStringLiteral("toolbarHit_list"));
            chooseMenuRow(*app, menuRow);
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<Item> c = caretInSight(m);
                return c && c->kind == kind;
            }, QStringLiteral("the caret in a new ") + kind);
            app->type(item);
            app->key(QStringLiteral("Return"));
            app->key(QStringLiteral("Return"));
            app->type(after);
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<Item> c = caretInSight(m);
                if (!c || QString(c->text).remove(QChar(0x200B)) != after) return false;
                int items = 0;
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) items += b.kind == kind;
                return c->kind == QLatin1String("paragraph") && items == 1;
            }, after + QStringLiteral(" in a paragraph below the one ") + kind);
        };
        j.step("Enter on an empty bullet leaves the list", [&] {
            leavesTheList(QStringLiteral("Bullet List"), QStringLiteral("listItem"), QStringLiteral("milk"), QStringLiteral("after"));
        });
        j.step("Enter on an empty checklist item leaves the list", [&] {
            app->key(QStringLiteral("Return"));
            leavesTheList(QStringLiteral("Checklist"), QStringLiteral("task"), QStringLiteral("call Ann"), QStringLiteral("done"));
        });
        j.step("a code block put in at the bottom is in sight with the caret", [&] {
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("/"));
            app->click(QStringLiteral("slashRow_fenceCode"));
            app->waitGone(QStringLiteral("slashRow_fenceCode"));
            app->type(QStringLiteral("let x = 1"));
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> c = caretInSight(m);
                return c && c->text == QLatin1String("let x = 1");
            }, QStringLiteral("the code typed where it shows"));
            app->key(QStringLiteral("Down"));
        });
        j.step("a table put in at the bottom is in sight with the caret", [&] {
            for (int i = 0; i < 12; ++i) {
                app->type(QStringLiteral("more %1").arg(i));
                app->key(QStringLiteral("Return"));
            }
            app->type(QStringLiteral("/"));
            app->click(QStringLiteral("slashRow_table"));
            app->click(QStringLiteral("insertButton"));
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> cell = m.shown(QStringLiteral("tableCell_1_1"));
                return cell && cell->rect.height() >= 16 && caretInSight(m);
            }, QStringLiteral("the new table and the caret below it in sight"));
        });
        j.step("a link's card goes when the pointer leaves the window", [&] {
            app->key(QStringLiteral("ctrl+Home"));
            const Item link = *linkBlock(app->waitUntil([](const ItemMap& m) { return linkBlock(m).has_value(); },
                                                        QStringLiteral("the link back in sight")));
            pointerTo(j, link, link.rect.topLeft() + QPoint(24, link.rect.height() / 2));
            app->waitFor(QStringLiteral("linkCard"));
            // The screen's corner lies outside the window.
            xdo(j, {QStringLiteral("mousemove"), QStringLiteral("2"), QStringLiteral("2")});
            app->waitGone(QStringLiteral("linkCard"));
        });
        j.step("Return in the quit question quits", [&] {
            app->click(QStringLiteral("explorerSearchField"));
            app->waitFor(QStringLiteral("explorerSearchField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+q"));
            app->waitFor(QStringLiteral("quitConfirm"));
            app->key(QStringLiteral("Return"));
            EXPECT_EQ(app->waitForExit(90000), 0);
        });
        EXPECT_EQ(debugLines(app->log()), QStringList());
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Bottom")), kPassword);
        ASSERT_EQ(vault.notes().size(), 2);
    });
}

struct Look {
    const char* name;
    const char* locale;
    QString copyLink, manageTags, links, vaultUnlock, rebuilt;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Copy Internal Link"), QStringLiteral("Manage Tags..."), QStringLiteral("Links"),
         QStringLiteral("Vault Unlock Mode"), QStringLiteral("Index rebuilt (4 entries)")},
        {"chinese", "zh", QStringLiteral("复制内部链接"), QStringLiteral("管理标签..."), QStringLiteral("链接"),
         QStringLiteral("库解锁方式"), QStringLiteral("索引已重建（4 条记录）")},
    };
    return all;
}

void PrintTo(const Look& look, std::ostream* out) { *out << look.name; }

class NewUserScreensJourney : public ::testing::TestWithParam<Look> {};

TEST_P(NewUserScreensJourney, LabelsShowWholeAndResultsShowOverTheirDialogs) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString folder = j.folders().vault(QStringLiteral("Whole"));
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty())
            j.desktop().screenshot(dir + QStringLiteral("/screens_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    const auto noneCut = [](AppRun& app, const QString& container) {
        app.waitFor(container);
        const QStringList cut = cutTextsIn(app.settledMap(), container);
        check(cut.isEmpty(), container + QStringLiteral(" cuts: ") + cut.join(QStringLiteral(" | ")));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault filled with tagged notes", [&] {
            createVault(*app, QStringLiteral("Whole"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillTagVault(folder, kPassword);
        });
        app = &j.start();
        j.step("the card grid: two columns, centred", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("modeTab_cardGrid"));
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> grid = m.shown(QStringLiteral("noteCardGrid"));
                const QList<Item> cards = m.shownWithPrefix(QStringLiteral("card_"));
                if (!grid || cards.size() < 2) return false;
                const Item& a = cards[0];
                const Item& b = cards[1];
                const bool sideBySide = a.rect.top() == b.rect.top() && a.rect.left() != b.rect.left();
                const int left = std::min(a.rect.left(), b.rect.left()) - grid->rect.left();
                const int right = grid->rect.right() - std::max(a.rect.right(), b.rect.right());
                return sideBySide && std::abs(left - right) <= 2;
            }, QStringLiteral("two cards side by side, as far from either edge"));
            shot("cards");
        });
        j.step("the note menu shows every label whole", [&] {
            app->click(QStringLiteral("modeTab_titles"));
            const Item row = waitForTitleRow(*app, QStringLiteral("Plan"));
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), look.copyLink).has_value(); },
                           QStringLiteral("the menu's ") + look.copyLink);
            noneCut(*app, QStringLiteral("frostedMenuPanel"));
            shot("note_menu");
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("frostedMenuPanel"));
        });
        j.step("the tag center's sidebar shows its title and tools whole", [&] {
            app->click(QStringLiteral("activity_tags"));
            const Item home = app->waitFor(QStringLiteral("tagNode_home"));
            app->rightClickAt(home, home.centre() - home.rect.topLeft());
            noneCut(*app, QStringLiteral("frostedMenuPanel"));
            chooseMenuRow(*app, look.manageTags);
            app->waitFor(QStringLiteral("tagCenterBatchAi"));
            noneCut(*app, QStringLiteral("tagCenterSidebar"));
            shot("tag_center");
            app->click(QStringLiteral("tagCenterClose"));
            app->waitGone(QStringLiteral("tagCenterSidebar"));
            app->click(QStringLiteral("activity_library"));
        });
        j.step("the settings rail shows every section whole, and the new rows are there", [&] {
            app->click(QStringLiteral("activitySettings"));
            const Item unlock = app->waitFor(QStringLiteral("settingsVaultUnlockMode"));
            check(unlock.text == look.vaultUnlock, QStringLiteral("the first row reads ") + unlock.text);
            check(app->settledMap().shown(QStringLiteral("settingsVaultCenter")).has_value() ||
                      !app->settledMap().all(QStringLiteral("settingsVaultCenter")).isEmpty(),
                  QStringLiteral("no vault center row"));
            noneCut(*app, QStringLiteral("settingsRail"));
            shot("settings_security");
            app->click(QStringLiteral("settingsNav_editor"));
            app->waitFor(QStringLiteral("settingsDailyGreeting"));
            check(!app->settledMap().all(QStringLiteral("settingsMiniToolbar")).isEmpty(), QStringLiteral("no mini toolbar row"));
            noneCut(*app, QStringLiteral("settingsRail"));
            shot("settings_editor");
            app->click(QStringLiteral("settingsNav_appearance"));
            scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsRememberWindowLayout"));
            noneCut(*app, QStringLiteral("settingsRail"));
            shot("settings_appearance");
            app->click(QStringLiteral("settingsNav_security"));
            app->click(QStringLiteral("settingsVaultUnlockMode"));
            app->waitGone(QStringLiteral("settingsDialog"));
            app->waitFor(QStringLiteral("maintenancePanel"));
        });
        j.step("the vault center's rail shows every section whole; enlarged, its result shows over it", [&] {
            noneCut(*app, QStringLiteral("maintenanceRail"));
            app->click(QStringLiteral("maintenanceMaximize"));
            app->click(QStringLiteral("maintenanceNav_repair"));
            app->click(QStringLiteral("maintenanceRepairIndex"));
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("maintenanceConfirmYes"));
            // The tag vault's four notes.
            app->waitForPassing(QStringLiteral("snackBar"), look.rebuilt, mark);
            // While it still shows: drawn in its own dark colour over the center.
            // A map can list the snack before the frame that draws it is on
            // the screen (a loaded machine draws it late), so a grab counts
            // only after a map asked for once the snack was listed, and only
            // when the map after the grab still lists it. One that reads the
            // page is taken again after the next frame while the snack lasts:
            // a map written when no frame came in time shows an older one.
            const auto snackIn = [&](const ItemMap& m) {
                std::optional<Item> snack = m.shown(QStringLiteral("snackBar"));
                return snack && snack->text == look.rebuilt ? snack : std::nullopt;
            };
            QStringList grounds;
            bool dark = false;
            std::optional<Item> listed = snackIn(app->map());
            while (listed && !dark && grounds.size() < 3) {
                const std::optional<Item> drawn = snackIn(app->map());
                if (!drawn || drawn->rect != listed->rect) break;
                const QImage image = j.desktop().grabWindow(drawn->window);
                check(!image.isNull(), QStringLiteral("the window could not be grabbed"));
                const QColor at(image.pixel(drawn->rect.left() + 4, drawn->rect.center().y()));
                dark = at.lightnessF() < 0.4;
                listed = snackIn(app->map());
                if (!dark && listed && listed->rect == drawn->rect) grounds << at.name();
            }
            if (dark) shot("vault_center_result");
            check(dark || grounds.isEmpty(), QStringLiteral("the snack's ground is ") + grounds.join(QStringLiteral(", then ")));
            noneCut(*app, QStringLiteral("maintenanceRail"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("maintenancePanel"));
        });
        j.step("the toolbox tabs' names are in the interface's language", [&] {
            app->click(waitForTitleRow(*app, QStringLiteral("Plan")));
            app->click(QStringLiteral("edgeToolboxZone"));
            waitForToolboxOpen(*app);
            const Item tab = app->waitFor(QStringLiteral("toolboxTab_2"));
            pointerTo(j, tab, tab.centre());
            app->waitFor(QStringLiteral("toolboxTabTip_2"), [&](const Item& i) { return i.visible && i.text == look.links; });
            shot("toolbox_tip");
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(debugLines(app->log()), QStringList());
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, NewUserScreensJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::new_user_screens
