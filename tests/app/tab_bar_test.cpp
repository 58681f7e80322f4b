// The tab bar over the home page's tabs: widths, order, drag-out, its menus
// and the hover preview on a manual clock.
#include "support/tabs_fixture.h"
#include "app/home_page/home_page_tab_bar.h"
#include "app/home_page/tab_preview.h"

#include <gtest/gtest.h>
#include "support/binding_loops.h"
#include "support/quick_items.h"
#include "widgets/frosted_menu.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <QtCore/QBuffer>
#include <QtCore/QScopeGuard>
#include <QtGui/QImage>

#include <cmath>

using namespace std::chrono_literals;

namespace tab_bar_test {

using tabs_fixture::TabsTest;

QStringList titles(const HomePageTabs& tabs) { return tabs.tabTitles(); }

QStringList values(const QVariantList& items, const char* enabledKey = nullptr) {
    QStringList out;
    for (const QVariant& v : items) {
        const QVariantMap m = v.toMap();
        if (m.value(QStringLiteral("divider")).toBool()) {
            out << QStringLiteral("|");
            continue;
        }
        QString value = m.value(QStringLiteral("value")).toString();
        if (enabledKey && !m.value(QLatin1String(enabledKey)).toBool()) value += QLatin1Char('-');
        out << value;
    }
    return out;
}

TEST(TabBar, TabsShareTheStripBetweenTheirLimits) {
    struct Case {
        double width;
        int count;
        double expected;
    };
    const Case cases[] = {
        {1000, 0, 0},    // no tabs: the gap and the new-tab button alone
        {1000, 1, 200},  // one tab at most 200
        {100, 1, 80},    // and at least 80
        {545, 2, 200},   // (545 - 45) / 2 = 250, cut to 200
        {445, 4, 100},   // (445 - 45) / 4
        {445, 10, 48},   // 40 each would not fit: 48, and the strip scrolls
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(HomePageTabBar::tabWidth(c.width, c.count), c.expected) << c.width << " / " << c.count;
    }
}

TEST(TabBar, ADragLeavesTheBarOnlyMoreThanSixtyPixelsAboveOrBelowIt) {
    // The bar spans 100..136.
    EXPECT_FALSE(HomePageTabBar::dragLeavesBar(136 + 59, 100, 136));
    EXPECT_FALSE(HomePageTabBar::dragLeavesBar(136 + 60, 100, 136));
    EXPECT_TRUE(HomePageTabBar::dragLeavesBar(136 + 61, 100, 136));
    EXPECT_FALSE(HomePageTabBar::dragLeavesBar(100 - 60, 100, 136));
    EXPECT_TRUE(HomePageTabBar::dragLeavesBar(100 - 61, 100, 136));
}

TEST(TabBar, TheContextMenuStaysEightPixelsInsideTheScreen) {
    const QSizeF screen(1440, 900);
    EXPECT_EQ(HomePageTabBar::tabContextMenuPosition(QPointF(100, 40), screen), QPointF(100, 40));
    // Near the bottom-right corner: right edge 8 from the screen's, top 228 above its bottom.
    EXPECT_EQ(HomePageTabBar::tabContextMenuPosition(QPointF(1430, 890), screen), QPointF(1440 - 248, 900 - 228));
}

TEST_F(TabsTest, ADroppedTabLandsBeforeTheTabItWasDroppedOnAndTheActiveNoteStays) {
    struct Case {
        int from, to, active;
        QStringList order;
        QString activeTitle;
    };
    const QList<Case> cases = {
        {0, 2, 1, {"B", "A", "C", "D"}, "B"},
        {3, 1, 1, {"A", "D", "B", "C"}, "B"},
        {3, 0, 3, {"D", "A", "B", "C"}, "D"},
        {1, 3, 0, {"A", "C", "B", "D"}, "A"},
    };
    for (const QString t : {"A", "B", "C", "D"}) runSync(tabs->openNoteInTab(note(t)));
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 onto %2").arg(c.from).arg(c.to).toStdString());
        // Back to A, B, C, D with the case's tab active.
        QStringList now = titles(*tabs);
        for (int i = 0; i < 4; ++i) {
            const int at = int(titles(*tabs).indexOf(QString(QChar(u'A' + i))));
            if (at != i) tabs->tabBar()->reorderTabs(at, i);
        }
        ASSERT_EQ(titles(*tabs), QStringList({"A", "B", "C", "D"}));
        runSync(tabs->switchToTab(c.active));
        tabs->tabBar()->reorderTabs(c.from, c.to);
        EXPECT_EQ(titles(*tabs), c.order);
        EXPECT_EQ(tabs->tabs()[tabs->activeTabIndex()]->title(), c.activeTitle);
        EXPECT_EQ(current(), c.activeTitle);
    }
}

