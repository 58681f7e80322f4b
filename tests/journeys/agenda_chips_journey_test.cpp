// The agenda's chips as a user meets them in a vault with reminders due: a
// card's snooze says so; in the edit mode the time chip's popover takes a
// typed time and the repeat chip's a custom rule with two weekdays, each
// shown on the row at once; a click on Done outside the popover closes it
// and saves; after a restart, in Chinese, both popovers open on what was
// saved and Escape closes them.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDate>
#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace journeys::agenda_chips {

const QString kPassword = QStringLiteral("chips-under-the-lamp-7");

std::optional<Item> card(const ItemMap& m, const QString& title) {
    return shownWithText(m, QStringLiteral("agendaCardTitle"), title);
}

// The number of the edit mode's row whose title field shows `title`.
int rowOf(AppRun& app, const QString& title) {
    int found = -1;
    app.waitUntil([&](const ItemMap& m) {
        const std::optional<Item> field = shownWithText(m, QStringLiteral("agendaEditTitleField"), title);
        if (!field) return false;
        for (int i = 0; i < 40; ++i) {
            const std::optional<Item> row = m.shown(QStringLiteral("agendaEditRow_%1").arg(i));
            if (row && row->visible && row->rect.contains(field->centre())) {
                found = i;
                return true;
            }
        }
        return false;
    }, QStringLiteral("the edit mode's row of ") + title);
    return found;
}

