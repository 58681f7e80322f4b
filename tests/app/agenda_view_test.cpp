// The agenda drawn offscreen over a page of notes and a standalone store:
// its groups and cards, "Show all", a selection made with taps and
// completed from the bar, and the edit mode retitling and adding in one save.
#include "app/home_page/agenda/agenda_actions.h"
#include "app/home_page/agenda/agenda_controller.h"
#include "app/notes_app.h"
#include "models/note_model.h"
#include "services/notifications/reminder_store.h"
#include "support/coro.h"
#include "support/page_of_notes.h"
#include "support/quick_items.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"

#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace agenda_view_test {

using namespace shell_test;

const char* kScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property AgendaController agenda
    color: app.colors.surface
    AgendaView { anchors.fill: parent; app: win.app; agenda: win.agenda }
}
)";

class AgendaView : public ::testing::Test {
protected:
    void SetUp() override {
        timers->clock()->setMs(QDateTime(QDate(2027, 3, 10), QTime(12, 0)).toMSecsSinceEpoch());
        NotesApp::Options o;
        o.settings = &file.store;
        o.systemPrefersDark = [] { return false; };
        app = std::make_unique<NotesApp>(o);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        HomePageServices s;
        s.timers = timers;
        s.clock = timers->clock();
        page = std::make_unique<PageOfNotes>(s);
        runSync(ReminderStore::instance().init(vault.root, false));
        actions = std::make_unique<AgendaActions>(*page, []() -> QCoro::Task<void> { co_return; });
        agenda = std::make_unique<AgendaController>(*page, *actions, AgendaControllerHooks{});
    }
    void TearDown() override {
        root.reset();
        agenda.reset();
        actions.reset();
        ReminderStore::instance().dispose();
    }
    qint64 at(int dayOffset, int hour) const {
        return QDateTime(QDate(2027, 3, 10).addDays(dayOffset), QTime(hour, 0)).toMSecsSinceEpoch();
    }
    void standalone(const QString& id, qint64 startMs, const QString& title = {}) {
        StandaloneReminder r;
        r.id = id;
        r.title = title.isEmpty() ? id : title;
        r.startMs = startMs;
        runSync(ReminderStore::instance().create(r));
    }
    void show() {
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/AgendaScene.qml")));
        root.reset(component.createWithInitialProperties(
            {{"app", QVariant::fromValue(app.get())}, {"agenda", QVariant::fromValue(agenda.get())}, {"width", 420}, {"height", 900}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window()->show();
        pump();
    }
    // What a tap changed is laid out before the next one looks for its target.
    void settle() {
        pump();
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window()));
        pump();
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* item(const QString& name) const { return quick_items::find(window()->contentItem(), name); }
    QList<QQuickItem*> named(const QString& name) const {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == name && at->isVisible()) out << at;
            for (QQuickItem* c : at->childItems()) walk(c);
        };
        walk(window()->contentItem());
        return out;
    }
    QStringList texts(const QString& name) const {
        QStringList out;
        for (QQuickItem* i : named(name)) out << i->property("text").toString();
        return out;
    }
    void click(QQuickItem* it) {
        ASSERT_TRUE(it);
        // A second apart, as a person taps: quicker, two taps make a double click.
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(), 1000);
        settle();
    }
    QQuickItem* cardTitled(const QString& title) const {
        for (QQuickItem* i : named(QStringLiteral("agendaCardTitle"))) {
            if (i->property("text").toString() == title) return i;
        }
        return nullptr;
    }
    void typeText(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window(), *c);
    }
    bool waitForSnack(const QString& text) {
        return QTest::qWaitFor([&] { return page->snacks.contains(text); }, 10000);
    }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    RecordingScheduler system;
    SettingsFile file;
    ShellVault vault;
    std::unique_ptr<NotesApp> app;
    QQmlEngine engine;
    std::unique_ptr<PageOfNotes> page;
    std::unique_ptr<AgendaActions> actions;
    std::unique_ptr<AgendaController> agenda;
    std::unique_ptr<QObject> root;
};