TEST_F(TabsTest, ANewOrderIsKeptForTheNextStart) {
    for (const QString t : {"A", "B", "C", "D"}) runSync(tabs->openNoteInTab(note(t)));
    tabs->tabBar()->reorderTabs(3, 0);
    QStringList files;
    for (const auto& t : tabs->tabs()) files << t->file();
    // What a start reopens: the open tabs in their new order, the moved one active.
    EXPECT_EQ(page->pageSettings().openedNotePaths, files);
    EXPECT_EQ(page->pageSettings().lastActiveTabIndex, 0);
    EXPECT_EQ(titles(*tabs).first(), QStringLiteral("D"));
}

TEST_F(TabsTest, ASettingChangedAfterATabOpenedKeepsTheTab) {
    for (const QString t : {"A", "B"}) runSync(tabs->openNoteInTab(note(t)));
    QStringList files;
    for (const auto& t : tabs->tabs()) files << t->file();
    // Any later change of the app's settings is saved from, and handed back
    // to the page as, the app's copy: it must hold the tabs opened since the start.
    AppSettings other = app->settings();
    other.forceReauthOnSwitch = !other.forceReauthOnSwitch;
    app->updateFullSettings(other);
    EXPECT_EQ(app->settings().openedNotePaths, files);
    EXPECT_EQ(app->settings().lastActiveTabIndex, 1);
}

TEST_F(TabsTest, TheMoreMenuOffersWhatTheVaultNoteAndTabsAllow) {
    // A vault, no note: New Note and Import, the note items disabled, no opened notes.
    EXPECT_EQ(values(tabs->tabBar()->moreMenuItems(), "enabled"),
              QStringList({"new_note", "|", "import", "export-", "print-", "copy_markdown-", "|", "duplicate-", "history-", "trash-", "|", "opened_tabs-"}));
    const QVariantMap none = tabs->tabBar()->moreMenuItems().last().toMap();
    EXPECT_EQ(none.value(QStringLiteral("trailing")).toString(), QStringLiteral("0"));

    runSync(tabs->openNoteInTab(note(QStringLiteral("A"))));
    runSync(tabs->openNoteInTab(note(QStringLiteral("B"))));
    EXPECT_EQ(values(tabs->tabBar()->moreMenuItems(), "enabled"),
              QStringList({"new_note", "|", "import", "export", "print", "copy_markdown", "|", "duplicate", "history", "trash", "|", "opened_tabs"}));
    EXPECT_EQ(tabs->tabBar()->moreMenuItems().last().toMap().value(QStringLiteral("trailing")).toString(), QStringLiteral("2"));

    // Print goes to the active pane, which refuses an empty note out loud.
    tabs->tabBar()->handleTabBarMoreMenu(QStringLiteral("print"));
    QCoreApplication::processEvents();
    EXPECT_EQ(snacks, QStringList({"Print failed"}));

    // Without a vault there is no New Note and no Import.
    page->setVaultFolder(std::nullopt);
    EXPECT_EQ(values(tabs->tabBar()->moreMenuItems()).first(), QStringLiteral("export"));
}

