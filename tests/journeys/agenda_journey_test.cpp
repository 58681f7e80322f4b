// The agenda as a user meets it in a vault with reminders due: the signals
// bar's bell opens it with its groups; a reminder dismissed from its menu
// comes back with Undo; three picked by a long press and two taps are
// completed at once and come back with Undo all; the edit mode retitles one
// and adds one in a single save; the completed tab lists what was dealt
// with; and after a restart, in Chinese, the changes are there.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::agenda {

const QString kPassword = QStringLiteral("ferns-by-the-window-4");

std::optional<Item> card(const ItemMap& m, const QString& title) {
    return shownWithText(m, QStringLiteral("agendaCardTitle"), title);
}

TEST(AgendaJourney, GroupsUndoBatchEditModeCompletedTabAndARestart) {
    Journey j;
    const auto shoot = [&j](const char* name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    const QDate today = QDate::currentDate();
    const QMap<QString, QString> onToday = clockAtNoonOf(today);
    // On a Sunday the week's group ends with tomorrow.
    const bool thisWeekShown = today.dayOfWeek() != 7;
    j.run([&] {
        AppRun* app = &j.start(onToday);
        const QString folder = j.folders().vault(QStringLiteral("Due"));
        j.step("create the vault and fill it with reminders", [&] {
            app->waitFor(QStringLiteral("brandTagline"));
            createVault(*app, QStringLiteral("Due"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("agenda_vault_fixture_helper"), folder, kPassword, {}, onToday);
        });
        app = &j.start(onToday);
        j.step("the bell opens the agenda with every group", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("reminderBell"));
            app->waitUntil([&](const ItemMap& m) {
                for (const char* g : {"Needs Action", "Today", "Tomorrow"}) {
                    if (!shownWithText(m, QStringLiteral("agendaGroupTitle"), QString::fromLatin1(g))) return false;
                }
                if (thisWeekShown && !shownWithText(m, QStringLiteral("agendaGroupTitle"), QStringLiteral("This Week"))) return false;
                return card(m, QStringLiteral("Call")) && card(m, QStringLiteral("Report")) && card(m, QStringLiteral("Water plants"));
            }, QStringLiteral("the first groups with their reminders"));
            shoot("agenda-en");
            // Later lies below: the wheel brings it up, and back.
            const Item list = app->waitFor(QStringLiteral("agendaScroll"));
            pointerTo(j, list, list.centre());
            xdo(j, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("6"), QStringLiteral("5")});
            app->waitUntil([](const ItemMap& m) {
                return shownWithText(m, QStringLiteral("agendaGroupTitle"), QStringLiteral("Later")) && card(m, QStringLiteral("Taxes"));
            }, QStringLiteral("Later with Taxes"));
            shoot("agenda-later-en");
            xdo(j, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("6"), QStringLiteral("4")});
            app->waitUntil([](const ItemMap& m) { return card(m, QStringLiteral("Call")).has_value(); }, QStringLiteral("back at the top"));
        });
        j.step("dismissed from its menu, then Undo", [&] {
            const Item call = *card(app->settledMap(), QStringLiteral("Call"));
            app->rightClickAt(call, QPoint(10, call.rect.height() / 2));
            app->waitUntil([](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), QStringLiteral("Dismiss reminder")).has_value(); },
                           QStringLiteral("the menu's Dismiss entry"));
            app->click(*shownWithText(app->settledMap(), QStringLiteral("rowLabel"), QStringLiteral("Dismiss reminder")));
            app->waitUntil([](const ItemMap& m) {
                return !card(m, QStringLiteral("Call")) && shownWithText(m, QStringLiteral("snackAction"), QStringLiteral("Undo"));
            }, QStringLiteral("Call gone, Undo offered"));
            shoot("dismissed-en");
            app->click(QStringLiteral("snackAction"));
            app->waitUntil([](const ItemMap& m) { return card(m, QStringLiteral("Call")).has_value(); }, QStringLiteral("Call back"));
        });
        j.step("a long press picks one, two taps two more, Complete (3), then Undo all", [&] {
            const Item standup = *card(app->settledMap(), QStringLiteral("Standup"));
            pointerTo(j, standup, standup.centre());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            app->waitFor(QStringLiteral("agendaSelectionBar"));
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            app->click(*card(app->settledMap(), QStringLiteral("Dentist")));
            app->click(*card(app->settledMap(), QStringLiteral("Pay rent")));
            const Item complete = app->waitFor(QStringLiteral("agendaBatchComplete"), [](const Item&) { return true; });
            app->waitUntil([](const ItemMap& m) { return shownWithText(m, QStringLiteral("agendaBatchCompleteLabel"), QStringLiteral("Complete (3)")).has_value(); },
                           QStringLiteral("three picked"));
            shoot("selected-en");
            app->click(complete);
            app->waitUntil([](const ItemMap& m) {
                return !card(m, QStringLiteral("Standup")) && !card(m, QStringLiteral("Dentist")) && !card(m, QStringLiteral("Pay rent")) &&
                       shownWithText(m, QStringLiteral("snackBar"), QStringLiteral("3 reminders dismissed")) &&
                       shownWithText(m, QStringLiteral("snackAction"), QStringLiteral("Undo all"));
            }, QStringLiteral("three dismissed, Undo all offered"));
            shoot("batch-dismissed-en");
            app->click(QStringLiteral("snackAction"));
            app->waitUntil([](const ItemMap& m) {
                return card(m, QStringLiteral("Standup")) && card(m, QStringLiteral("Dentist")) && card(m, QStringLiteral("Pay rent"));
            }, QStringLiteral("all three back"));
        });
        j.step("the edit mode retitles one and adds one in one save", [&] {
            app->click(QStringLiteral("agendaEdit"));
            app->waitFor(QStringLiteral("agendaQuickEditor"));
            app->waitUntil([](const ItemMap& m) { return shownWithText(m, QStringLiteral("agendaEditTitleField"), QStringLiteral("Water plants")).has_value(); },
                           QStringLiteral("Water plants' title field"));
            app->click(*shownWithText(app->settledMap(), QStringLiteral("agendaEditTitleField"), QStringLiteral("Water plants")));
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("Water the ferns"));
            app->click(QStringLiteral("agendaEditorAddRow"));
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> typed = shownWithText(m, QStringLiteral("agendaEditTitleField"), QString());
                return typed && typed->focus;
            }, QStringLiteral("the new row's title, focused"));
            app->type(QStringLiteral("Buy milk"));
            app->waitUntil([](const ItemMap& m) { return shownWithText(m, QStringLiteral("agendaEditDoneLabel"), QStringLiteral("Done (2)")).has_value(); },
                           QStringLiteral("two changes pending"));
            shoot("edit-mode-en");
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("agendaEditDone"));
            app->waitForPassing(QStringLiteral("snackBar"), QStringLiteral("Saved 2 changes"), mark);
            app->waitUntil([](const ItemMap& m) { return card(m, QStringLiteral("Water the ferns")) && card(m, QStringLiteral("Buy milk")); },
                           QStringLiteral("the agenda with both"));
            shoot("saved-en");
        });
        j.step("the completed tab", [&] {
            app->click(QStringLiteral("agendaTab_completed"));
            // Every dismissal was undone: nothing is listed as dealt with.
            app->waitFor(QStringLiteral("agendaCompletedEmpty"));
            shoot("completed-en");
            app->click(QStringLiteral("agendaTab_upcoming"));
            app->waitFor(QStringLiteral("agendaToday"));
            EXPECT_EQ(quit(*app), 0);
        });
        QMap<QString, QString> inChinese = onToday;
        inChinese.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        app = &j.start(inChinese);
        j.step("after a restart, in Chinese, the changes are there", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("reminderBell"));
            app->waitUntil([](const ItemMap& m) {
                return shownWithText(m, QStringLiteral("agendaGroupTitle"), QStringLiteral("需要处理")) &&
                       card(m, QStringLiteral("Water the ferns")) && card(m, QStringLiteral("Buy milk")) &&
                       card(m, QStringLiteral("Call")) && !card(m, QStringLiteral("Water plants"));
            }, QStringLiteral("the agenda in Chinese with the saved changes"));
            shoot("agenda-zh");
            app->click(QStringLiteral("agendaEdit"));
            app->waitFor(QStringLiteral("agendaQuickEditor"));
            shoot("edit-mode-zh");
            app->click(QStringLiteral("agendaEditCancel"));
            app->waitFor(QStringLiteral("agendaToday"));
            // Dismissed from its card this time, and kept: the completed tab lists it.
            const Item taxes = *card(app->settledMap(), QStringLiteral("Pay rent"));
            pointerTo(j, taxes, taxes.centre());
            app->click(QStringLiteral("agendaDismiss_pay-rent"));
            app->waitUntil([](const ItemMap& m) { return !card(m, QStringLiteral("Pay rent")); }, QStringLiteral("Pay rent dismissed"));
            app->click(QStringLiteral("agendaTab_completed"));
            app->waitUntil([](const ItemMap& m) {
                return shownWithText(m, QStringLiteral("agendaCompletedLine"), QStringLiteral("1 已完成 / 已忽略")) &&
                       m.shown(QStringLiteral("agendaRestore_pay-rent"));
            }, QStringLiteral("Pay rent among the dismissed, with Restore"));
            shoot("completed-zh");
            app->click(QStringLiteral("agendaRestore_pay-rent"));
            app->waitFor(QStringLiteral("agendaCompletedEmpty"));
            app->click(QStringLiteral("agendaTab_upcoming"));
            app->waitUntil([](const ItemMap& m) { return card(m, QStringLiteral("Pay rent")).has_value(); }, QStringLiteral("Pay rent restored"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::agenda