TEST_F(AgendaView, GroupsInOrderWithTheirCardsAndShowAllAddsTwenty) {
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 0; i < 22; ++i) {
        NoteMeta m(QStringLiteral("Later %1").arg(i, 2, 10, QLatin1Char('0')));
        m.remindAtMs = at(30, 9) + i * 60'000;
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), m, QString());
    }
    NoteMeta fired(QStringLiteral("Call"));
    fired.remindAtMs = at(0, 10);
    fired.remindFiredMs = fired.remindAtMs;
    notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/call.md.enc"), fired, QString());
    page->notes = notes;
    standalone(QStringLiteral("pay-rent"), at(1, 9), QStringLiteral("Pay rent"));
    show();

    EXPECT_EQ(texts(QStringLiteral("agendaGroupTitle")), (QStringList{"Needs Action", "Tomorrow", "Later"}));
    EXPECT_TRUE(cardTitled(QStringLiteral("Call")));
    EXPECT_TRUE(cardTitled(QStringLiteral("Pay rent")));
    EXPECT_TRUE(cardTitled(QStringLiteral("Later 19")));
    EXPECT_FALSE(cardTitled(QStringLiteral("Later 20"))) << "twenty cards a group";
    // The button lies below the twenty cards.
    QQuickItem* list = item(QStringLiteral("agendaScroll"));
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    settle();
    QQuickItem* more = item(QStringLiteral("agendaShowAll"));
    ASSERT_TRUE(more);
    click(more);
    EXPECT_EQ(named(QStringLiteral("agendaCardTitle")).size(), 24) << "every card once the limit is 40";
    EXPECT_FALSE(item(QStringLiteral("agendaShowAll")));
    EXPECT_EQ(item(QStringLiteral("agendaToday"))->property("text").toString(), QStringLiteral("Wed, 3/10"));
}

TEST_F(AgendaView, TapsPickCardsAndTheBarCompletesThemWithUndoAll) {
    standalone(QStringLiteral("One"), at(0, 15));
    standalone(QStringLiteral("Two"), at(1, 9));
    standalone(QStringLiteral("Three"), at(1, 10));
    show();
    EXPECT_FALSE(item(QStringLiteral("agendaSelectionBar"))->isVisible());
    agenda->longPress(QStringLiteral("One"));
    settle();
    ASSERT_TRUE(item(QStringLiteral("agendaSelectionBar"))->isVisible());
    QQuickItem* two = cardTitled(QStringLiteral("Two"));
    ASSERT_TRUE(two);
    click(two);
    QQuickItem* three = cardTitled(QStringLiteral("Three"));
    click(three);
    EXPECT_EQ(item(QStringLiteral("agendaBatchCompleteLabel"))->property("text").toString(), QStringLiteral("Complete (3)"));
    EXPECT_TRUE(item(QStringLiteral("agendaBatchDelete"))->isVisible()) << "standalone ones are picked";
    click(cardTitled(QStringLiteral("Three")));
    EXPECT_EQ(item(QStringLiteral("agendaBatchCompleteLabel"))->property("text").toString(), QStringLiteral("Complete (2)"));
    click(cardTitled(QStringLiteral("Three")));

    click(item(QStringLiteral("agendaBatchComplete")));
    ASSERT_TRUE(waitForSnack(QStringLiteral("3 reminders dismissed")));
    ASSERT_TRUE(QTest::qWaitFor([&] { pump(1); return !cardTitled(QStringLiteral("One")); }, 10000));
    EXPECT_FALSE(item(QStringLiteral("agendaSelectionBar"))->isVisible()) << "the selection ends with the batch";
    ASSERT_TRUE(page->lastSnack);
    page->lastSnack->onAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !system.reasons.isEmpty() && system.reasons.last() == u"batch_undo_dismiss"; }, 10000));
    agenda->refresh();
    settle();
    EXPECT_TRUE(cardTitled(QStringLiteral("One")) && cardTitled(QStringLiteral("Two")) && cardTitled(QStringLiteral("Three")));
}