TEST(AgendaChipsJourney, SnoozeFromACardThenTheTimeAndRepeatPopoversAndARestartInChinese) {
    Journey j;
    const auto shoot = [&j](const char* name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    const QMap<QString, QString> onToday = clockAtNoonOf(QDate::currentDate());
    const QString water = QStringLiteral("Water plants");
    j.run([&] {
        AppRun* app = &j.start(onToday);
        const QString folder = j.folders().vault(QStringLiteral("Chips"));
        j.step("create the vault and fill it with reminders", [&] {
            app->waitFor(QStringLiteral("brandTagline"));
            createVault(*app, QStringLiteral("Chips"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("agenda_vault_fixture_helper"), folder, kPassword, {}, onToday);
        });
        app = &j.start(onToday);
        j.step("a card's snooze moves it an hour on and says so", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("reminderBell"));
            app->waitUntil([&](const ItemMap& m) { return card(m, water).has_value(); }, QStringLiteral("Water plants' card"));
            const Item plants = *card(app->settledMap(), water);
            pointerTo(j, plants, plants.centre());
            app->click(QStringLiteral("agendaSnooze_water-plants"));
            app->waitUntil([](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), QStringLiteral("In 1 hour")).has_value(); },
                           QStringLiteral("the snooze menu"));
            const qint64 mark = app->passingMark();
            app->click(*shownWithText(app->settledMap(), QStringLiteral("rowLabel"), QStringLiteral("In 1 hour")));
            app->waitForPassing(QStringLiteral("snackBar"), QStringLiteral("Reminder snoozed"), mark);
            shoot("snoozed-en");
        });
        j.step("the time chip's popover takes a typed time", [&] {
            app->click(QStringLiteral("agendaEdit"));
            app->waitFor(QStringLiteral("agendaQuickEditor"));
            const int row = rowOf(*app, water);
            app->click(QStringLiteral("agendaEditTime_%1").arg(row));
            app->waitFor(QStringLiteral("timeChipPopoverHeader"));
            app->waitFor(QStringLiteral("timeChipQuick_3"), [](const Item& i) { return i.text == QStringLiteral("+1W"); });
            app->click(QStringLiteral("timeChipTimeFieldInput"));
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("9pm"));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("timeChipPopoverHeader"), [](const Item& i) { return i.text == QStringLiteral("Today 21:00"); });
            app->waitFor(QStringLiteral("agendaEditDoneLabel"), [](const Item& i) { return i.text == QStringLiteral("Done (1)"); });
            shoot("time-popover-en");
            // A second tap of its chip closes it.
            app->click(QStringLiteral("agendaEditTime_%1").arg(row));
            app->waitUntil([](const ItemMap& m) { return !m.shown(QStringLiteral("timeChipPopoverHeader")); },
                           QStringLiteral("the time popover closed"));
        });
        j.step("the repeat chip's popover: Custom on Monday and Wednesday, then Done outside it saves", [&] {
            const int row = rowOf(*app, water);
            app->click(QStringLiteral("agendaEditRepeat_%1").arg(row));
            app->click(QStringLiteral("repeatChipRow_custom"));
            app->click(QStringLiteral("repeatChipDay_1"));
            app->click(QStringLiteral("repeatChipDay_3"));
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> mon = m.shown(QStringLiteral("repeatChipDay_1"));
                const std::optional<Item> wed = m.shown(QStringLiteral("repeatChipDay_3"));
                return mon && wed && mon->checked == true && wed->checked == true &&
                       shownWithText(m, QStringLiteral("repeatChipEndText"), QStringLiteral("Never ends"));
            }, QStringLiteral("Monday and Wednesday ticked"));
            shoot("repeat-popover-en");
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("agendaEditDone"));
            app->waitForPassing(QStringLiteral("snackBar"), QStringLiteral("Saved 1 changes"), mark);
            app->waitUntil([&](const ItemMap& m) { return !m.shown(QStringLiteral("repeatChipRow_custom")) && card(m, water); },
                           QStringLiteral("the popover gone and the agenda back"));
            EXPECT_EQ(quit(*app), 0);
        });
        QMap<QString, QString> inChinese = onToday;
        inChinese.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        app = &j.start(inChinese);
        j.step("after a restart, in Chinese, the popovers open on what was saved", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("reminderBell"));
            app->waitUntil([&](const ItemMap& m) { return card(m, water).has_value(); }, QStringLiteral("Water plants in Chinese"));
            app->click(QStringLiteral("agendaEdit"));
            app->waitFor(QStringLiteral("agendaQuickEditor"));
            const int row = rowOf(*app, water);
            app->click(QStringLiteral("agendaEditTime_%1").arg(row));
            app->waitFor(QStringLiteral("timeChipPopoverHeader"), [](const Item& i) { return i.text == QStringLiteral("今天 21:00"); });
            app->waitFor(QStringLiteral("timeChipAllDay"), [](const Item& i) { return i.text == QStringLiteral("全天"); });
            shoot("time-popover-zh");
            app->key(QStringLiteral("Escape"));
            app->waitUntil([](const ItemMap& m) { return !m.shown(QStringLiteral("timeChipPopoverHeader")); },
                           QStringLiteral("Escape closed the time popover"));
            app->click(QStringLiteral("agendaEditRepeat_%1").arg(row));
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> custom = m.shown(QStringLiteral("repeatChipRow_custom"));
                const std::optional<Item> mon = m.shown(QStringLiteral("repeatChipDay_1"));
                const std::optional<Item> tue = m.shown(QStringLiteral("repeatChipDay_2"));
                const std::optional<Item> wed = m.shown(QStringLiteral("repeatChipDay_3"));
                return custom && custom->visible && custom->text == QStringLiteral("自定义") && custom->checked == true && mon &&
                       mon->checked == true && mon->text == QStringLiteral("一") && tue && tue->checked == false && wed &&
                       wed->checked == true && shownWithText(m, QStringLiteral("repeatChipEndButton"), QStringLiteral("结束日期"));
            }, QStringLiteral("自定义 with 一 and 三"));
            shoot("repeat-popover-zh");
            app->key(QStringLiteral("Escape"));
            app->waitUntil([](const ItemMap& m) { return !m.shown(QStringLiteral("repeatChipRow_custom")); },
                           QStringLiteral("Escape closed the repeat popover"));
            app->click(QStringLiteral("agendaEditCancel"));
            app->waitFor(QStringLiteral("agendaToday"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::agenda_chips