TEST_F(TabsTest, TheTabMenuFitsItsTabAndTheSetting) {
    openTabs(3);
    EXPECT_EQ(values(tabs->tabBar()->tabContextMenuItems(0)), QStringList({"popout", "close", "close_others", "close_right", "merge"}));
    // The last tab has nothing to its right.
    EXPECT_EQ(values(tabs->tabBar()->tabContextMenuItems(2)), QStringList({"popout", "close", "close_others", "merge"}));
    EXPECT_EQ(tabs->tabBar()->tabContextMenuItems(0)[1].toMap().value(QStringLiteral("shortcut")).toString(), QStringLiteral("Ctrl+W"));
    EXPECT_TRUE(tabs->tabBar()->tabContextMenuItems(7).isEmpty());

    // "Close Tab" closes the tab it was opened on, not the active one.
    runSync(tabs->switchToTab(2));
    tabs->tabBar()->runTabContextAction(tabs->tabs()[0]->file(), QStringLiteral("close"));
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(*tabs), QStringList({"Note 2", "Note 3"}));
    EXPECT_EQ(current(), QStringLiteral("Note 3"));

    setMultiTab(false);
    EXPECT_FALSE(values(tabs->tabBar()->tabContextMenuItems(0)).contains(QStringLiteral("merge")));
}

// The bar in a window of its own, over the fixture's page.
std::unique_ptr<QQuickWindow> showBar(QQmlEngine& engine, NotesApp* app, HomePageState* page) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property HomePageState page
    width: 800; height: 600
    Item {
        id: area
        anchors.fill: parent
        EditorTabBar { width: parent.width; app: win.app; page: win.page; tabs: win.page.part("tabs"); overlay: area }
    }
}
)", QUrl(QStringLiteral("qrc:/test/TabBarScene.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"app", QVariant::fromValue(app)}, {"page", QVariant::fromValue(page)}}));
    EXPECT_TRUE(root) << component.errorString().toStdString();
    auto* win = qobject_cast<QQuickWindow*>(root.get());
    if (!win) return nullptr;
    root.release();
    win->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(win));
    return std::unique_ptr<QQuickWindow>(win);
}