TEST_F(AgendaView, TheEditModeRetitlesAndAddsInOneSave) {
    standalone(QStringLiteral("water"), at(0, 16));
    show();
    click(item(QStringLiteral("agendaEdit")));
    ASSERT_TRUE(item(QStringLiteral("agendaQuickEditor")));
    EXPECT_FALSE(item(QStringLiteral("agendaEditDone"))->property("enabled").toBool()) << "nothing changed yet";
    QQuickItem* title = item(QStringLiteral("agendaEditTitleField"));
    ASSERT_TRUE(title);
    click(title);
    QTest::keyClick(window(), Qt::Key_End);
    typeText(" the ferns");
    settle();
    EXPECT_EQ(item(QStringLiteral("agendaEditDoneLabel"))->property("text").toString(), QStringLiteral("Done (1)"));
    click(item(QStringLiteral("agendaEditorAddRow")));
    typeText("Buy milk");
    settle();
    EXPECT_EQ(item(QStringLiteral("agendaEditDoneLabel"))->property("text").toString(), QStringLiteral("Done (2)"));
    click(item(QStringLiteral("agendaEditDone")));
    ASSERT_TRUE(waitForSnack(QStringLiteral("Saved 2 changes")));
    pump();
    EXPECT_FALSE(agenda->editMode());
    EXPECT_EQ(ReminderStore::instance().get(QStringLiteral("water"))->title, QStringLiteral("water the ferns"));
    bool milk = false;
    for (const StandaloneReminder& r : ReminderStore::instance().listAll()) milk = milk || r.title == u"Buy milk";
    EXPECT_TRUE(milk);
    EXPECT_TRUE(cardTitled(QStringLiteral("Buy milk")));
}

// A refresh of the agenda behind the edit mode (a note saved, the listed
// notes changed) while a title is being typed leaves that field and its keys.
TEST_F(AgendaView, ARefreshBehindTheEditModeLeavesTheTitleBeingTyped) {
    standalone(QStringLiteral("water"), at(0, 16));
    show();
    click(item(QStringLiteral("agendaEdit")));
    const QPointer<QQuickItem> title = item(QStringLiteral("agendaEditTitleField"));
    ASSERT_TRUE(title);
    click(title);
    QTest::keyClick(window(), Qt::Key_End);
    typeText(" the fern");
    agenda->refresh();
    settle();
    typeText("s");
    settle();
    ASSERT_TRUE(title) << "the rows were made again under the typing";
    EXPECT_TRUE(title->hasActiveFocus());
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("water the ferns"));
    click(item(QStringLiteral("agendaEditDone")));
    ASSERT_TRUE(waitForSnack(QStringLiteral("Saved 1 changes")));
    EXPECT_EQ(ReminderStore::instance().get(QStringLiteral("water"))->title, QStringLiteral("water the ferns"));
}

