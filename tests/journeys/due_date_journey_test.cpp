// A task's due date as a user sets it: the due control at the end of the
// task's line opens the dialog on a new due date an hour ahead with an hour's
// reminder; a day tapped in its calendar, 18:30 from the time chip's picker and
// "15 minutes before" from its menu come back on the line; opened again it
// shows them with Clear; in Chinese the menu's "不提醒" is kept, and "清空"
// takes the due date off the line.
#include "journeys/journey.h"

#include <QtCore/QDate>
#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace journeys::due_date {

const QString kPassword = QStringLiteral("stamps-on-the-shelf-3");

std::optional<Item> dueChip(const ItemMap& m) { return m.shown(QStringLiteral("taskDueChip")); }

// The dialog's calendar brought to the month of `day` and the day tapped.
void tapDay(AppRun& app, const QDate& day) {
    const QString cell = QStringLiteral("dueDay_") + day.toString(Qt::ISODate);
    if (!app.map().shown(cell) || !app.map().shown(cell)->visible) app.click(QStringLiteral("dueMonthNext"));
    app.click(cell);
    app.waitFor(cell, [](const Item& i) { return i.checked == true; });
}

void openTheDialog(AppRun& app) {
    app.waitUntil([](const ItemMap& m) { return dueChip(m).has_value(); }, QStringLiteral("the task's due control"));
    app.click(*dueChip(app.map()));
    app.waitFor(QStringLiteral("dueDatePickerDialog"));
    app.waitFor(QStringLiteral("dueConfirm"));
}