// Tabs close beneath an open tab menu (a note deleted or moved elsewhere, a
// sync): the choice still goes to the tab the menu was opened on.
TEST_F(TabsTest, TheTabMenusChoiceActsOnItsOwnTabAfterOthersCloseBeneathIt) {
    struct Case {
        const char* name;
        int menuOn;
        int closedFirst;
        const char* choice;
        QStringList left;
    };
    const Case cases[] = {
        {"close, a tab before it gone", 1, 0, "close", {"Note 3", "Note 4"}},
        {"close others, a tab before it gone", 2, 0, "close_others", {"Note 3"}},
        {"close to the right, a tab before it gone", 1, 0, "close_right", {"Note 2"}},
        {"its own tab gone: nothing", 1, 1, "close_others", {"Note 1", "Note 3", "Note 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (!tabs->tabs().isEmpty()) runSync(tabs->closeTab(0, true));
        openTabs(4);
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> win = showBar(engine, app.get(), page.get());
        ASSERT_TRUE(win);
        QQuickItem* tab = quick_items::find(win->contentItem(), QStringLiteral("tab%1").arg(c.menuOn));
        ASSERT_NE(tab, nullptr);
        QTest::mouseClick(win.get(), Qt::RightButton, Qt::NoModifier,
                          tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint());
        QCoreApplication::processEvents();
        FrostedMenuController* menu = FrostedMenuController::openMenu();
        ASSERT_NE(menu, nullptr);

        runSync(tabs->closeTab(c.closedFirst, true));
        QCoreApplication::processEvents();
        menu->select(QString::fromLatin1(c.choice));
        QCoreApplication::processEvents();
        EXPECT_EQ(titles(*tabs), c.left);
    }
}

TEST_F(TabsTest, ThePreviewShowsAfterSixHundredMillisecondsForTheTabStillUnderThePointer) {
    openTabs(3);
    TabPreviewController* preview = tabs->tabBar()->preview();
    // Away within 600 ms: nothing.
    preview->showTabPreview(1);
    timers->advance(599ms);
    preview->dismiss();
    timers->advance(10ms);
    EXPECT_FALSE(preview->isShown());

    // Moving on to another tab restarts the wait for that one.
    preview->showTabPreview(0);
    timers->advance(400ms);
    preview->showTabPreview(2);
    timers->advance(400ms);
    EXPECT_FALSE(preview->isShown());
    timers->advance(200ms);
    QCoreApplication::processEvents();
    ASSERT_TRUE(preview->isShown());
    EXPECT_EQ(preview->tabIndex(), 2);
    EXPECT_EQ(preview->title(), QStringLiteral("Note 3"));
    // No thumbnail renders yet: the title label shows.
    EXPECT_TRUE(preview->thumbnail().isEmpty());

    // Escape removes it and goes on to the rest of the window.
    EXPECT_FALSE(preview->keyPressed(Qt::Key_A));
    EXPECT_TRUE(preview->isShown());
    EXPECT_FALSE(preview->keyPressed(Qt::Key_Escape));
    EXPECT_FALSE(preview->isShown());

    // Switching tabs while it is pending or shown removes it.
    preview->showTabPreview(0);
    runSync(tabs->switchToTab(1));
    timers->advance(700ms);
    EXPECT_FALSE(preview->isShown());
    preview->showTabPreview(0);
    timers->advance(700ms);
    QCoreApplication::processEvents();
    ASSERT_TRUE(preview->isShown());
    runSync(tabs->closeTab(2));
    EXPECT_FALSE(preview->isShown());
}

TEST_F(TabsTest, AThumbnailTheServiceGivesShowsAsACardAndAFailureAsTheLabel) {
    openTabs(2);
    TabPreviewController* preview = tabs->tabBar()->preview();
    preview->setThumbnailFetch([](std::shared_ptr<NoteEntry>) -> QCoro::Task<std::optional<QByteArray>> {
        co_return QByteArray("\x89PNG");
    });
    preview->showTabPreview(1);
    timers->advance(600ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->thumbnail().startsWith(QStringLiteral("data:image/png;base64,")));
    preview->setThumbnailFetch([](std::shared_ptr<NoteEntry>) -> QCoro::Task<std::optional<QByteArray>> {
        throw std::runtime_error("render failed");
        co_return std::nullopt;
    });
    preview->showTabPreview(0);
    timers->advance(600ms);
    QCoreApplication::processEvents();
    ASSERT_TRUE(preview->isShown());
    EXPECT_TRUE(preview->thumbnail().isEmpty());
    EXPECT_EQ(preview->title(), QStringLiteral("Note 1"));
}

// Seven tabs share the bar at fractional widths: the card still sits on
// whole pixels, 200 wide and centred under its tab, so its picture is sharp.
TEST_F(TabsTest, ThePreviewCardSitsOnWholePixelsUnderATabOfFractionalWidth) {
    openTabs(7);
    QQmlEngine engine;
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const QQmlError& w : list) warnings << w.toString();
    });
    const BindingLoopLog loops;
    std::unique_ptr<QQuickWindow> win = showBar(engine, app.get(), page.get());
    ASSERT_TRUE(win);
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The tabs grow to their share of the strip.
    QQuickItem* bar = quick_items::find(win->contentItem(), QStringLiteral("tabBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(shell_test::pumpUntil([&] {
        QQuickItem* last = quick_items::find(win->contentItem(), QStringLiteral("tab6"));
        return last && last->width() == bar->property("tabWidth").toDouble() && last->width() > 48;
    }));
    TabPreviewController* preview = tabs->tabBar()->preview();
    preview->setThumbnailFetch([png](std::shared_ptr<NoteEntry>) -> QCoro::Task<std::optional<QByteArray>> { co_return png; });
    for (int index : {1, 4}) {
        SCOPED_TRACE(index);
        QQuickItem* tab = quick_items::find(win->contentItem(), QStringLiteral("tab%1").arg(index));
        ASSERT_NE(tab, nullptr);
        const double centre = tab->mapToScene(QPointF(tab->width() / 2, 0)).x();
        ASSERT_NE(centre, std::floor(centre)) << "the case needs a tab centred between two pixels";
        preview->showTabPreview(index);
        timers->advance(600ms);
        QCoreApplication::processEvents();
        QQuickItem* card = nullptr;
        ASSERT_TRUE(shell_test::pumpUntil([&] {
            card = quick_items::find(win->contentItem(), QStringLiteral("tabPreviewCard"));
            return card && card->isVisible();
        }));
        const QRectF at = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        EXPECT_EQ(at.left(), std::round(at.left()));
        EXPECT_EQ(at.top(), std::round(at.top()));
        EXPECT_EQ(at.toAlignedRect().width(), 200);
        EXPECT_LE(std::abs(at.center().x() - centre), 0.5);
        preview->dismiss();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(loops.loops.isEmpty()) << loops.loops.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TabsTest, TheOpenedNotesListMarksTheActiveTabAndUnsavedOnes) {
    const auto open = openTabs(2);
    open[0]->markDirty();
    const QVariantList rows = tabs->tabBar()->openedTabsList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].toMap().value(QStringLiteral("dirty")).toBool());
    EXPECT_FALSE(rows[0].toMap().value(QStringLiteral("active")).toBool());
    EXPECT_TRUE(rows[1].toMap().value(QStringLiteral("active")).toBool());
}