// The time chip's popover: typed time and date, a refused time, a quick
// button and the all-day box each reach the row at once and the popover
// stays; a second tap of the chip closes it. The repeat chip's: the custom
// pattern's days, an end picked and a press outside that closes it; Escape
// closes the time popover. One save writes what the popovers chose.
TEST_F(AgendaView, TheChipPopoversEditTheRowAtOnceAndCloseAsAskedThenOneSaveWritesIt) {
    standalone(QStringLiteral("water"), at(0, 16));
    show();
    click(item(QStringLiteral("agendaEdit")));
    const auto row = [&] { return agenda->session()->rows().first(); };
    const auto header = [&] { return item(QStringLiteral("timeChipPopoverHeader"))->property("text").toString(); };
    const auto enter = [&](const char* fieldName, const char* typed) {
        QQuickItem* input = item(QString::fromLatin1(fieldName) + QStringLiteral("Input"));
        ASSERT_TRUE(input);
        click(input);
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        typeText(typed);
        QTest::keyClick(window(), Qt::Key_Return);
        settle();
    };

    click(item(QStringLiteral("agendaEditTime_0")));
    ASSERT_TRUE(agenda->timePopover());
    EXPECT_EQ(header(), QStringLiteral("Today 16:00"));
    enter("timeChipTimeField", "9pm");
    EXPECT_EQ(header(), QStringLiteral("Today 21:00"));
    {
        // It hangs under its chip, which the change made anew.
        QQuickItem* chip = item(QStringLiteral("agendaEditTime_0"));
        const QPointF under = chip->mapToScene(QPointF(0, chip->height()));
        const QPointF top = item(QStringLiteral("timeChipPopoverHeader"))->mapToScene(QPointF(0, 0));
        EXPECT_NEAR(top.y(), under.y() + 4 + 12, 1.5);
        EXPECT_NEAR(top.x(), std::min(under.x(), window()->width() - 280.0 - 4) + 12, 1.5);
    }
    EXPECT_EQ(row().timeMs, at(0, 21)) << "the row has it at once";
    EXPECT_TRUE(row().isModified);
    enter("timeChipTimeField", "930");
    EXPECT_EQ(item(QStringLiteral("timeChipTimeFieldInput"))->property("text").toString(), QStringLiteral("21:00"))
        << "a time that does not read shows the last one again";
    EXPECT_EQ(row().timeMs, at(0, 21));
    enter("timeChipDateField", "3/15");
    EXPECT_EQ(header(), QStringLiteral("Mon 21:00"));
    click(item(QStringLiteral("timeChipQuick_2")));
    EXPECT_EQ(header(), QStringLiteral("Tomorrow 09:00"));
    click(item(QStringLiteral("timeChipAllDay")));
    EXPECT_EQ(header(), QStringLiteral("All day · Tomorrow"));
    EXPECT_FALSE(item(QStringLiteral("timeChipTimeField"))->isVisible());
    EXPECT_TRUE(row().isAllDay);
    EXPECT_EQ(row().timeMs, at(1, 9));
    ASSERT_TRUE(agenda->timePopover()) << "it stays open through its changes";
    click(item(QStringLiteral("agendaEditTime_0")));
    EXPECT_FALSE(agenda->timePopover()) << "a second tap of the chip closes it";

    click(item(QStringLiteral("agendaEditRepeat_0")));
    ASSERT_TRUE(agenda->repeatPopover());
    EXPECT_TRUE(item(QStringLiteral("repeatChipRow_none"))->property("checked").toBool());
    EXPECT_FALSE(item(QStringLiteral("repeatChipDay_1"))->isVisible());
    click(item(QStringLiteral("repeatChipRow_custom")));
    click(item(QStringLiteral("repeatChipDay_3")));
    click(item(QStringLiteral("repeatChipDay_1")));
    EXPECT_EQ(row().recurringPattern, QStringLiteral("custom"));
    EXPECT_EQ(row().recurringDays, QStringLiteral("1,3"));
    EXPECT_EQ(item(QStringLiteral("repeatChipEndText"))->property("text").toString(), QStringLiteral("Never ends"));
    click(item(QStringLiteral("repeatChipEndButton")));
    click(item(QStringLiteral("repeatChipEndDateOk")));
    EXPECT_EQ(item(QStringLiteral("repeatChipEndText"))->property("text").toString(), QStringLiteral("End date: 2027-04-09"));
    EXPECT_EQ(item(QStringLiteral("repeatChipEndButton"))->property("text").toString(), QStringLiteral("Clear"));
    EXPECT_EQ(row().recurringEndMs, QDateTime(QDate(2027, 4, 9), QTime(0, 0)).toMSecsSinceEpoch());
    click(item(QStringLiteral("agendaEditTime_0")));
    EXPECT_FALSE(agenda->repeatPopover()) << "a press outside closes it";
    ASSERT_TRUE(agenda->timePopover()) << "and goes on to what lies under it";
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(agenda->timePopover()) << "Escape closes it";

    click(item(QStringLiteral("agendaEditDone")));
    ASSERT_TRUE(waitForSnack(QStringLiteral("Saved 1 changes")));
    const StandaloneReminder saved = *ReminderStore::instance().get(QStringLiteral("water"));
    EXPECT_EQ(saved.startMs, at(1, 9));
    EXPECT_TRUE(saved.isAllDay);
    EXPECT_EQ(saved.recurringPattern, QStringLiteral("custom"));
    EXPECT_EQ(saved.recurringDays, QStringLiteral("1,3"));
    EXPECT_EQ(saved.recurringEndMs, QDateTime(QDate(2027, 4, 9), QTime(0, 0)).toMSecsSinceEpoch());
}

}  // namespace agenda_view_test

