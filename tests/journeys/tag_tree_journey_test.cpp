// A vault with tagged notes, as a new user meets the sidebar's trees: Tags,
// Hierarchy shows the tag tree with its counts; a note row dragged onto a tag
// carries that tag after a restart; a tag dropped on another with Ctrl held
// moves under it; Library, Date Tree shows years, months and days; and a
// dragged sidebar width comes back after a restart.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDate>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::tag_tree {

const QString kPassword = QStringLiteral("tulips-in-rows-7");

// Press, held until the tree lifts the row (its long press needs the
// pointer still on the row when it ends, however late a busy application
// gets to the press), moved over the target in steps, and released once the
// lifted row has followed the pointer there; `ctrl` is held from before the
// press to after the release.
void dragOnto(Journey& j, AppRun& app, const Item& from, const Item& to, bool ctrl) {
    const QPoint a = from.centre(), b = to.centre();
    if (ctrl) xdo(j, {QStringLiteral("keydown"), QStringLiteral("ctrl")});
    pointerTo(j, from, a);
    xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    app.waitFor(QStringLiteral("tagDragProxy"));
    for (int i = 1; i <= 8; ++i) {
        pointerTo(j, from, a + (b - a) * i / 8);
        QThread::msleep(40);
    }
    // The lifted row rides level with the pointer.
    app.waitUntil(
        [&](const ItemMap& m) {
            const std::optional<Item> proxy = m.shown(QStringLiteral("tagDragProxy"));
            return proxy && proxy->rect.center().y() >= to.rect.top() && proxy->rect.center().y() <= to.rect.bottom();
        },
        QStringLiteral("the lifted row over ") + to.name);
    xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
    if (ctrl) xdo(j, {QStringLiteral("keyup"), QStringLiteral("ctrl")});
}

bool countIs(const ItemMap& m, const QString& tag, const QString& count) {
    const std::optional<Item> c = m.shown(QStringLiteral("tagCount_") + tag);
    return c && c->text == count;
}

TEST(TagTreeJourney, TreesShowTheVaultAndDragsChangeItOverRestarts) {
    Journey j;
    // Every start runs at noon of this day, so that a run across a midnight
    // still finds the notes under today in the date tree.
    const QDate today = QDate::currentDate();
    const QMap<QString, QString> onToday = clockAtNoonOf(today);
    j.run([&] {
        AppRun* app = &j.start(onToday);
        const QString folder = j.folders().vault(QStringLiteral("Tags"));
        j.step("create the vault and fill it with tagged notes", [&] {
            createVault(*app, QStringLiteral("Tags"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("tag_vault_fixture_helper"), folder, kPassword, {}, onToday);
        });
        app = &j.start(onToday);
        j.step("Tags, Hierarchy shows the tree with its counts", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("activity_tags"));
            app->waitFor(QStringLiteral("tagSubViewTab_hierarchy"));
            app->waitUntil([](const ItemMap& m) {
                return countIs(m, "(Untagged)", "1") && countIs(m, "work", "1/2") && countIs(m, "home", "1");
            }, QStringLiteral("the tree's roots with their counts"));
            app->click(QStringLiteral("tagNode_work"));
            app->waitFor(QStringLiteral("tagTreeNote_Memo"));
            app->waitFor(QStringLiteral("tagNode_2024"));
        });
        j.step("the Memo row dragged onto home", [&] {
            dragOnto(j, *app, app->waitFor(QStringLiteral("tagTreeNote_Memo")), app->waitFor(QStringLiteral("tagNode_home")), false);
            app->waitUntil([](const ItemMap& m) { return countIs(m, "home", "2"); }, QStringLiteral("home counts Memo"));
        });
        j.step("home dropped on work with Ctrl held", [&] {
            dragOnto(j, *app, app->waitFor(QStringLiteral("tagNode_home")), app->waitFor(QStringLiteral("tagNode_work")), true);
            app->waitUntil([](const ItemMap& m) {
                const auto work = m.shown(QStringLiteral("tagNode_work"));
                const auto home = m.shown(QStringLiteral("tagNode_home"));
                return work && home && home->rect.left() > work->rect.left() && countIs(m, "work", "0/3");
            }, QStringLiteral("home under work"));
        });
        j.step("Library, Date Tree shows years, months and days", [&] {
            app->click(QStringLiteral("activity_library"));
            app->click(QStringLiteral("modeTab_dateTree"));
            const QString year = QStringLiteral("Y%1").arg(today.year());
            app->click(QStringLiteral("dateTreeRow_") + year);
            app->click(QStringLiteral("dateTreeRow_") + year + QStringLiteral("-M%1").arg(today.month()));
            app->click(QStringLiteral("dateTreeRow_D") + today.toString(QStringLiteral("yyyy-MM-dd")));
            app->waitFor(QStringLiteral("dateTreeNote_Plan"));
        });
        j.step("the sidebar dragged 100 px wider", [&] {
            const Item handle = app->waitFor(QStringLiteral("sidebarResizeHandle"));
            const int before = app->waitFor(QStringLiteral("sidebar")).rect.width();
            const QString w = QString::number(handle.window);
            const QPoint a = handle.centre();
            j.desktop().xdo({"mousemove", "--window", w, QString::number(a.x()), QString::number(a.y()), "mousedown", "1"});
            for (int i = 1; i <= 10; ++i) {
                j.desktop().xdo({"mousemove", "--window", w, QString::number(a.x() + i * 10), QString::number(a.y())});
                QThread::msleep(30);
            }
            j.desktop().xdo({"mouseup", "1"});
            app->waitUntil([before](const ItemMap& m) {
                const auto s = m.shown(QStringLiteral("sidebar"));
                return s && s->rect.width() == before + 100;
            }, QStringLiteral("a sidebar 100 px wider"));
            EXPECT_EQ(quit(*app), 0);
        });
        app = &j.start(onToday);
        j.step("after a restart: the width, Memo's tag and home under work", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitUntil([](const ItemMap& m) {
                const auto s = m.shown(QStringLiteral("sidebar"));
                return s && s->rect.width() == 480;
            }, QStringLiteral("the sidebar at 480 px"));
            app->click(QStringLiteral("activity_tags"));
            app->waitUntil([](const ItemMap& m) { return countIs(m, "work", "0/3"); }, QStringLiteral("work with home below it"));
            EXPECT_EQ(quit(*app), 0);
        });
        const VaultDump dump = readVault(folder, kPassword);
        bool memo = false;
        for (const Json& n : dump.notes()) {
            if (n.value("title", "") != "Memo") continue;
            memo = true;
            QStringList tags;
            for (const Json& t : n["tags"]) tags << QString::fromStdString(t.get<std::string>());
            EXPECT_EQ(tags, QStringList({"work", "home"}));
        }
        EXPECT_TRUE(memo);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::tag_tree