// The panel is made from its own file when opened: its rows must still
// reach the bar's tabs, and a row must close it as it switches.
TEST_F(TabsTest, TheOpenedNotesPanelListsTheTabsAndARowSwitchesToItsTabAndClosesIt) {
    const auto open = openTabs(3);
    open[1]->markDirty();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const QQmlError& w : list) warnings << w.toString();
    });
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property HomePageState page
    width: 800; height: 600
    Item {
        id: area
        anchors.fill: parent
        EditorTabBar { width: parent.width; app: win.app; page: win.page; tabs: win.page.part("tabs"); overlay: area }
    }
}
)", QUrl(QStringLiteral("qrc:/test/TabBarScene.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"app", QVariant::fromValue(app.get())}, {"page", QVariant::fromValue(page.get())}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* win = qobject_cast<QQuickWindow*>(root.get());
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    QQuickItem* top = win->contentItem();
    QQuickItem* dialog = quick_items::find(top, QStringLiteral("openedNotesDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(quick_items::find(top, QStringLiteral("openedNote0")), nullptr) << "made before it opens";

    dialog->setProperty("open", true);
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        QQuickItem* row = quick_items::find(top, QStringLiteral("openedNote%1").arg(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_TRUE(row->isVisible());
    }
    QQuickItem* first = quick_items::find(top, QStringLiteral("openedNote0"));
    QTest::qWait(50);
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier,
                      first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->activeTabIndex(), 0);
    EXPECT_EQ(current(), QStringLiteral("Note 1"));
    EXPECT_FALSE(dialog->property("open").toBool());
    EXPECT_EQ(quick_items::find(top, QStringLiteral("openedNote0")), nullptr) << "the closed panel is dropped";

    // Opened again, it lists the tabs as they are now.
    dialog->setProperty("open", true);
    QCoreApplication::processEvents();
    EXPECT_NE(quick_items::find(top, QStringLiteral("openedNote2")), nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TabsTest, TheSlotsModelKeepsTheRowsOfTabsThatStay) {
    openTabs(3);
    KeyedListModel* model = tabs->editorSlots();
    const int paneRole = model->roleOf("pane");
    const int titleRole = model->roleOf("title");
    ASSERT_EQ(model->rowCount(), 3);
    int inserted = 0, removed = 0, moved = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(model, &QAbstractItemModel::rowsMoved, [&] { ++moved; });
    const QVariant activePane = model->data(model->index(2, 0), paneRole);
    // A move is a move, not the rows made again.
    tabs->tabBar()->reorderTabs(2, 0);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(removed, 0);
    EXPECT_GE(moved, 1);
    EXPECT_EQ(model->data(model->index(0, 0), paneRole), activePane);
    // A rename changes the title of its row only.
    tabs->tabs()[0]->setTitle(QStringLiteral("Renamed"));
    tabs->rebuild();
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(model->data(model->index(0, 0), titleRole).toString(), QStringLiteral("Renamed"));
}

}  // namespace tab_bar_test