TEST(DueDateJourney, FromATasksLineInEnglishAndChinese) {
    Journey j;
    const auto shoot = [&j](const char* name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    // At noon a new due date is 13:00 of the same day.
    const QDate today = QDate::currentDate();
    const QDate tomorrow = today.addDays(1);
    const QString onLine = tomorrow.toString(QStringLiteral("MM-dd")) + QStringLiteral(" 18:30");
    j.run([&] {
        AppRun* app = &j.start(clockAtNoonOf(today));
        j.step("a task in a new note", [&] {
            createVault(*app, QStringLiteral("Errands"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Buy stamps"));
            app->key(QStringLiteral("ctrl+t"));
            app->waitUntil([](const ItemMap& m) {
                for (int i = 0; i < 8; ++i) {
                    const std::optional<Item> b = m.shown(QStringLiteral("editorBlock%1").arg(i));
                    if (b && b->kind == QStringLiteral("task") && b->text == QStringLiteral("Buy stamps")) return true;
                }
                return false;
            }, QStringLiteral("Buy stamps is a task"));
        });
        j.step("the due control proposes 13:00 with an hour's reminder", [&] {
            openTheDialog(*app);
            app->waitFor(QStringLiteral("dialogTitle"), [](const Item& i) { return i.text == QStringLiteral("Set Due Date"); });
            app->waitFor(QStringLiteral("dueTimeChip"), [](const Item& i) { return i.text == QStringLiteral("13:00"); });
            app->waitFor(QStringLiteral("dueReminderMenu"), [](const Item& i) { return i.text == QStringLiteral("1 hour before"); });
            check(!app->map().shown(QStringLiteral("dueClear")), QStringLiteral("no Clear for a task without a due date"));
            app->waitFor(QStringLiteral("dueDay_") + today.toString(Qt::ISODate), [](const Item& i) { return i.checked == true; });
        });
        j.step("tomorrow, 18:30, 15 minutes before", [&] {
            tapDay(*app, tomorrow);
            app->click(QStringLiteral("dueTimeChip"));
            app->waitFor(QStringLiteral("dueTimePopup"));
            app->click(QStringLiteral("dueHour_18"));
            app->click(QStringLiteral("dueMinute_30"));
            app->waitFor(QStringLiteral("dueTimeInput"), [](const Item& i) { return i.text == QStringLiteral("18:30"); });
            shoot("due-time-picker-en");
            app->click(QStringLiteral("dueTimeOk"));
            app->waitFor(QStringLiteral("dueTimeChip"), [](const Item& i) { return i.text == QStringLiteral("18:30"); });
            app->click(QStringLiteral("dueReminderMenu"));
            app->waitFor(QStringLiteral("dueReminderOption_2"), [](const Item& i) { return i.text == QStringLiteral("15 minutes before"); });
            shoot("due-reminder-menu-en");
            app->click(QStringLiteral("dueReminderOption_2"));
            app->waitFor(QStringLiteral("dueReminderMenu"), [](const Item& i) { return i.text == QStringLiteral("15 minutes before"); });
            app->waitUntil([](const ItemMap& m) { return !m.shown(QStringLiteral("dueReminderOption_2")); },
                           QStringLiteral("the menu closed"));
            shoot("due-date-dialog-en");
            app->click(QStringLiteral("dueConfirm"));
            app->waitGone(QStringLiteral("dueDatePickerDialog"));
            app->waitUntil([&](const ItemMap& m) { return dueChip(m) && dueChip(m)->text == onLine; },
                           QStringLiteral("the line shows ") + onLine);
        });
        j.step("opened again: the day, the time, the offset and Clear", [&] {
            openTheDialog(*app);
            app->waitFor(QStringLiteral("dueDay_") + tomorrow.toString(Qt::ISODate), [](const Item& i) { return i.checked == true; });
            app->waitFor(QStringLiteral("dueTimeChip"), [](const Item& i) { return i.text == QStringLiteral("18:30"); });
            app->waitFor(QStringLiteral("dueReminderMenu"), [](const Item& i) { return i.text == QStringLiteral("15 minutes before"); });
            app->waitFor(QStringLiteral("dueClear"), [](const Item& i) { return i.text == QStringLiteral("Clear"); });
            app->click(QStringLiteral("dueCancel"));
            app->waitGone(QStringLiteral("dueDatePickerDialog"));
        });
        j.step("in Chinese: no reminder, then cleared", [&] {
            switchToChinese(*app);
            openTheDialog(*app);
            app->waitFor(QStringLiteral("dialogTitle"), [](const Item& i) { return i.text == QStringLiteral("设置截止日期"); });
            app->waitFor(QStringLiteral("dueReminderMenu"), [](const Item& i) { return i.text == QStringLiteral("提前 15 分钟"); });
            app->click(QStringLiteral("dueReminderMenu"));
            app->waitFor(QStringLiteral("dueReminderOption_0"), [](const Item& i) { return i.text == QStringLiteral("不提醒"); });
            // The last of the seven whole in the window, not cut off at its edge.
            app->waitFor(QStringLiteral("dueReminderOption_6"), [](const Item& i) {
                return i.text == QStringLiteral("提前 1 天") && i.rect.height() >= 30;
            });
            shoot("due-reminder-menu-zh");
            app->click(QStringLiteral("dueReminderOption_0"));
            app->waitFor(QStringLiteral("dueReminderMenu"), [](const Item& i) { return i.text == QStringLiteral("不提醒"); });
            app->waitUntil([](const ItemMap& m) { return !m.shown(QStringLiteral("dueReminderOption_0")); },
                           QStringLiteral("the menu closed"));
            app->click(QStringLiteral("dueTimeChip"));
            app->waitFor(QStringLiteral("dueTimePopup"));
            shoot("due-time-picker-zh");
            app->click(QStringLiteral("dueTimeCancel"));
            app->waitUntil([](const ItemMap& m) { return !m.shown(QStringLiteral("dueTimePopup")); },
                           QStringLiteral("the picker closed"));
            shoot("due-date-dialog-zh");
            app->click(QStringLiteral("dueConfirm"));
            app->waitGone(QStringLiteral("dueDatePickerDialog"));
            app->waitUntil([&](const ItemMap& m) { return dueChip(m) && dueChip(m)->text == onLine; },
                           QStringLiteral("the line keeps ") + onLine);
            openTheDialog(*app);
            app->waitFor(QStringLiteral("dueReminderMenu"), [](const Item& i) { return i.text == QStringLiteral("不提醒"); });
            app->click(QStringLiteral("dueClear"));
            app->waitGone(QStringLiteral("dueDatePickerDialog"));
            app->waitUntil([](const ItemMap& m) { return dueChip(m) && dueChip(m)->text.isEmpty(); },
                           QStringLiteral("the line has no due date"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::due_date
