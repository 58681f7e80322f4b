#include "app/home_page/home_page_screens.h"
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/layout/explorer_list_models.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_calendar.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "app/home_page/layout/home_layout_tag_tree.h"
#include "app/home_page/layout/home_layout_tag_views.h"
#include "app/home_page/layout/home_layout_welcome.h"
#include "app/home_page/layout/title_tile_parts.h"
#include "app/home_page/layout/mobile_bars.h"
#include "app/home_page/library/home_page_library.h"
#include "core/ai/topic/ai_topic_service.h"
#include "core/sync/sync_status_service.h"
#include "core/tags/tag_service.h"
#include "core/window_manager/window_registry.h"
#include "app/home_page/home_page_vault.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/notifications/reminder_store.h"
#include "widgets/dialogs/quick_reminder_dialog.h"
#include "widgets/reminder_floating_panel.h"
#include "app/home_page/agenda/agenda_controller.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "services/signal_service/signal_service.h"
#include "widgets/agenda/calendar_day_cell.h"
#include "widgets/ai/chat/ai_chat_overlay.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"
#include "widgets/frosted_menu.h"
#include "widgets/note_list_menu/note_context_menu.h"
#include "support/coro.h"
#include "support/newer_build_feed.h"
#include "support/shell_doubles.h"

#include <gtest/gtest.h>
#include "support/late_pointer.h"
#include "support/quick_items.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPointer>
#include <QtCore/QDir>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtQml/QQmlAbstractUrlInterceptor>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

using namespace shell_test;

namespace {

const char* kScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property HomePageState page
    color: app.colors.surface
    MainFrame { anchors.fill: parent; app: win.app; page: win.page }
}
)";

class MainFrameView : public ::testing::Test {
protected:
    void SetUp() override {
        // The notes here name no real vault: a vault an earlier test left
        // current would take their saves.
        EncryptedRepo::setCurrent(nullptr);
        // A note classified on the board stays classified in the process's
        // own service, for the next test and the next round of this one.
        AiTopicService::setInstance(&topics);
        // A status an earlier test posted, and its fall back to idle seconds
        // later, would otherwise show in this test's window and draw frames.
        SignalService::setInstanceForTests(&statusSignals);
        // So does a sync an earlier test's page left connecting: the status
        // dot pulsed, 60 frames a second.
        SyncStatusService::setInstanceForTesting(&syncStatus);
        NotesApp::Options o;
        o.settings = &file.store;
        o.systemPrefersDark = [this] { return dark; };
        app = std::make_unique<NotesApp>(o);
        runSync(app->loadAppSettings());
        HomePageState::Services s;
        s.window = &fakeWindow;
        s.demoVaultAvailable = []() -> QCoro::Task<bool> { co_return false; };
        page = std::make_unique<HomePageState>(*app, s);
        layout = page->part<HomeLayout>();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& w : list) qmlWarnings << w.toString();
        });
    }
    void TearDown() override {
        root.reset();
        page.reset();
        app.reset();
        SignalService::setInstanceForTests(nullptr);
        SyncStatusService::setInstanceForTesting(nullptr);
    }

    void openVault(int notes) {
        QList<std::shared_ptr<NoteEntry>> list;
        list.reserve(notes);
        for (int i = 0; i < notes; ++i) {
            NoteMeta meta(QStringLiteral("Note %1").arg(i));
            meta.updatedMs = 1700000000000LL + i * 60000LL;
            meta.createdMs = meta.updatedMs;
            meta.pinned = i == 3;
            list << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, QString());
        }
        page->setVaultFolder(QStringLiteral("/v"));
        page->setListedNotes(std::move(list));
        page->part<ExplorerState>()->setNewNoteFlow([this] { ++newNotes; });
    }

    void show(int width, int height) {
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/MainFrameScene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(component.createWithInitialProperties({{"app", QVariant::fromValue(app.get())},
                                                          {"page", QVariant::fromValue(page.get())},
                                                          {"width", width},
                                                          {"height", height}}));
        if (!root) std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window()->show();
        pump();
    }
    // The whole home page, both screens, in a window not yet shown.
    void makeHomeScene() {
        const char* scene = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property HomePageState page
    width: 1000; height: 700
    HomePage { anchors.fill: parent; app: win.app; page: win.page }
}
)";
        QQmlComponent component(&engine);
        component.setData(scene, QUrl(QStringLiteral("qrc:/test/HomeScene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(component.createWithInitialProperties(
            {{"app", QVariant::fromValue(app.get())}, {"page", QVariant::fromValue(page.get())}}));
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* item(const QString& name) const { return find(window()->contentItem(), name); }
    static QQuickItem* find(QQuickItem* at, const QString& name) {
        return quick_items::find(at, name);
    }
    bool shown(const QString& name) const {
        QQuickItem* it = item(name);
        return it && it->isVisible() && it->width() > 0 && it->height() > 0;
    }
    QPointF centre(const QString& name) const {
        QQuickItem* it = item(name);
        return it ? it->mapToScene(QPointF(it->width() / 2, it->height() / 2)) : QPointF();
    }
    void click(const QString& name) {
        nextFrame();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(name).toPoint());
        pump();
        nextFrame();
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window(), *c);
    }
    static void pump(int ms = 30) {
        QTest::qWait(ms);
        QCoreApplication::processEvents();
    }
    // How long a check waits for what an animation or a later frame brings
    // (pumpUntil): a fixed wait is outlasted beside a CPU hog. The checks
    // after it say what was wrong if it never comes.
    static constexpr int kSettleMs = 10000;
    // Positioners and layouts place their items only in a frame, which comes
    // late on a loaded machine: a tap aims where the last frame put the item.
    void nextFrame() {
        if (QQuickWindow* w = root ? window() : nullptr; w && w->isExposed()) {
            QSignalSpy frames(w, &QQuickWindow::afterFrameEnd);
            w->update();
            frames.wait(2000);
        }
    }
    // Rows the titles list has built.
    int builtTitleRows() const {
        auto* list = item(QStringLiteral("titlesList"));
        int rows = 0;
        auto* content = list->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* c : content->childItems()) {
            if (c->isVisible() && c->height() == 34) ++rows;
        }
        return rows;
    }
    void saveGrab(const QString& name) {
        const QByteArray dir = qgetenv("TESSIK_SAVE_GRABS");
        const QImage image = window()->grabWindow();
        EXPECT_FALSE(image.isNull());
        if (!dir.isEmpty()) image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
    }

    AiTopicService topics;
    SignalService statusSignals;
    SyncStatusService syncStatus;
    SettingsFile file;
    FakeWindow fakeWindow;
    bool dark = false;
    int newNotes = 0;
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomeLayout* layout = nullptr;
    QQmlEngine engine;
    QStringList qmlWarnings;
    std::unique_ptr<QObject> root;
};

}  // namespace

TEST_F(MainFrameView, WideFrameWithNoOneAndTenThousandNotes) {
    for (int notes : {0, 1, 10000}) {
        SCOPED_TRACE(notes);
        root.reset();
        openVault(notes);
        show(1200, 800);
        layout->refreshLists();
        pump();
        EXPECT_TRUE(shown("wideFrame"));
        EXPECT_FALSE(shown("narrowFrame"));
        EXPECT_TRUE(shown("activityBar"));
        EXPECT_TRUE(shown("activity_library"));
        EXPECT_TRUE(shown("sidebar"));
        EXPECT_EQ(item("sidebar")->width(), layout->frame()->sidebarWidth());
        EXPECT_TRUE(shown("explorerSearchField"));
        EXPECT_TRUE(shown("newNoteButton"));
        EXPECT_TRUE(shown("explorerHeader"));
        EXPECT_TRUE(shown("titlesList"));
        EXPECT_EQ(item("titlesList")->property("count").toInt(), notes);
        const int built = builtTitleRows();
        EXPECT_EQ(built > 0, notes > 0);
        EXPECT_LT(built, 40) << "only rows in sight are built";
        EXPECT_FALSE(layout->frame()->narrowLayout());
        saveGrab(QStringLiteral("wide-%1").arg(notes));
    }
    click(QStringLiteral("newNoteButton"));
    EXPECT_EQ(newNotes, 1);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The files the program compiles ahead (while the key is derived) are every
// file the library's first frame compiles, and compile cleanly: one the frame
// came to load by name later would be compiled inside that frame again. The
// list column's view is the one the frame opens on, chosen before the vault
// is open.
struct AheadCase {
    std::optional<ListMode> mode;
    const char* view;
    const char* file;  // the view's own file, compiled ahead
    NavDimension dimension = NavDimension::all;
    const char* tagSubView = nullptr;
};

class MainViewsAhead : public MainFrameView, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(MainViewsAhead, AreEveryFileTheFirstFrameUses) {
    struct Files : QQmlAbstractUrlInterceptor {
        QSet<QString> seen;
        QUrl intercept(const QUrl& url, DataType type) override {
            if (type == QmlFile) seen.insert(url.toString());
            return url;
        }
    } files;
    engine.addUrlInterceptor(&files);
    const auto unhook = qScopeGuard([&] { engine.removeUrlInterceptor(&files); });

    layout->switchToDimension(GetParam().dimension);
    if (GetParam().tagSubView) layout->setTagSubView(QLatin1String(GetParam().tagSubView));
    if (GetParam().mode) layout->switchToListMode(*GetParam().mode);
    std::unique_ptr<QObject> held = page->precompileMainViews(engine);
    const QList<QQmlComponent*> views = held->findChildren<QQmlComponent*>();
    ASSERT_FALSE(views.isEmpty());
    for (int i = 0; i < 500 && std::any_of(views.begin(), views.end(), [](auto* c) { return c->isLoading(); }); ++i) pump(10);
    for (QQmlComponent* view : views) EXPECT_TRUE(view->isReady()) << view->url().toString().toStdString() << ": "
                                                                  << view->errorString().toStdString();
    const QSet<QString> ahead = std::exchange(files.seen, {});
    EXPECT_GT(ahead.size(), 10);
    EXPECT_TRUE(ahead.contains(QStringLiteral("qrc:/qt/qml/Tessik/") + QLatin1String(GetParam().file)));

    openVault(10000);
    show(1200, 800);
    layout->refreshLists();
    pump();
    ASSERT_EQ(layout->listViewName(), QLatin1String(GetParam().view));
    ASSERT_TRUE(shown(QStringLiteral("listArea")));
    files.seen.remove(QStringLiteral("qrc:/test/MainFrameScene.qml"));
    const QSet<QString> late = files.seen - ahead;
    EXPECT_TRUE(late.isEmpty()) << QStringList(late.begin(), late.end()).join(' ').toStdString();
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ListViews, MainViewsAhead,
    ::testing::Values(AheadCase{std::nullopt, "titles", "app/home_page/layout/TitlesList.qml"},
                      AheadCase{ListMode::cardGrid, "cardGrid", "ui/sidebar/views/NoteCardGrid.qml"},
                      AheadCase{ListMode::flat, "flat", "app/home_page/layout/FlatList.qml"},
                      AheadCase{ListMode::dateTree, "dateTree", "app/home_page/layout/DateTreeList.qml"},
                      AheadCase{ListMode::tagTree, "tagTree", "app/home_page/layout/TagTreeView.qml"},
                      AheadCase{ListMode::calendar, "calendar", "app/home_page/layout/ExplorerCalendar.qml"},
                      AheadCase{std::nullopt, "tagFacet", "ui/sidebar/views/TagFacetView.qml", NavDimension::tags, "facet"},
                      AheadCase{std::nullopt, "tagUsage", "ui/sidebar/views/TagUsageView.qml", NavDimension::tags, "usage"},
                      AheadCase{ListMode::topicBoard, "topicBoard", "ui/topic/TopicBoard.qml", NavDimension::topics},
                      AheadCase{ListMode::topicTimeline, "topicTimeline", "ui/topic/TopicTimeline.qml", NavDimension::topics}),
    [](const auto& info) { return std::string(info.param.view); });

// The first frame fills the list once its column is laid out: no row below
// the list's bottom is made for it, to be dropped afterwards.
TEST_F(MainFrameView, TheFirstFrameMakesOnlyTheRowsInSight) {
    openVault(10000);
    layout->refreshLists();
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/test/MainFrameScene.qml")));
    root.reset(component.createWithInitialProperties({{"app", QVariant::fromValue(app.get())},
                                                      {"page", QVariant::fromValue(page.get())},
                                                      {"width", 1200},
                                                      {"height", 800}}));
    ASSERT_TRUE(window()) << component.errorString().toStdString();
    int inSight = -1, below = -1;
    QObject::connect(window(), &QQuickWindow::frameSwapped, window(), [&] {
        if (inSight >= 0) return;
        auto* list = item(QStringLiteral("titlesList"));
        const double bottom = list->property("contentY").toDouble() + list->height();
        inSight = below = 0;
        for (QQuickItem* c : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (!c->objectName().startsWith(QLatin1String("titleTile"))) continue;
            ++(c->y() < bottom ? inSight : below);
        }
    });
    window()->show();
    for (int i = 0; i < 500 && inSight < 0; ++i) pump(10);
    ASSERT_GE(inSight, 0) << "no frame";
    EXPECT_GT(inSight, 10);
    EXPECT_EQ(below, 0);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, DraggingOverRowsInMultiSelectModeSelectsThemOrDeselectsThem) {
    openVault(6);
    show(1200, 800);
    layout->refreshLists();
    pump();
    auto* library = page->part<HomePageLibrary>();
    ASSERT_NE(library, nullptr);
    QStringList files;
    QList<QPoint> centres;
    QQuickItem* list = item(QStringLiteral("titlesList"));
    // Where the rows are now (the mode's toolbar moves them down).
    auto findRows = [&] {
        files.clear();
        centres.clear();
        for (int i = 0; i < 5; ++i) {
            // The live row of the index (pooled rows keep old names).
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
            if (!row) return false;
            files << row->property("file").toString();
            centres << row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        }
        return true;
    };
    ASSERT_TRUE(findRows());
    auto drag = [&](int from, int to) {
        QTest::mousePress(window(), Qt::LeftButton, {}, centres[from]);
        const int step = to > from ? 1 : -1;
        for (int i = from; i != to; i += step) {
            // Through the gap and into the next row, a few pixels at a time.
            for (int k = 1; k <= 4; ++k) {
                QTest::mouseMove(window(), centres[i] + (centres[i + step] - centres[i]) * k / 4);
            }
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centres[to]);
        pump();
    };
    auto selected = [&] {
        QList<int> out;
        for (int i = 0; i < files.size(); ++i) {
            if (library->selection().isNoteSelected(files[i])) out << i;
        }
        return out;
    };

    // Outside the mode a drag selects nothing.
    drag(1, 3);
    EXPECT_FALSE(library->multiSelect());

    library->toggleSelected(files[0]);
    pump();
    ASSERT_TRUE(library->multiSelect());
    ASSERT_TRUE(findRows());
    const double scrolled = list->property("contentY").toDouble();
    drag(1, 3);
    EXPECT_EQ(selected(), (QList<int>{0, 1, 2, 3})) << "the press row and each crossed row join";
    EXPECT_EQ(list->property("contentY").toDouble(), scrolled) << "the list held still";
    EXPECT_FALSE(library->selection().dragSelecting());

    // Starting on a selected row removes, also upwards.
    drag(2, 1);
    EXPECT_EQ(selected(), (QList<int>{0, 3}));
    // A plain tap still toggles one row.
    QTest::mouseClick(window(), Qt::LeftButton, {}, centres[4]);
    pump();
    EXPECT_EQ(selected(), (QList<int>{0, 3, 4}));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The select boxes and the rename field are made only while in use, in the
// rows in sight and in those made or reused by a scroll, and follow the page.
// A row's bar, icon and time come from its own note's tile: on the rows
// first made, on rows taken from the pool for other notes, after a refresh,
// and without the icon while notes are being selected.
TEST_F(MainFrameView, ARowsPartsShowItsOwnNotesTileOnMadeAndReusedRows) {
    openVault(300);
    show(1200, 800);
    const auto byFile = [&](const QString& file) {
        for (const auto& n : page->listedNotes()) {
            if (n->file() == file) return n;
        }
        return std::shared_ptr<NoteEntry>();
    };
    TitlesListModel* titles = layout->titles();
    QQuickItem* list = item(QStringLiteral("titlesList"));
    const auto parts = [&](int i) -> TitleTileParts* {
        QQuickItem* r = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, r), Q_ARG(int, i));
        if (!r) return nullptr;
        for (QQuickItem* c : r->childItems()) {
            if (auto* p = qobject_cast<TitleTileParts*>(c)) return p;
        }
        return nullptr;
    };
    // Which rows of [from, to) show the current bar; every row's icon and time its tile's.
    const auto currentRows = [&](int from, int to) {
        QList<int> out;
        for (int i = from; i < to; ++i) {
            TitleTileParts* p = parts(i);
            if (!p) return QList<int>{-1};
            EXPECT_EQ(p->time(), titles->tileAt(i).timeText) << "row " << i;
            EXPECT_EQ(p->icon(), titles->tileAt(i).icon) << "row " << i;
            if (p->current()) out << i;
        }
        return out;
    };
    layout->refreshLists();
    pump();
    page->setCurrentNote(byFile(titles->notes().at(2)->file()));
    layout->refreshLists();
    pump();
    ASSERT_FALSE(titles->tileAt(0).timeText.isEmpty());
    EXPECT_EQ(currentRows(0, 6), QList<int>{2});

    auto* library = page->part<HomePageLibrary>();
    library->toggleSelected(titles->notes().at(0)->file());
    pump();
    ASSERT_TRUE(library->multiSelect());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(parts(i)->iconRect().isEmpty()) << "row " << i;
    library->exitMultiSelect();
    pump();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(parts(i)->iconRect().isEmpty()) << "row " << i;

    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 200), Q_ARG(int, 0));
    pump();
    EXPECT_EQ(currentRows(200, 204), QList<int>{});
    page->setCurrentNote(byFile(titles->notes().at(201)->file()));
    layout->refreshLists();
    pump();
    EXPECT_EQ(currentRows(200, 204), QList<int>{201});
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, TheRowsSelectBoxesAndRenameFieldComeWithTheirModes) {
    openVault(300);
    show(1200, 800);
    layout->refreshLists();
    pump();
    auto* library = page->part<HomePageLibrary>();
    QQuickItem* list = item(QStringLiteral("titlesList"));
    const auto row = [&](int i) {
        QQuickItem* r = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, r), Q_ARG(int, i));
        return r;
    };
    const auto boxesIn = [](QQuickItem* r) {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* c : at->childItems()) {
                if (QLatin1String(c->metaObject()->className()).startsWith(QLatin1String("SelectBox"))) out << c;
                walk(c);
            }
        };
        walk(r);
        return out;
    };
    // Rows in sight, each with its box and whether it is ticked (-1: no box, or more than one).
    const auto boxes = [&](int from, int to) {
        QList<int> out;
        for (int i = from; i < to; ++i) {
            QQuickItem* r = row(i);
            const QList<QQuickItem*> b = r ? boxesIn(r) : QList<QQuickItem*>();
            out << (b.size() == 1 && b[0]->isVisible() ? int(b[0]->property("checked").toBool()) : -1);
        }
        return out;
    };
    ASSERT_TRUE(row(0) && row(4));
    EXPECT_TRUE(boxesIn(row(0)).isEmpty()) << "no box outside the mode";

    library->toggleSelected(row(0)->property("file").toString());
    pump();
    ASSERT_TRUE(library->multiSelect());
    EXPECT_EQ(boxes(0, 4), (QList<int>{1, 0, 0, 0}));
    library->toggleSelected(row(2)->property("file").toString());
    pump();
    EXPECT_EQ(boxes(0, 4), (QList<int>{1, 0, 1, 0})) << "a box follows its note's selection";

    // Rows made, or taken from the pool, while the mode is on.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 200), Q_ARG(int, 0));
    pump();
    ASSERT_TRUE(row(200) && row(203));
    EXPECT_EQ(boxes(200, 204), (QList<int>{0, 0, 0, 0}));
    library->toggleSelected(row(201)->property("file").toString());
    pump();
    EXPECT_EQ(boxes(200, 204), (QList<int>{0, 1, 0, 0}));
    library->exitMultiSelect();
    pump();
    for (int i = 200; i < 204; ++i) EXPECT_TRUE(boxesIn(row(i)).isEmpty()) << "row " << i;

    // The rename field lies over the renamed row's title, with the keyboard, and goes when done.
    QQuickItem* renamed = row(202);
    ASSERT_TRUE(renamed);
    library->startInlineRename(renamed->property("file").toString());
    pump(100);
    QQuickItem* input = item(QStringLiteral("inlineRenameInput"));
    ASSERT_TRUE(input && input->isVisible());
    EXPECT_TRUE(input->hasActiveFocus());
    const auto* shownTitle = renamed->findChild<QQuickItem*>(QStringLiteral("tileTitle"));
    ASSERT_TRUE(shownTitle);
    const QString title = shownTitle->property("text").toString();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(input->property("text").toString(), title);
    EXPECT_EQ(input->property("selectedText").toString(), title);
    const QRectF field = input->mapRectToScene(QRectF(0, 0, input->width(), input->height()));
    const QRectF over = renamed->mapRectToScene(QRectF(0, 0, renamed->width(), renamed->height()));
    EXPECT_TRUE(over.contains(field.center())) << "over its own row";
    // Scrolled away, the rows taken from the pool for other notes carry no
    // field; back in sight, the note's row has it again.
    const auto fieldOver = [&](int i) {
        QQuickItem* in = item(QStringLiteral("inlineRenameInput"));
        QQuickItem* r = row(i);
        if (!in || !in->isVisible() || !r || !r->isVisible()) return false;
        const QRectF f = in->mapRectToScene(QRectF(0, 0, in->width(), in->height()));
        return r->mapRectToScene(QRectF(0, 0, r->width(), r->height())).contains(f.center());
    };
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));
    pump();
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(fieldOver(i)) << "row " << i;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 200), Q_ARG(int, 0));
    pump(100);
    EXPECT_TRUE(fieldOver(202));
    for (int i = 190; i < 240; ++i) {
        if (i != 202) {
            EXPECT_FALSE(fieldOver(i)) << "row " << i;
        }
    }
    EXPECT_EQ(library->inlineRenamePath(), row(202)->property("file").toString()) << "the rename goes on";
    library->cancelInlineRename();
    pump();
    input = item(QStringLiteral("inlineRenameInput"));
    EXPECT_TRUE(!input || !input->isVisible());

    // A window made while a rename waits makes the renamed note's row with the field.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));
    pump();
    ASSERT_TRUE(row(1));
    const QString waiting = row(1)->property("file").toString();
    root.reset();
    library->startInlineRename(waiting);
    show(1200, 800);
    list = item(QStringLiteral("titlesList"));
    pump(100);
    EXPECT_TRUE(fieldOver(1));
    for (int i = 2; i < 10; ++i) EXPECT_FALSE(fieldOver(i)) << "row " << i;
    input = item(QStringLiteral("inlineRenameInput"));
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_EQ(library->inlineRenamePath(), waiting);
    library->cancelInlineRename();
    pump();
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A save landing builds the list's rows again: a rename being typed keeps
// the keyboard and what was typed, in both lists that rename in place.
TEST_F(MainFrameView, ARenameBeingTypedGoesOnWhenTheListIsBuiltAgainBeneathIt) {
    openVault(3);
    show(1200, 800);
    auto* library = page->part<HomePageLibrary>();
    for (const char* mode : {"titles", "flat"}) {
        SCOPED_TRACE(mode);
        layout->switchToListMode(QString::fromLatin1(mode));
        layout->refreshLists();
        if (QString::fromLatin1(mode) == QLatin1String("flat")) {
            QStringList days;
            for (const FlatListModel::Group& g : layout->flat()->groups()) days << g.key;
            for (const QString& day : days) layout->toggleDateGroup(day);
            layout->refreshLists();
        }
        pump(200);
        const QString file = page->listedNotes().first()->file();
        library->startInlineRename(file);
        pump(100);
        QPointer<QQuickItem> input = item(QStringLiteral("inlineRenameInput"));
        ASSERT_TRUE(input && input->hasActiveFocus());
        // Before the first key, then between two.
        const auto refreshed = [&] {
            layout->refreshLists();
            pump(100);
            input = item(QStringLiteral("inlineRenameInput"));
            ASSERT_TRUE(input && input->isVisible());
            EXPECT_TRUE(input->hasActiveFocus()) << "the keyboard went with the old row";
            EXPECT_EQ(library->inlineRenamePath(), file) << "the refresh ended the rename";
        };
        refreshed();
        type("Har");
        EXPECT_EQ(input->property("text").toString(), QStringLiteral("Har")) << "the title was not replaced whole";
        refreshed();
        type("bour");
        EXPECT_EQ(input->property("text").toString(), QStringLiteral("Harbour"));
        library->cancelInlineRename();
        pump();
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A quick click is handled after the keyboard has moved on: the keys the
// click carried decide, not those held by the time it is read.
TEST_F(MainFrameView, NoteRowTapsSelectByTheKeysTheTapCarried) {
    openVault(6);
    show(1200, 800);
    layout->refreshLists();
    pump();
    auto* library = page->part<HomePageLibrary>();
    QStringList opened;
    layout->setOpenNoteFlow([&](std::shared_ptr<NoteEntry> n) { opened << n->file(); });
    QQuickItem* list = item(QStringLiteral("titlesList"));
    const auto row = [&](int i) {
        QQuickItem* r = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, r), Q_ARG(int, i));
        return r;
    };
    const auto selected = [&] {
        QList<int> out;
        for (int i = 0; i < 6; ++i) {
            if (row(i) && library->selection().isNoteSelected(row(i)->property("file").toString())) out << i;
        }
        return out;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Step {
        const char* what;
        int row;
        Qt::KeyboardModifiers held, carried;
        QList<int> selected;
        bool opens;
    };
    // Below the pinned note, where the list and the range agree on the order.
    for (const Step& st : {Step{"a plain click read once Control is down", 3, ctrl, none, {}, true},
                           Step{"a Control-click read once Control is up", 3, none, ctrl, {3}, false},
                           Step{"a Shift-click read while Control is down", 5, ctrl, shift, {3, 4, 5}, false},
                           Step{"a Control-click read while Shift is down", 4, shift, ctrl, {3, 5}, false}}) {
        opened.clear();
        // Where the row is now (the mode's toolbar moves the rows down).
        QQuickItem* r = row(st.row);
        ASSERT_TRUE(r) << st.what;
        const QString file = r->property("file").toString();
        ASSERT_TRUE(late_pointer::holdKeys(window(), st.held)) << st.what;
        late_pointer::click(window(), r->mapToScene(QPointF(r->width() / 2, r->height() / 2)).toPoint(), st.carried);
        pump();
        EXPECT_EQ(selected(), st.selected) << st.what;
        EXPECT_EQ(opened, st.opens ? QStringList{file} : QStringList()) << st.what;
    }
    ASSERT_TRUE(late_pointer::holdKeys(window(), none));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The flat list's tiles and the grid's cards hand on the keys of their own taps too.
TEST_F(MainFrameView, TilesAndCardsTapWithTheKeysTheTapCarried) {
    openVault(3);
    auto* library = page->part<HomePageLibrary>();
    QStringList opened;
    layout->setOpenNoteFlow([&](std::shared_ptr<NoteEntry> n) { opened << n->file(); });
    const QString file = QStringLiteral("/v/notes/n1.md.enc");
    show(1200, 800);
    for (const char* mode : {"flat", "cardGrid"}) {
        layout->switchToListMode(QString::fromLatin1(mode));
        layout->refreshLists();
        if (QString::fromLatin1(mode) == QLatin1String("flat")) {
            for (const FlatListModel::Group& g : layout->flat()->groups()) layout->toggleDateGroup(g.key);
            layout->refreshLists();
        }
        pump(200);
        // The tile or card of Note 1.
        const std::function<QQuickItem*(QQuickItem*)> findNote = [&](QQuickItem* at) -> QQuickItem* {
            const QString name = at->objectName();
            if (name == QLatin1String("noteTile_Note 1") ||
                (name.startsWith(QLatin1String("card_")) && at->property("title").toString() == QLatin1String("Note 1"))) {
                return at;
            }
            for (QQuickItem* c : at->childItems()) {
                if (QQuickItem* hit = findNote(c)) return hit;
            }
            return nullptr;
        };
        const auto centreOfNote = [&] {
            QQuickItem* note = findNote(window()->contentItem());
            return note ? note->mapToScene(QPointF(note->width() / 2, note->height() / 2)).toPoint() : QPoint(-1, -1);
        };
        ASSERT_NE(centreOfNote(), QPoint(-1, -1)) << mode;

        opened.clear();
        ASSERT_TRUE(late_pointer::holdKeys(window(), Qt::ControlModifier));
        late_pointer::click(window(), centreOfNote(), Qt::NoModifier);
        pump();
        EXPECT_EQ(opened, QStringList{file}) << mode << ": a plain tap read once Control is down opens";
        EXPECT_FALSE(library->multiSelect()) << mode;

        ASSERT_TRUE(late_pointer::holdKeys(window(), Qt::NoModifier));
        late_pointer::click(window(), centreOfNote(), Qt::ControlModifier);
        pump();
        EXPECT_TRUE(library->selection().isNoteSelected(file)) << mode << ": a Control-tap read once Control is up selects";
        library->exitMultiSelect();
        pump();
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A note's menu stays open while its list is built again beneath it (a save
// or a new note refreshes the list, and every row or card is made anew): its
// More... still opens the submenu.
TEST_F(MainFrameView, ANoteMenusMoreOpensAfterTheListIsBuiltAgainBeneathIt) {
    openVault(3);
    show(1200, 800);
    QList<QStringList> menus;
    std::shared_ptr<QPromise<QString>> firstChoice;
    NoteContextMenu::setPresenter([&](NoteContextMenu::Context context, QList<NoteMenuEntry> entries, QPointF,
                                      double) -> QCoro::Task<std::optional<QString>> {
        QStringList ids;
        for (const auto& e : entries) {
            if (!e.divider && !e.id.isEmpty()) ids << e.id;
        }
        menus << ids;
        EXPECT_TRUE(context.view) << "a menu shown with no host";
        if (menus.size() > 1) co_return std::nullopt;
        QFuture<QString> chosen = firstChoice->future();
        co_return co_await chosen;
    });
    const auto unhook = qScopeGuard([] { NoteContextMenu::setPresenter(nullptr); });
    const std::function<QQuickItem*(QQuickItem*, const QString&)> findNote = [&](QQuickItem* at,
                                                                                   const QString& prefix) -> QQuickItem* {
        if (at->isVisible() && at->objectName().startsWith(prefix)) return at;
        for (QQuickItem* c : at->childItems()) {
            if (QQuickItem* hit = findNote(c, prefix)) return hit;
        }
        return nullptr;
    };
    QList<std::shared_ptr<NoteEntry>> notes = page->listedNotes();
    struct Case {
        const char* mode;
        const char* note;  // the start of the row's or card's name
    };
    for (const Case& c : {Case{"titles", "titleTile"}, Case{"flat", "noteTile_"}, Case{"cardGrid", "card_"}}) {
        SCOPED_TRACE(c.mode);
        layout->switchToListMode(QString::fromLatin1(c.mode));
        layout->refreshLists();
        if (QString::fromLatin1(c.mode) == QLatin1String("flat")) {
            // Its days start closed; each opened refreshes the list.
            QStringList days;
            for (const FlatListModel::Group& g : layout->flat()->groups()) days << g.key;
            for (const QString& day : days) layout->toggleDateGroup(day);
            layout->refreshLists();
        }
        pump(200);
        QPointer<QQuickItem> clicked = findNote(window()->contentItem(), QString::fromLatin1(c.note));
        ASSERT_TRUE(clicked);
        menus.clear();
        firstChoice = std::make_shared<QPromise<QString>>();
        firstChoice->start();
        QTest::mouseClick(window(), Qt::RightButton, {},
                          clicked->mapToScene(QPointF(clicked->width() / 2, clicked->height() / 2)).toPoint());
        pump();
        ASSERT_EQ(menus.size(), 1);
        ASSERT_TRUE(menus[0].contains(QStringLiteral("more")));

        NoteMeta meta(QStringLiteral("Arrived %1").arg(QString::fromLatin1(c.mode)));
        meta.updatedMs = meta.createdMs = 1800000000000LL;
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(QString::fromLatin1(c.mode)), meta,
                                             QString());
        page->setListedNotes(notes);
        pump();
        ASSERT_TRUE(!clicked || !clicked->isVisible()) << "the list kept the row the menu was opened on";

        firstChoice->addResult(QStringLiteral("more"));
        firstChoice->finish();
        pump();
        ASSERT_EQ(menus.size(), 2) << "More... opened nothing";
        EXPECT_TRUE(menus[1].contains(QStringLiteral("history")) && menus[1].contains(QStringLiteral("properties")))
            << menus[1].join(' ').toStdString();
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, DarkThemeAndTheFilterPanel) {
    for (int i = 0; i < 3 && !app->isDark(); ++i) app->toggleThemeMode();
    ASSERT_TRUE(app->isDark());
    openVault(30);
    show(1200, 800);
    click(QStringLiteral("filterButton"));
    EXPECT_EQ(layout->explorerSubViewName(), "filter");
    EXPECT_TRUE(shown("filterHeader"));
    ASSERT_TRUE(shown("filterPanel"));
    pump(300);
    pumpUntil([&] { return item("filterPanel")->height() > 40; }, kSettleMs);
    const double h = item("filterPanel")->height();
    EXPECT_GT(h, 40);
    EXPECT_LE(h, 420);
    EXPECT_FALSE(shown("filterSummary"));
    click(QStringLiteral("filterOption_pinnedOnly"));
    EXPECT_TRUE(layout->explorer().pinnedOnly());
    EXPECT_TRUE(shown("filterSummary"));
    EXPECT_TRUE(shown("filterBadge"));
    pump(300);
    saveGrab(QStringLiteral("filter-dark"));
    EXPECT_EQ(item("titlesList")->property("count").toInt(), 1);

    // Escape: the search first, then the filter view.
    item("explorerSearchField")->forceActiveFocus();
    type("Note 1");
    pump(250);
    pumpUntil([&] { return layout->explorer().searchText() == "Note 1" && shown("searchCounterChip"); }, kSettleMs);
    EXPECT_EQ(layout->explorer().searchText(), "Note 1");
    EXPECT_TRUE(shown("searchCounterChip"));
    QTest::keyClick(window(), Qt::Key_Escape);
    pump();
    EXPECT_EQ(layout->explorer().searchText(), "");
    EXPECT_EQ(layout->explorerSubViewName(), "filter");
    QTest::keyClick(window(), Qt::Key_Escape);
    pump();
    EXPECT_EQ(layout->explorerSubViewName(), "main");
    EXPECT_FALSE(shown("filterPanel"));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, TheSortMenuClosesOnEscapeOnAPressOutsideAndOnItsButton) {
    openVault(5);
    show(1200, 800);
    auto menuOpen = [this] { return FrostedMenuController::openMenu() != nullptr && shown("frostedMenuPanel"); };
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(menuOpen());
    QTest::keyClick(window(), Qt::Key_Escape);
    pump();
    EXPECT_FALSE(menuOpen()) << "Escape";

    // A press outside closes it and still reaches what it lands on.
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(menuOpen());
    click(QStringLiteral("filterButton"));
    EXPECT_FALSE(menuOpen()) << "a press on the filter button";
    EXPECT_EQ(layout->explorerSubViewName(), "filter");
    click(QStringLiteral("filterButton"));

    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(menuOpen());
    click(QStringLiteral("sortButton"));
    EXPECT_FALSE(menuOpen()) << "its own button toggles it";

    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(menuOpen());
    click(QStringLiteral("frostedMenuRow2"));
    EXPECT_FALSE(menuOpen());
    EXPECT_EQ(layout->explorer().sortByName(), "title");
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(menuOpen());
    EXPECT_TRUE(find(item("frostedMenuRow2"), QStringLiteral("checkMark"))->isVisible()) << "the current order";
    EXPECT_FALSE(find(item("frostedMenuRow0"), QStringLiteral("checkMark"))->isVisible());
    QTest::keyClick(window(), Qt::Key_Escape);
    pump();
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, SearchCounterTint) {
    openVault(5);
    show(1200, 800);
    item("explorerSearchField")->forceActiveFocus();
    type("zzz");
    pump();
    ASSERT_TRUE(shown("searchCounterChip"));
    EXPECT_EQ(item("searchCounterText")->property("text").toString(), "0");
    const QColor error = app->colors()->errorContainer();
    const QColor chip = item("searchCounterChip")->property("color").value<QColor>();
    EXPECT_EQ(chip.rgb(), error.rgb()) << "no match shows the error tint";
    click(QStringLiteral("searchCounterChip"));
    EXPECT_EQ(layout->explorer().searchText(), "");
    EXPECT_FALSE(shown("searchCounterChip"));
}

TEST_F(MainFrameView, SidebarDragResizesAndSavesAtTheEnd) {
    openVault(20);
    show(1200, 800);
    const double before = layout->frame()->sidebarWidth();
    const QPoint start = centre(QStringLiteral("sidebarResizeHandle")).toPoint();
    QTest::mousePress(window(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(window(), start + QPoint(step * 10, 0));
    pump();
    EXPECT_EQ(layout->frame()->sidebarWidth(), before + 100);
    EXPECT_EQ(item("sidebar")->width(), before + 100);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, start + QPoint(100, 0));
    pump();
    Json saved;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        saved = file.read().value("ui_editor", Json::object()).value("navPrefs", Json::object());
        return saved.contains("sidebarWidth");
    }, 3000));
    EXPECT_EQ(saved.value("sidebarWidth", 0.0), before + 100);

    // Far to either side the sidebar stops at its bounds, saved at each drag's end.
    for (const auto& drag : {std::pair{-2000, 240.0}, std::pair{2000, 800.0}}) {
        const int dx = drag.first;
        const double bound = drag.second;
        const QPoint from = centre(QStringLiteral("sidebarResizeHandle")).toPoint();
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window(), from + QPoint(dx / 2, 0));
        QTest::mouseMove(window(), from + QPoint(dx, 0));
        pump();
        EXPECT_EQ(layout->frame()->sidebarWidth(), bound);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return file.read().value("ui_editor", Json::object()).value("navPrefs", Json::object()).value("sidebarWidth", 0.0) == bound;
        }, 3000));
    }
}

// Waits until the pane has slid to x (at most 10 s).
bool slidTo(QQuickItem* pane, double x) {
    return pane && pumpUntil([&] { return pane->x() == x; }, 10000);
}

TEST_F(MainFrameView, NarrowFrameAt400) {
    openVault(10);
    show(400, 700);
    pump(400);
    slidTo(item("editorPane"), 0);
    EXPECT_TRUE(shown("narrowFrame"));
    EXPECT_FALSE(shown("wideFrame"));
    EXPECT_TRUE(layout->frame()->narrowLayout());
    EXPECT_TRUE(layout->frame()->sidebarCollapsed()) << "the editor pane comes first";
    EXPECT_EQ(item("editorPane")->x(), 0);
    EXPECT_FALSE(shown("scrim"));

    layout->frame()->setSidebarCollapsed(false);
    pump(400);
    slidTo(item("listPane"), 0);
    slidTo(item("editorPane"), 400);
    EXPECT_EQ(item("listPane")->x(), 0);
    EXPECT_EQ(item("editorPane")->x(), 400);
    EXPECT_TRUE(shown("scrim"));
    EXPECT_TRUE(shown("titlesList"));
    EXPECT_TRUE(item("explorerHeader")->property("compact").toBool()) << "icons only below 480 px";
    saveGrab(QStringLiteral("narrow-list"));

    // A tap on the end of a row under the close strip reaches the row: its
    // note opens in the editor pane, which comes to the front.
    QQuickItem* closeStrip = item(QStringLiteral("listPaneCloseStrip"));
    QQuickItem* row = item(QStringLiteral("titleTile0"));
    ASSERT_TRUE(closeStrip && row);
    const QPointF rowEnd = row->mapToScene(QPointF(row->width() - 12, row->height() / 2));
    ASSERT_GE(rowEnd.x(), closeStrip->mapToScene(QPointF(0, 0)).x()) << "the row's end lies under the strip";
    QTest::mouseClick(window(), Qt::LeftButton, {}, rowEnd.toPoint());
    pump(400);
    slidTo(item(QStringLiteral("editorPane")), 0);
    EXPECT_TRUE(layout->frame()->sidebarCollapsed()) << "the tap stopped at the strip";
    EXPECT_EQ(item(QStringLiteral("editorPane"))->x(), 0);
    layout->frame()->setSidebarCollapsed(false);
    pump(400);
    slidTo(item(QStringLiteral("listPane")), 0);
    ASSERT_EQ(item(QStringLiteral("listPane"))->x(), 0);

    // Dragging the close strip half way and letting go closes the pane.
    const QPoint strip = centre(QStringLiteral("listPaneCloseStrip")).toPoint();
    QTest::mousePress(window(), Qt::LeftButton, {}, strip);
    for (int step = 1; step <= 10; ++step) {
        QTest::qWait(20);
        QTest::mouseMove(window(), strip - QPoint(step * 20, 0));
    }
    QTest::mouseRelease(window(), Qt::LeftButton, {}, strip - QPoint(200, 0));
    pump(400);
    slidTo(item("editorPane"), 0);
    EXPECT_TRUE(layout->frame()->sidebarCollapsed());
    EXPECT_EQ(item("editorPane")->x(), 0);
    EXPECT_FALSE(shown("scrim"));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The other layout's parts are made only while it shows; a window resized
// across the line takes the explorer and the editor area along.
TEST_F(MainFrameView, OnlyTheShownLayoutIsMadeAndAResizeCarriesTheListAcross) {
    openVault(50);
    show(1200, 800);
    layout->refreshLists();
    pump();
    for (const char* narrowOnly : {"narrowFrame", "mobileBottomBar", "mobileKeyboardToolbar", "listPane"}) {
        EXPECT_EQ(item(QString::fromLatin1(narrowOnly)), nullptr) << narrowOnly << " made in the wide frame";
    }
    for (const auto& [width, wide] : {std::pair{400, false}, std::pair{1200, true}, std::pair{400, false}}) {
        SCOPED_TRACE(width);
        window()->resize(width, 800);
        pump(400);
        EXPECT_EQ(shown("wideFrame"), wide);
        EXPECT_EQ(shown("narrowFrame"), !wide);
        EXPECT_EQ(item("narrowFrame") != nullptr, !wide);
        QQuickItem* holder = item(wide ? "sidebar" : "listPane");
        ASSERT_TRUE(holder);
        EXPECT_TRUE(holder->isAncestorOf(item("explorerColumn")));
        EXPECT_TRUE(item(wide ? "wideFrame" : "editorPane")->isAncestorOf(item("editorArea")));
        EXPECT_EQ(item("titlesList")->property("count").toInt(), 50);
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, ScreensCrossFadeOverFourHundredMilliseconds) {
    makeHomeScene();
    ASSERT_TRUE(root);
    window()->show();
    pump(100);
    QQuickItem* gate = item(QStringLiteral("screenLoader"));
    QQuickItem* main = item(QStringLiteral("mainScreenLoader"));
    ASSERT_TRUE(gate && main);
    EXPECT_EQ(gate->opacity(), 1.0) << "the first screen appears without a fade";
    EXPECT_FALSE(main->isVisible());

    // What each frame draws of the main screen, as the frame takes it, and
    // whether both screens were drawn part-way through their fades.
    QList<double> drawn;
    bool crossed = false;
    QObject::connect(window(), &QQuickWindow::beforeSynchronizing, main, [&] {
        drawn << (main->isVisible() ? main->opacity() : 0.0);
        crossed = crossed || (main->isVisible() && main->opacity() > 0.0 && main->opacity() < 1.0 &&
                              gate->isVisible() && gate->opacity() > 0.0 && gate->opacity() < 1.0);
    }, Qt::DirectConnection);
    openVault(3);
    for (int i = 0; i < 100 && drawn.isEmpty(); ++i) pump(1);
    ASSERT_FALSE(drawn.isEmpty());
    // One 16 ms step of the ease-out cubic: a first frame at opacity 0
    // showed the gate again and the library only a step later.
    EXPECT_NEAR(drawn.first(), 1 - std::pow(1 - 16.0 / 400, 3), 1e-3) << "the first frame after the change shows the library";
    pumpUntil([&] { return main->opacity() == 1.0 && !gate->isVisible(); }, kSettleMs);
    EXPECT_TRUE(crossed) << "both screens show while they cross";
    EXPECT_EQ(main->opacity(), 1.0);
    EXPECT_FALSE(gate->isVisible());
    EXPECT_FALSE(gate->property("active").toBool()) << "the old screen is let go";
    EXPECT_TRUE(shown("mainFrame"));
    EXPECT_TRUE(shown("titlesList"));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// While a key is derived with no vault open, the main frame is made hidden
// behind the gate; the vault's opening shows that very frame, and an opening
// refused lets it go.
TEST_F(MainFrameView, TheMainFrameMadeAheadStaysHiddenAndIsTheOneShown) {
    makeHomeScene();
    ASSERT_TRUE(root);
    // As the application's engine, which takes its window's: made in slices.
    engine.setIncubationController(window()->incubationController());
    window()->show();
    pump(100);
    QQuickItem* main = item(QStringLiteral("mainScreenLoader"));
    ASSERT_TRUE(main);
    const auto made = [main] { return main->property("item").value<QQuickItem*>(); };
    ASSERT_EQ(made(), nullptr);

    for (bool opens : {false, true}) {
        SCOPED_TRACE(opens ? "the vault opens" : "the opening is refused");
        page->screens()->setMainViewAhead(true);
        for (int i = 0; i < 200 && !made(); ++i) pump(10);
        QPointer<QQuickItem> ahead = made();
        ASSERT_TRUE(ahead);
        EXPECT_FALSE(main->isVisible());
        EXPECT_FALSE(main->isEnabled()) << "takes no input behind the gate";
        EXPECT_FALSE(shown("titlesList"));
        EXPECT_EQ(page->screen(), QStringLiteral("gate"));
        if (!opens) {
            page->screens()->setMainViewAhead(false);
            pump();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(made(), nullptr);
            EXPECT_TRUE(ahead.isNull()) << "not kept past the opening";
            continue;
        }
        QList<double> drawn;
        auto frames = QObject::connect(window(), &QQuickWindow::beforeSynchronizing, main,
            [&] { drawn << (main->isVisible() ? main->opacity() : 0.0); }, Qt::DirectConnection);
        openVault(3);
        // Posted events alone, no timers: the frame that shows the screen is
        // asked for as it comes into sight, not at the platform window's timer.
        QCoreApplication::sendPostedEvents();
        QObject::disconnect(frames);
        ASSERT_FALSE(drawn.isEmpty()) << "no frame before the platform window's timer";
        EXPECT_GT(drawn.first(), 0.0);
        pumpUntil([&] { return main->opacity() == 1.0 && shown("titlesList"); }, kSettleMs);
        EXPECT_EQ(made(), ahead.data()) << "the frame made ahead is the one shown";
        EXPECT_EQ(main->opacity(), 1.0);
        EXPECT_TRUE(shown("mainFrame"));
        EXPECT_TRUE(shown("titlesList"));
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, TheTitlesListStartsWhereItWasLeftWhenBuiltAgain) {
    openVault(2000);
    show(1200, 800);
    layout->refreshLists();
    pump();
    QQuickItem* list = item(QStringLiteral("titlesList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->property("count").toInt(), 2000);
    const double origin = list->property("contentY").toDouble();
    list->setProperty("contentY", origin + 3000);
    pump();
    const double scrolled = list->property("contentY").toDouble();
    ASSERT_GT(scrolled, origin + 2000);

    // The page rebuilds its lists: the list keeps its place.
    layout->refreshLists();
    pump(100);
    EXPECT_NEAR(item(QStringLiteral("titlesList"))->property("contentY").toDouble(), scrolled, 1);

    // The whole frame is made again (the vault was locked and unlocked, the
    // screen changed): the new list starts at the same place.
    root.reset();
    pump();
    show(1200, 800);
    pump(100);
    EXPECT_NEAR(item(QStringLiteral("titlesList"))->property("contentY").toDouble(), scrolled, 1) << qmlWarnings.join('\n').toStdString();
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, TheTitlesListsRowsStayBelowTheWelcomePanelWhicheverHeightComesFirst) {
    openVault(2000);
    runSync(layout->prefs()->loadNavPrefs());
    show(1200, 800);
    layout->refreshLists();
    pump();
    ASSERT_TRUE(layout->welcomeView()->welcomeShown());
    ASSERT_TRUE(shown("welcomePanel"));
    QQuickItem* list = item(QStringLiteral("titlesList"));
    ASSERT_NE(list, nullptr);
    auto panelBottom = [&] {
        QQuickItem* panel = item(QStringLiteral("welcomePanel"));
        return panel->mapToScene(QPointF(0, panel->height())).y();
    };
    auto firstRowTop = [&] {
        QQuickItem* row = item(QStringLiteral("titleTile0"));
        return row ? row->mapToScene(QPointF(0, 0)).y() : -1.0;
    };
    const double panelHeight = item(QStringLiteral("welcomePanel"))->height();
    ASSERT_GT(panelHeight, 100);
    EXPECT_GE(firstRowTop(), panelBottom());

    // The list places its rows under the short inset it has before the
    // panel is measured, and the panel's height comes after.
    layout->measuredWelcomeFocusHeight(0);
    layout->refreshLists();
    pump();
    layout->measuredWelcomeFocusHeight(panelHeight);
    pump();
    EXPECT_GE(firstRowTop(), panelBottom());
    EXPECT_LT(firstRowTop(), panelBottom() + 16) << "the list is at its top";

    // A scrolled list keeps the rows it shows under the panel when the
    // panel goes and the list's top space shrinks.
    list->setProperty("contentY", list->property("contentY").toDouble() + 3000);
    pump();
    auto shownTop = [&] { return list->property("contentY").toDouble() + list->property("topMargin").toDouble(); };
    const double scrolledTop = shownTop();
    layout->welcomeView()->collapseWelcomePanel();
    pump(100);
    EXPECT_FALSE(shown("welcomePanel"));
    EXPECT_NEAR(shownTop(), scrolledTop, 1);

    // The frame made again starts at that place under its own top space.
    root.reset();
    pump();
    show(1200, 800);
    pump(100);
    list = item(QStringLiteral("titlesList"));
    EXPECT_NEAR(shownTop(), scrolledTop, 1);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A vault opened under a shown frame: the search bar and the day's welcome
// over the list are at their height in the frame that first shows the
// rows, which stay there.
TEST_F(MainFrameView, TheListsFirstRowsStayWhereTheFrameThatShowsThemPutsThem) {
    show(1200, 800);
    runSync(layout->prefs()->loadNavPrefs());
    pump();
    ASSERT_TRUE(layout->welcomeView()->welcomeShown());
    ASSERT_EQ(item(QStringLiteral("explorerSearchBar"))->height(), 8) << "only a gap without a vault";
    openVault(20);
    layout->refreshLists();
    nextFrame();
    const auto rowTop = [&] {
        QQuickItem* row = item(QStringLiteral("titleTile0"));
        return row && row->isVisible() ? row->mapToScene(QPointF(0, 0)).y() : -1.0;
    };
    const double first = rowTop();
    ASSERT_GT(first, 0) << "the first row is shown";
    EXPECT_EQ(item(QStringLiteral("explorerSearchBar"))->height(), 52);
    pump(500);
    EXPECT_EQ(rowTop(), first);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A refresh between a row's press and its release lists the same rows: the
// tap still opens the note pressed, in the titles list, the flat list and the date tree.
TEST_F(MainFrameView, ATapWhoseRowsARefreshListsAgainStillOpensTheNote) {
    openVault(3);
    QStringList opened;
    layout->setOpenNoteFlow([&](std::shared_ptr<NoteEntry> n) { opened << n->file(); });
    show(1200, 800);
    for (const char* mode : {"titles", "flat", "dateTree"}) {
        SCOPED_TRACE(mode);
        layout->switchToListMode(QString::fromLatin1(mode));
        layout->refreshLists();
        if (QString::fromLatin1(mode) == QLatin1String("flat")) {
            for (const FlatListModel::Group& g : layout->flat()->groups()) layout->toggleDateGroup(g.key);
            layout->refreshLists();
        }
        // The tree opened year by year, month by month, day by day down to its notes.
        for (bool opened = QString::fromLatin1(mode) == QLatin1String("dateTree"); opened;) {
            opened = false;
            DateTreeModel* tree = layout->dateTree();
            for (int r = 0; r < tree->rowCount() && !opened; ++r) {
                const QModelIndex i = tree->index(r);
                if (tree->data(i, DateTreeModel::KindRole).toString() == QLatin1String("note") ||
                    tree->data(i, DateTreeModel::OpenRole).toBool()) {
                    continue;
                }
                layout->toggleDateTreeRow(tree->data(i, DateTreeModel::RowKeyRole).toString());
                layout->refreshLists();
                opened = true;
            }
        }
        pump(200);
        nextFrame();
        const std::function<QQuickItem*(QQuickItem*)> titleOf = [&](QQuickItem* at) -> QQuickItem* {
            const QString name = at->objectName();
            if (at->isVisible() && (name == QLatin1String("noteTile_Note 1") || name == QLatin1String("dateTreeNote_Note 1") ||
                                    (name == QLatin1String("tileTitle") && at->property("text").toString() == QLatin1String("Note 1")))) {
                return at;
            }
            for (QQuickItem* c : at->childItems()) {
                if (QQuickItem* hit = titleOf(c)) return hit;
            }
            return nullptr;
        };
        QQuickItem* title = titleOf(window()->contentItem());
        ASSERT_TRUE(title);
        const QPoint at = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
        opened.clear();
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
        layout->refreshLists();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
        pump();
        EXPECT_EQ(opened, QStringList{QStringLiteral("/v/notes/n1.md.enc")});
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, EveryFrameShowsTheTitlesListsFirstRowBelowTheAreaOverIt) {
    openVault(2000);
    show(1200, 800);
    layout->refreshLists();
    pump();
    // Each drawn frame: the welcome panel or the focus area shown over the
    // list, and the first row's top against that area's bottom.
    int framesWithPanel = 0;
    QStringList hidden;
    QObject::connect(window(), &QQuickWindow::frameSwapped, window(), [&] {
        QQuickItem* row = item(QStringLiteral("titleTile0"));
        QQuickItem* panel = item(QStringLiteral("welcomePanel"));
        QQuickItem* area = panel && panel->isVisible() ? panel : item(QStringLiteral("welcomeFocusArea"));
        if (!row || !area || !area->isVisible() || area->height() <= 0) return;
        if (area == panel) ++framesWithPanel;
        const double bottom = area->mapToScene(QPointF(0, area->height())).y();
        const double top = row->mapToScene(QPointF(0, 0)).y();
        if (top < bottom - 0.5) hidden << QStringLiteral("%1: row at %2, area to %3").arg(area->objectName()).arg(top).arg(bottom);
    }, Qt::DirectConnection);

    // The day's first look shows the panel over a list already placed, in
    // the very next frame too: one can be drawn before anything queued runs.
    runSync(layout->prefs()->loadNavPrefs());
    ASSERT_TRUE(layout->welcomeView()->welcomeShown());
    QEvent frameDue(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window(), &frameDue);
    EXPECT_GT(framesWithPanel, 0) << "the frame was drawn";
    pump(300);
    EXPECT_GT(framesWithPanel, 0);
    // It goes, and the focus area takes its place.
    layout->welcomeView()->collapseWelcomePanel();
    pump(300);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join('\n').toStdString();
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, TagRowsAreDraggedToReorderOrWithControlToNestAndTakeNotes) {
    TagServiceV2 store;
    TagServiceV2::setInstance(&store);
    const auto restore = qScopeGuard([] { TagServiceV2::setInstance(nullptr); });
    const auto tag = [&](const char* id, qint64 order, QStringList parents = {}) {
        TagNode n(QString::fromLatin1(id), QString::fromLatin1(id));
        n.sortOrder = order;
        n.parents = std::move(parents);
        store.graph().addTag(n);
    };
    tag("t1", 100);
    tag("t2", 200);
    tag("c", 100, {"t2"});
    openVault(3);
    for (const auto& n : page->listedNotes()) n->setTags({QStringLiteral("c")});
    show(1200, 800);
    layout->selectActivity(ActivityItem::tags);
    layout->refreshLists();
    layout->tagTreeView()->expandTagTreeToLevel(999);
    pump(100);
    ASSERT_TRUE(shown("tagNode_t1") && shown("tagNode_c"));
    QQuickItem* view = item("tagTreeView");

    // Press, hold past 150 ms, then move over the target's upper or lower
    // half. Each event carries `keys` while the keyboard holds the others
    // by the time it is handled: the events' own keys decide.
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    Qt::KeyboardModifiers carried = none;
    const auto late = [&](QEvent::Type type, QPoint at) {
        ASSERT_TRUE(late_pointer::holdKeys(window(), carried == none ? ctrl : none));
        late_pointer::mouse(window(), type, at, carried);
    };
    const auto dragTo = [&](const QString& from, const QString& to, double dy, int hold = 250) {
        const QPoint start = centre(from).toPoint();
        late(QEvent::MouseButtonPress, start);
        pump(hold);
        QQuickItem* target = item(to);
        const QPoint end = target->mapToScene(QPointF(target->width() / 2, target->height() / 2 + dy)).toPoint();
        for (int i = 1; i <= 5; ++i) late(QEvent::MouseMove, start + (end - start) * i / 5);
        pump();
    };
    const auto release = [&](QPoint at) { late(QEvent::MouseButtonRelease, at); };
    dragTo("tagNode_t2", "tagNode_t1", -8);
    EXPECT_EQ(view->property("insertAt").toString(), "above");
    EXPECT_TRUE(shown("tagInsertLine"));
    // Control pressed during the drag turns the drop into a move under the row.
    carried = ctrl;
    dragTo("tagNode_c", "tagNode_c", 0);
    EXPECT_EQ(view->property("hoverKey").toString(), "") << "never onto itself";
    release(centre("tagNode_c").toPoint());
    pump();
    carried = none;
    dragTo("tagNode_t2", "tagNode_t1", -8);
    release(centre("tagNode_t1").toPoint() - QPoint(0, 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.graph().getNode("t2")->sortOrder == 100; }, 2000));
    EXPECT_EQ(store.graph().getNode("t1")->sortOrder, 200);
    EXPECT_EQ(store.graph().getNode("t2")->parents, QStringList()) << "reordered, not nested";
    pump(100);

    carried = ctrl;
    dragTo("tagNode_c", "tagNode_t1", 0);
    EXPECT_EQ(view->property("insertAt").toString(), "") << "nesting draws no insert line";
    EXPECT_EQ(view->property("hoverKey").toString(), "taggraph:t1");
    release(centre("tagNode_t1").toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.graph().getNode("c")->parents == QStringList{"t1"}; }, 2000))
        << "one parent left";
    pump(100);

    // A note held 300 ms is dragged too; a tag it already carries refuses it.
    carried = none;
    ASSERT_TRUE(late_pointer::holdKeys(window(), none));
    layout->tagTreeView()->expandTagTreeToLevel(999);
    pump(100);
    dragTo("tagTreeNote_Note 0", "tagNode_c", 0, 400);
    EXPECT_TRUE(shown("tagDragProxy"));
    EXPECT_EQ(view->property("hoverKey").toString(), "") << "the note carries c";
    const QPoint over = centre("tagNode_t2").toPoint();
    late(QEvent::MouseMove, over);
    pump();
    EXPECT_EQ(view->property("hoverKey").toString(), "taggraph:t2");
    release(over);
    pump();
    ASSERT_TRUE(late_pointer::holdKeys(window(), none));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join("\n").toStdString();
}

// A right click whose release comes after the long press's 300 ms (a busy
// application handles it late, or the user holds it) still opens the menu of
// a tag row and of a note under it, as a quick one does.
TEST_F(MainFrameView, ARightClickHeldPastTheLongPressStillOpensTheTagTreesMenus) {
    TagServiceV2 store;
    TagServiceV2::setInstance(&store);
    const auto restore = qScopeGuard([] { TagServiceV2::setInstance(nullptr); });
    store.graph().addTag(TagNode(QStringLiteral("t1"), QStringLiteral("t1")));
    openVault(2);
    for (const auto& n : page->listedNotes()) n->setTags({QStringLiteral("t1")});
    show(1200, 800);
    layout->selectActivity(ActivityItem::tags);
    layout->refreshLists();
    layout->tagTreeView()->expandTagTreeToLevel(999);
    pump(100);
    ASSERT_TRUE(shown("tagNode_t1") && shown("tagTreeNote_Note 0"));
    auto menuOpen = [this] { return FrostedMenuController::openMenu() != nullptr && shown("frostedMenuPanel"); };
    for (const char* name : {"tagNode_t1", "tagTreeNote_Note 0"}) {
        for (const int hold : {0, 450}) {
            SCOPED_TRACE(std::string(name) + " held " + std::to_string(hold) + " ms");
            const QPoint at = centre(QString::fromLatin1(name)).toPoint();
            QTest::mousePress(window(), Qt::RightButton, {}, at);
            pump(hold);
            QTest::mouseRelease(window(), Qt::RightButton, {}, at);
            pump();
            EXPECT_TRUE(menuOpen());
            QTest::keyClick(window(), Qt::Key_Escape);
            pump();
            ASSERT_FALSE(menuOpen());
        }
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join("\n").toStdString();
}

// A tag row's menu stays open while the tree is built again beneath it (a
// save or a new note refreshes the lists): its rename still asks about the
// tag the menu was opened on.
TEST_F(MainFrameView, ATagRowsMenuStillActsAfterTheTreeIsBuiltAgainBeneathIt) {
    TagServiceV2 store;
    TagServiceV2::setInstance(&store);
    const auto restore = qScopeGuard([] { TagServiceV2::setInstance(nullptr); });
    store.graph().addTag(TagNode(QStringLiteral("work"), QStringLiteral("work")));
    openVault(3);
    // As a path, work > plan; in the graph, the tag work.
    for (const auto& n : page->listedNotes()) n->setTags({QStringLiteral("work"), QStringLiteral("plan")});
    show(1200, 800);
    struct Case {
        const char* form;
        bool graph;
    };
    for (const Case& c : {Case{"path", false}, Case{"graph", true}}) {
        SCOPED_TRACE(c.form);
        // The library's own tree first, then the tags activity's.
        if (c.graph) {
            layout->selectActivity(ActivityItem::tags);
        } else {
            layout->switchToListMode(QStringLiteral("tagTree"));
        }
        layout->refreshLists();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("tagNode_work")); }, 3000));
        ASSERT_EQ(layout->tagTreeView()->tagTree()->graphForm(), c.graph);
        QPointer<QQuickItem> clicked = item(QStringLiteral("tagNode_work"));
        QTest::mouseClick(window(), Qt::RightButton, {}, centre(QStringLiteral("tagNode_work")).toPoint());
        pump();
        FrostedMenuController* menu = FrostedMenuController::openMenu();
        ASSERT_TRUE(menu);

        layout->refreshLists();
        pump();
        ASSERT_TRUE(!clicked || !clicked->isVisible()) << "the tree kept the row the menu was opened on";
        ASSERT_EQ(FrostedMenuController::openMenu(), menu) << "the refresh closed the menu";

        QVariant rename;
        for (const FrostedMenuEntry* e : menu->entries()) {
            if (e->label == QLatin1String("Rename")) rename = e->value;
        }
        ASSERT_TRUE(rename.isValid());
        menu->select(rename);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("tagActionDialog")); }, 2000))
            << "the rename asked nothing";
        EXPECT_EQ(item(QStringLiteral("tagActionField"))->property("text").toString(), "work");
        click(QStringLiteral("tagActionCancel"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("tagActionDialog")); }, 2000));
        EXPECT_EQ(page->listedNotes().first()->tags(), (QStringList{"work", "plan"}));
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join("\n").toStdString();
}

TEST_F(MainFrameView, TagAndTopicViewsHandTheirTapsToThePage) {
    QList<std::shared_ptr<NoteEntry>> notes;
    const QList<QPair<QString, QStringList>> fixture{{"Plan", {"work", "2024"}}, {"Memo", {"work"}}, {"Cake", {"home"}}};
    for (const auto& [title, tags] : fixture) {
        NoteMeta meta(title, tags);
        meta.updatedMs = QDateTime::currentMSecsSinceEpoch();
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(title), meta, QString());
    }
    page->setVaultFolder(QStringLiteral("/v"));
    page->setListedNotes(notes);
    show(1200, 800);
    ExplorerState* explorer = page->part<ExplorerState>();

    layout->selectActivity(QStringLiteral("tags"));
    pump();
    click(QStringLiteral("tagSubViewTab_facet"));
    ASSERT_TRUE(shown(QStringLiteral("facetChip_home")));
    click(QStringLiteral("facetChip_home"));
    EXPECT_EQ(explorer->tagFilter(), QStringList{"home"}) << "a chip tap reaches the toggle handler";
    EXPECT_TRUE(shown(QStringLiteral("tagFilterNote_0")));
    EXPECT_FALSE(shown(QStringLiteral("tagFilterNote_1")));
    click(QStringLiteral("facetChip_home"));
    EXPECT_TRUE(explorer->tagFilter().isEmpty());

    layout->selectActivity(QStringLiteral("topics"));
    pump();
    ASSERT_TRUE(shown(QStringLiteral("boardChip_home")));
    click(QStringLiteral("boardChip_home"));
    EXPECT_EQ(explorer->tagFilter(), QStringList{"home"}) << "selecting a board chip";
    EXPECT_EQ(item(QStringLiteral("topicHeroTitle"))->property("text").toString(), "home");
    click(QStringLiteral("boardChip_home"));
    EXPECT_TRUE(explorer->tagFilter().isEmpty()) << "deselecting it clears the filter";

    // Memo has no role of its own: Other. The menu lists the six lanes; Ideas is the third.
    ASSERT_TRUE(shown(QStringLiteral("classifyChip_other_0")));
    click(QStringLiteral("classifyChip_other_0"));
    ASSERT_NE(FrostedMenuController::openMenu(), nullptr);
    click(QStringLiteral("frostedMenuRow2"));
    ASSERT_TRUE(notes[1]->meta().aiTopic.has_value());
    EXPECT_EQ(json::str(*notes[1]->meta().aiTopic, "role"), "idea");
    pump();
    EXPECT_TRUE(shown(QStringLiteral("topicLane_idea"))) << "the note moved to its new lane";

    // The topics' titles list offers the top tags over the list, made when it first shows.
    layout->switchToListMode(QStringLiteral("titles"));
    pump();
    ASSERT_TRUE(shown(QStringLiteral("topicChip_work")));
    click(QStringLiteral("topicChip_work"));
    EXPECT_EQ(explorer->tagFilter(), QStringList{"work"}) << "a topic chip tap reaches the page";
    ASSERT_TRUE(shown(QStringLiteral("topicChip_work"))) << "the bar stays over the narrowed list";
    click(QStringLiteral("topicChip_work"));
    EXPECT_TRUE(explorer->tagFilter().isEmpty());
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The board's menus stay open while the board is built again beneath them
// (a save or a new note refreshes the lists): the dock's top-N menu still
// sets the count, a note's classify menu still moves the note it was opened for.
TEST_F(MainFrameView, TheBoardsMenusStillActAfterTheBoardIsBuiltAgain) {
    QList<std::shared_ptr<NoteEntry>> notes;
    for (const char* title : {"Plan", "Memo"}) {
        NoteMeta meta(QString::fromLatin1(title), {QStringLiteral("work")});
        meta.updatedMs = QDateTime::currentMSecsSinceEpoch();
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(QString::fromLatin1(title)), meta,
                                             QString());
    }
    page->setVaultFolder(QStringLiteral("/v"));
    page->setListedNotes(notes);
    show(1200, 800);
    layout->selectActivity(QStringLiteral("topics"));
    pump();
    const std::shared_ptr<NoteEntry> memo = notes[1];
    ASSERT_NE(layout->tagViews()->topicBoard()->topN(), 0);
    struct Case {
        const char* opener;  // Plan lands in the project lane, Memo in the other
        QVariant choice;
        std::function<bool()> done;
    };
    // The classify menu first: a note that arrives may take Memo's place in its lane.
    const QList<Case> cases{
        {"classifyChip_other_0", QStringLiteral("idea"),
         [&] { return memo->meta().aiTopic && json::str(*memo->meta().aiTopic, "role") == "idea"; }},
        {"topicTopN", 0, [&] { return layout->tagViews()->topicBoard()->topN() == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        const QString opener = QString::fromLatin1(c.opener);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(opener); }, 3000));
        QPointer<QQuickItem> clicked = item(opener);
        click(opener);
        FrostedMenuController* menu = FrostedMenuController::openMenu();
        ASSERT_TRUE(menu);

        NoteMeta meta(QStringLiteral("Arrived %1").arg(notes.size()), {QStringLiteral("work")});
        meta.updatedMs = QDateTime::currentMSecsSinceEpoch() + 60000;
        notes.prepend(std::make_shared<NoteEntry>(QStringLiteral("/v/notes/a%1.md.enc").arg(notes.size()), meta, QString()));
        page->setListedNotes(notes);
        pump(100);
        ASSERT_TRUE(!clicked || !clicked->isVisible()) << "the board kept the row the menu was opened on";
        ASSERT_EQ(FrostedMenuController::openMenu(), menu);

        menu->select(c.choice);
        pump();
        EXPECT_TRUE(c.done()) << "the choice was dropped";
    }
    EXPECT_FALSE(notes.first()->meta().aiTopic.has_value()) << "a note that arrived is left alone";
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, TheFilterPanelsTagCardAndItsSheetSetTheTagFilter) {
    QList<std::shared_ptr<NoteEntry>> notes;
    // "t1" on seven notes down to "t7" on one.
    for (int i = 1; i <= 7; ++i) {
        QStringList tags;
        for (int t = 1; t <= 8 - i; ++t) tags << QStringLiteral("t%1").arg(t);
        NoteMeta meta(QStringLiteral("N%1").arg(i), tags);
        meta.updatedMs = 1700000000000LL + i * 60000LL;
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, QString());
    }
    page->setVaultFolder(QStringLiteral("/v"));
    page->setListedNotes(notes);
    page->part<HomePageLibrary>()->rebuildTagLists();
    show(1200, 800);
    ExplorerState* explorer = page->part<ExplorerState>();
    click(QStringLiteral("filterButton"));
    pump(300);
    ASSERT_TRUE(shown(QStringLiteral("tagFilterCard")));
    EXPECT_FALSE(shown(QStringLiteral("tagFilterCardEmpty")));
    EXPECT_TRUE(shown(QStringLiteral("tagCardChip_t6")));
    EXPECT_FALSE(shown(QStringLiteral("tagCardChip_t7")));
    click(QStringLiteral("tagCardChip_t1"));
    EXPECT_EQ(explorer->tagFilter(), QStringList{"t1"});
    EXPECT_TRUE(item(QStringLiteral("tagFilterCard"))->property("active").toBool());

    ASSERT_TRUE(shown(QStringLiteral("tagCardMore")));
    // The tag card is the panel's last: scrolled to.
    QQuickItem* scroller = item(QStringLiteral("filterPanelScroller"));
    scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
    pump();
    click(QStringLiteral("tagCardMore"));
    pump(400);
    ASSERT_TRUE(shown(QStringLiteral("allTagsSheet")));
    ASSERT_TRUE(shown(QStringLiteral("allTagsChip_t7")));
    EXPECT_EQ(item(QStringLiteral("dialogPanel"))->width(), 480);
    EXPECT_EQ(item(QStringLiteral("dialogPanel"))->height(), 560) << "70 % of 800";
    click(QStringLiteral("allTagsChip_t7"));
    saveGrab(QStringLiteral("all-tags-sheet"));
    click(QStringLiteral("allTagsApply"));
    pump(400);
    EXPECT_EQ(explorer->tagFilter(), (QStringList{"t1", "t7"}));

    // Clear Selection, then Apply: the card's t1 goes too.
    click(QStringLiteral("tagCardMore"));
    pump(400);
    click(QStringLiteral("allTagsClearSelection"));
    click(QStringLiteral("allTagsApply"));
    pump(400);
    EXPECT_TRUE(explorer->tagFilter().isEmpty());
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The flat list's tiles draw their first three tags as the library's
// coloured chips: the tag's stored style, dense, and the note's task state.
TEST_F(MainFrameView, TheFlatTilesDrawTheirTagsAsStyledChips) {
    TagServiceV2 store;
    TagServiceV2::setInstance(&store);
    const auto restore = qScopeGuard([] { TagServiceV2::setInstance(nullptr); });
    TagStyle red;
    red.colorHex = QStringLiteral("#E53935");
    runSync(store.setStyle(QStringLiteral("urgent"), red));
    NoteMeta task(QStringLiteral("Task"), {"urgent"});
    task.taskStatus = QStringLiteral("completed");
    task.dueDateMs = 1700000000000LL;
    task.updatedMs = 1700000000000LL;
    NoteMeta many(QStringLiteral("Many"), {"alpha", "Today", "beta", "gamma", "delta"});
    many.updatedMs = 1700000060000LL;
    page->setVaultFolder(QStringLiteral("/v"));
    page->setListedNotes({std::make_shared<NoteEntry>(QStringLiteral("/v/notes/task.md.enc"), task, QString()),
                          std::make_shared<NoteEntry>(QStringLiteral("/v/notes/many.md.enc"), many, QString())});
    layout->switchToListMode(QStringLiteral("flat"));
    layout->refreshLists();
    for (const FlatListModel::Group& g : layout->flat()->groups()) layout->toggleDateGroup(g.key);
    layout->refreshLists();
    show(1200, 800);
    pump(200);

    QQuickItem* urgent = item(QStringLiteral("tileTagChip_Task_urgent"));
    ASSERT_TRUE(urgent && urgent->isVisible());
    EXPECT_TRUE(urgent->property("dense").toBool());
    EXPECT_FALSE(urgent->property("selectable").toBool());
    EXPECT_TRUE(urgent->property("isCompleted").toBool());
    EXPECT_EQ(urgent->property("deadline").toDateTime().toMSecsSinceEpoch(), 1700000000000LL);
    EXPECT_EQ(urgent->property("tagStyle").toMap().value("color_hex").toString(), "#E53935");

    // The date label is not shown; three chips, then "+1".
    for (const char* tag : {"alpha", "beta", "gamma"}) {
        EXPECT_TRUE(shown(QStringLiteral("tileTagChip_Many_") + QLatin1String(tag))) << tag;
    }
    EXPECT_FALSE(item(QStringLiteral("tileTagChip_Many_Today")));
    EXPECT_FALSE(item(QStringLiteral("tileTagChip_Many_delta")));
    ASSERT_TRUE(shown(QStringLiteral("tileTagMore_Many")));
    QQuickItem* alpha = item(QStringLiteral("tileTagChip_Many_alpha"));
    EXPECT_FALSE(alpha->property("isCompleted").toBool());
    // The stored colour reaches what the chip paints; a tag without a style keeps the default look.
    const QColor styled = urgent->property("model").value<QObject*>()->property("background").value<QColor>();
    const QColor plain = alpha->property("model").value<QObject*>()->property("background").value<QColor>();
    EXPECT_NE(styled, plain);
    EXPECT_GT(styled.red(), styled.blue()) << styled.name().toStdString();
    saveGrab(QStringLiteral("flat-tile-chips"));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, TheTagSubViewTabsDropTheirLabelsBelow480) {
    openVault(3);
    show(1200, 800);
    layout->selectActivity(QStringLiteral("tags"));
    pump();
    auto labelShown = [&] {
        QQuickItem* tab = item(QStringLiteral("tagSubViewTab_facet"));
        return tab && tab->width() > 40;
    };
    layout->frame()->sidebarDragUpdate(700 - layout->frame()->sidebarWidth());
    pump(100);
    nextFrame();
    EXPECT_TRUE(labelShown());
    layout->frame()->sidebarDragUpdate(400 - layout->frame()->sidebarWidth());
    layout->frame()->sidebarDragEnd();
    pump(100);
    nextFrame();
    EXPECT_FALSE(labelShown()) << "icon only";
    click(QStringLiteral("tagSubViewTab_usage"));
    EXPECT_EQ(layout->listViewName(), "tagUsage");
}

namespace {

// The frame over an update service whose feed offers a newer build.
class ActivityBarView : public MainFrameView {
protected:
    void SetUp() override {
        updates = update_test::serviceOfferingANewerBuild(&file.store);
        previousUpdates = UpdateService::setInstanceForTests(updates.get());
        MainFrameView::SetUp();
    }
    void TearDown() override {
        MainFrameView::TearDown();
        UpdateService::setInstanceForTests(previousUpdates);
    }
    std::unique_ptr<UpdateService> updates;
    UpdateService* previousUpdates = nullptr;
};

}  // namespace

TEST_F(ActivityBarView, TheUpdateDotComesWithTheUpdateAndTheCurrentItemFoldsTheSidebar) {
    show(1200, 800);
    // No vault open: no switcher; the center, settings and help stay.
    EXPECT_FALSE(shown(QStringLiteral("activitySwitchVault")));
    for (const char* name : {"activityVaultCenter", "activitySettings", "activityHelp"}) {
        EXPECT_TRUE(shown(QString::fromLatin1(name))) << name;
    }
    EXPECT_FALSE(shown(QStringLiteral("activityUpdateDot")));
    runSync(updates->checkForUpdate(true));
    ASSERT_EQ(updates->state(), UpdateState::available);
    pump();
    EXPECT_TRUE(shown(QStringLiteral("activityUpdateDot"))) << "without reopening anything";
    click(QStringLiteral("activityHelp"));
    ASSERT_TRUE(shown(QStringLiteral("helpAboutRow")));
    EXPECT_TRUE(shown(QStringLiteral("aboutUpdateDot")));
    QTest::keyClick(window(), Qt::Key_Escape);
    pump();

    openVault(3);
    pump();
    EXPECT_FALSE(layout->frame()->sidebarCollapsed());
    click(QStringLiteral("activity_library"));
    EXPECT_TRUE(layout->frame()->sidebarCollapsed()) << "a second tap on the current item folds the sidebar";
    click(QStringLiteral("activity_library"));
    EXPECT_FALSE(layout->frame()->sidebarCollapsed());
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join(QLatin1Char('\n')).toStdString();
}


TEST_F(MainFrameView, TheCalendarShowsTheMonthTheChosenDayAndItsNotes) {
    const QDateTime now = QDateTime::currentDateTime();
    const auto makeNote = [](const QString& title, const QDateTime& created) {
        NoteMeta meta(title);
        meta.createdMs = created.toMSecsSinceEpoch();
        meta.updatedMs = meta.createdMs;
        return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(title), meta, QString());
    };
    auto today = makeNote(QStringLiteral("Today"), now);
    // Due on today's date whatever the hour the test runs at.
    today->meta().dueDateMs = QDateTime(now.date(), QTime(12, 0)).toMSecsSinceEpoch();
    page->setVaultFolder(QStringLiteral("/v"));
    page->setListedNotes({today, makeNote(QStringLiteral("Long ago"), now.addDays(-400))});
    show(1200, 800);

    ASSERT_TRUE(shown(QStringLiteral("activity_calendar")));
    click(QStringLiteral("activity_calendar"));
    ASSERT_TRUE(shown(QStringLiteral("explorerCalendar")));
    ExplorerCalendarModel* cal = layout->calendarView()->calendar();
    const QString todayIso = now.date().toString(Qt::ISODate);
    ASSERT_TRUE(shown(QStringLiteral("calendarDay_") + todayIso));
    EXPECT_EQ(cal->dayBar(), explorer_calendar::dayBarText(now.date(), false));
    EXPECT_EQ(cal->noteCount(), 1);
    EXPECT_TRUE(shown(QStringLiteral("calendarNote_0")));
    EXPECT_FALSE(shown(QStringLiteral("calendarEnjoy")));
    QVariantMap todayCell;
    for (const QVariant& c : cal->cells()) {
        if (c.toMap().value("iso") == todayIso) todayCell = c.toMap();
    }
    EXPECT_EQ(todayCell.value("markers").toList().size(), 2) << "a due date and a note";
    saveGrab(QStringLiteral("calendar-today"));

    // Another day of this month with nothing on it: tomorrow, or yesterday on the month's last day.
    const QDate otherDay = now.date().addDays(now.date().day() == now.date().daysInMonth() ? -1 : 1);
    const QString other = otherDay.toString(Qt::ISODate);
    click(QStringLiteral("calendarDay_") + other);
    EXPECT_EQ(cal->shownKey(), other);
    EXPECT_EQ(layout->calendarView()->calendarMonth(), QDate(now.date().year(), now.date().month(), 1)) << "the month stays";
    EXPECT_TRUE(shown(QStringLiteral("calendarEnjoy")));
    EXPECT_TRUE(shown(QStringLiteral("calendarNotesPill"))) << "the notes pill shows 0";

    click(QStringLiteral("calendarNextMonth"));
    const QDate next = QDate(now.date().year(), now.date().month(), 1).addMonths(1);
    EXPECT_EQ(item(QStringLiteral("calendarMonth"))->property("text").toString(),
              explorer_calendar::monthName(next.month(), false));
    EXPECT_EQ(cal->shownKey(), explorer_calendar::keyOf(next)) << "no day chosen: the month's first";
    click(QStringLiteral("calendarPrevMonth"));
    EXPECT_EQ(cal->shownKey(), todayIso) << "back in this month: today";

    click(QStringLiteral("calendarFilter_notes"));
    EXPECT_FALSE(page->pageSettings().calFilterNotes);
    EXPECT_FALSE(shown(QStringLiteral("calendarNotesPill")));
    EXPECT_FALSE(shown(QStringLiteral("calendarNote_0")));
    click(QStringLiteral("calendarFilter_notes"));
    EXPECT_TRUE(page->pageSettings().calFilterNotes);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The sub-labels: the US holidays are offered in English and the lunar
// calendar in Chinese; a kind switched on stays on across the switch, and a
// holiday takes the place of the lunar text.
TEST_F(MainFrameView, TheCalendarsLabelTogglesFollowTheLanguageAndDrawTheSubLabels) {
    const auto restore = qScopeGuard([&] {
        AppSettings en = app->settings();
        en.locale = QStringLiteral("en");
        app->updateFullSettings(en);
    });
    openVault(3);
    show(1200, 800);
    click(QStringLiteral("activity_calendar"));
    ASSERT_TRUE(shown(QStringLiteral("explorerCalendar")));
    // Next January: New Year's Day on the 1st whatever month the test runs in.
    const QDate month = layout->calendarView()->calendarMonth();
    const QDate january(month.year() + 1, 1, 1);
    layout->calendarView()->calendarStepMonth(12 - month.month() + 1);
    pump();
    const auto subLabel = [&](const QDate& d) {
        QQuickItem* cell = item(QStringLiteral("calendarDay_") + d.toString(Qt::ISODate));
        QQuickItem* label = cell ? find(cell, QStringLiteral("daySubLabel")) : nullptr;
        return label && label->isVisible() ? label->property("text").toString() : QString();
    };
    const auto numberSize = [&](const QDate& d) {
        QQuickItem* cell = item(QStringLiteral("calendarDay_") + d.toString(Qt::ISODate));
        QQuickItem* number = cell ? find(cell, QStringLiteral("dayNumber")) : nullptr;
        return number ? number->property("font").value<QFont>().pixelSize() : 0;
    };
    EXPECT_TRUE(shown(QStringLiteral("calendarLabels_usHolidays")));
    EXPECT_FALSE(shown(QStringLiteral("calendarLabels_lunar")));
    EXPECT_EQ(subLabel(january), QString());
    EXPECT_EQ(numberSize(january.addDays(1)), 14);

    click(QStringLiteral("calendarLabels_usHolidays"));
    EXPECT_EQ(subLabel(january), QStringLiteral("New Year"));
    EXPECT_EQ(subLabel(january.addDays(1)), QString());
    EXPECT_EQ(numberSize(january.addDays(1)), 12) << "the label row is kept for every cell";
    pump(300);  // the month's cross-fade
    saveGrab(QStringLiteral("calendar-labels-en"));

    AppSettings zh = app->settings();
    zh.locale = QStringLiteral("zh");
    app->updateFullSettings(zh);
    pump();
    ASSERT_TRUE(shown(QStringLiteral("calendarLabels_lunar")));
    EXPECT_FALSE(shown(QStringLiteral("calendarLabels_usHolidays")));
    click(QStringLiteral("calendarLabels_lunar"));
    EXPECT_TRUE(layout->calendarView()->calendar()->showUsHolidays()) << "kept on across the switch";
    EXPECT_EQ(subLabel(january), QStringLiteral("New Year"));
    const QDate second = january.addDays(1);
    EXPECT_EQ(subLabel(second), calendar_day_cell::subLabel(second, {true, false}));
    EXPECT_FALSE(subLabel(second).isEmpty());
    pump(300);
    saveGrab(QStringLiteral("calendar-labels-zh"));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A double click on the month's title opens the year and month dialog; its
// "Jump to Today" shows today's month with today selected.
TEST_F(MainFrameView, TheMonthTitleOpensTheYearMonthDialogWhoseJumpSelectsToday) {
    openVault(3);
    show(1200, 800);
    click(QStringLiteral("activity_calendar"));
    ASSERT_TRUE(shown(QStringLiteral("explorerCalendar")));
    const QDate today = QDate::currentDate();
    click(QStringLiteral("calendarNextMonth"));
    click(QStringLiteral("calendarNextMonth"));
    ASSERT_NE(layout->calendarView()->calendarMonth(), QDate(today.year(), today.month(), 1));

    QTest::mouseDClick(window(), Qt::LeftButton, {}, centre(QStringLiteral("calendarTitle")).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("yearMonthToday")); }, 3000));
    // The working year stands in sight in the year grid.
    QQuickItem* grid = item(QStringLiteral("yearGrid"));
    QQuickItem* year = item(QStringLiteral("year_%1").arg(layout->calendarView()->calendarMonth().year()));
    ASSERT_TRUE(grid && year);
    const QRectF inGrid = year->mapRectToItem(grid, QRectF(0, 0, year->width(), year->height()));
    EXPECT_GE(inGrid.top(), 0);
    EXPECT_LE(inGrid.bottom(), grid->height());
    pump(400);  // the dialog's fade
    saveGrab(QStringLiteral("calendar-year-month"));
    click(QStringLiteral("yearMonthToday"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item(QStringLiteral("yearMonthDialog")); }, 3000));
    EXPECT_EQ(layout->calendarView()->calendarMonth(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(layout->calendarView()->calendarSelectedDay(), std::optional<QDate>(today));
    EXPECT_EQ(layout->calendarView()->calendar()->shownKey(), today.toString(Qt::ISODate));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A reminder set on a day of the calendar: the day's menu and the day
// panel's button both open the quick reminder dialog at 09:00 of that day,
// and the stored reminder shows on the day with its repeat ring.
TEST_F(MainFrameView, ADaysMenuAndItsButtonSetAReminderThatTheDayThenShows) {
    QTemporaryDir store;
    runSync(ReminderStore::instance().init(store.path(), false));
    const auto done = qScopeGuard([] { ReminderStore::instance().dispose(); });
    openVault(3);
    show(1200, 800);
    page->part<HomePageVault>()->setDialogContext(window()->contentItem());
    click(QStringLiteral("activity_calendar"));
    ASSERT_TRUE(shown(QStringLiteral("explorerCalendar")));
    const QDate today = QDate::currentDate();
    // A day of this month after today, or today on the month's last day.
    const QDate day = today.day() < today.daysInMonth() ? today.addDays(1) : today;
    const QString iso = day.toString(Qt::ISODate);

    // The day's menu.
    QTest::mouseClick(window(), Qt::RightButton, {}, centre(QStringLiteral("calendarDay_") + iso).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("frostedMenuRow0")); }, 3000));
    pump(300);  // the menu's entrance
    EXPECT_EQ(find(item(QStringLiteral("frostedMenuRow0")), QStringLiteral("rowLabel"))->property("text").toString(),
              QStringLiteral("Remind me on this day..."));
    click(QStringLiteral("frostedMenuRow0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("quickReminderConfirm")); }, 3000));
    auto* dialog = qobject_cast<QuickReminderDialogState*>(DialogController::topDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->picker()->selectedDateTime(), QDateTime(day, QTime(9, 0)));
    click(QStringLiteral("quickReminderCancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item(QStringLiteral("quickReminderDialog")); }, 3000));
    EXPECT_EQ(ReminderStore::instance().count(), 0) << "Cancel stores nothing";

    // The day panel's button, with a weekly repeat.
    click(QStringLiteral("calendarDay_") + iso);
    ASSERT_TRUE(shown(QStringLiteral("calendarSetReminder")));
    click(QStringLiteral("calendarSetReminder"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("quickReminderConfirm")); }, 3000));
    dialog = qobject_cast<QuickReminderDialogState*>(DialogController::topDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->picker()->selectedDateTime(), QDateTime(day, QTime(9, 0)));
    dialog->setTitle(QStringLiteral("Water the plants"));
    click(QStringLiteral("reminderMoreToggle"));
    pump(300);
    click(QStringLiteral("reminderRepeat_weekly"));
    click(QStringLiteral("quickReminderConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReminderStore::instance().count() == 1; }, 3000));
    const StandaloneReminder stored = ReminderStore::instance().listAll().first();
    EXPECT_EQ(stored.title, QStringLiteral("Water the plants"));
    EXPECT_EQ(stored.startMs, QDateTime(day, QTime(9, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(stored.recurringPattern, QStringLiteral("weekly"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("calendarReminder_0")); }, 3000));
    EXPECT_FALSE(shown(QStringLiteral("calendarSetReminder")));
    QVariantMap cell;
    for (const QVariant& c : layout->calendarView()->calendar()->cells()) {
        if (c.toMap().value("iso") == iso) cell = c.toMap();
    }
    const QVariantList markers = cell.value("markers").toList();
    ASSERT_FALSE(markers.isEmpty());
    EXPECT_EQ(markers.first().toMap().value("shape").toString(), QStringLiteral("ring")) << "a repeating reminder";
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The agenda's edit mode widens the sidebar to the window (at most 800) for
// as long as it lasts; the width before comes back, and is the one saved.
TEST_F(MainFrameView, TheAgendasEditModeWidensTheSidebarWhileItLasts) {
    QTemporaryDir store;
    runSync(ReminderStore::instance().init(store.path(), false));
    const auto done = qScopeGuard([] { ReminderStore::instance().dispose(); });
    openVault(3);
    AgendaController* agenda = page->part<HomePageReminders>()->agenda();
    show(1200, 800);
    pump(200);
    const double before = layout->frame()->sidebarWidth();
    ASSERT_LT(before, 800);
    agenda->enterEditMode();
    pump(100);
    EXPECT_EQ(layout->frame()->sidebarWidth(), 800) << "the window's 1200, at most 800";
    EXPECT_EQ(item("sidebar")->width(), 800);
    EXPECT_EQ(layout->prefs()->navPrefsJson()["sidebarWidth"].get<double>(), before) << "the widened width is not saved";
    agenda->leaveEditMode();
    pump(100);
    EXPECT_EQ(layout->frame()->sidebarWidth(), before);
    EXPECT_EQ(item("sidebar")->width(), before);
}

// Below 635 px a reminder card of the calendar and of the agenda keeps its
// buttons behind "More": it opens one card's row at a time, Close folds it
// again, and Dismiss acts.
TEST_F(MainFrameView, BelowTheWideWidthACalendarCardsButtonsOpenBehindMore) {
    QTemporaryDir store;
    runSync(ReminderStore::instance().init(store.path(), false));
    const auto done = qScopeGuard([] { ReminderStore::instance().dispose(); });
    const QDate today = QDate::currentDate();
    for (const char* id : {"first", "second"}) {
        StandaloneReminder r;
        r.id = QString::fromLatin1(id);
        r.title = r.id;
        r.startMs = QDateTime(today, QTime(23, 58)).toMSecsSinceEpoch();
        runSync(ReminderStore::instance().create(r));
    }
    openVault(3);
    // Tall enough for both cards above the bottom bar.
    show(400, 1000);
    pump(400);
    ASSERT_TRUE(layout->frame()->narrowLayout());
    layout->selectActivity(QStringLiteral("calendar"));
    layout->frame()->setSidebarCollapsed(false);
    // The cards are shown while the list pane slides in, which takes frames a
    // loaded machine draws late: until its first, card 0's "More" lies left
    // of the window and a tap there reaches nothing.
    ASSERT_TRUE(slidTo(item(QStringLiteral("listPane")), 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("calendarReminder_1")); }, kSettleMs));
    // A second apart, as a person taps: quicker, two taps make a double click.
    const auto tap = [&](const QString& name) {
        ASSERT_TRUE(item(name)) << name.toStdString();
        const QPoint at = centre(name).toPoint();
        ASSERT_TRUE(window()->contentItem()->contains(at)) << name.toStdString() << " lies outside the window";
        QTest::mouseClick(window(), Qt::LeftButton, {}, at, 1000);
        pump(100);
    };
    EXPECT_TRUE(shown(QStringLiteral("calendarReminderMore_0")));
    EXPECT_EQ(item(QStringLiteral("calendarReminderMore_0"))->property("text").toString(), QStringLiteral("More"));
    EXPECT_FALSE(shown(QStringLiteral("calendarReminderDismiss_0")));
    tap(QStringLiteral("calendarReminderMore_0"));
    // The row opens in a later frame, which a loaded machine draws late.
    pumpUntil([&] { return shown(QStringLiteral("calendarReminderClose_0")); }, kSettleMs);
    saveGrab(QStringLiteral("narrow-calendar-card-open"));
    for (const char* b : {"Dismiss", "Snooze", "Reschedule", "Close"}) {
        EXPECT_TRUE(shown(QStringLiteral("calendarReminder%1_0").arg(QLatin1String(b)))) << b;
    }
    tap(QStringLiteral("calendarReminderMore_1"));
    pumpUntil([&] { return shown(QStringLiteral("calendarReminderMore_0")) && shown(QStringLiteral("calendarReminderClose_1")); },
              kSettleMs);
    EXPECT_TRUE(shown(QStringLiteral("calendarReminderMore_0"))) << "opening another card folds the first";
    EXPECT_TRUE(shown(QStringLiteral("calendarReminderClose_1")));
    tap(QStringLiteral("calendarReminderClose_1"));
    pumpUntil([&] { return shown(QStringLiteral("calendarReminderMore_1")); }, kSettleMs);
    EXPECT_TRUE(shown(QStringLiteral("calendarReminderMore_1")));
    EXPECT_EQ(layout->frame()->expandedReminderKey(), QString());
    tap(QStringLiteral("calendarReminderMore_0"));
    pumpUntil([&] { return shown(QStringLiteral("calendarReminderDismiss_0")); }, kSettleMs);
    tap(QStringLiteral("calendarReminderDismiss_0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReminderStore::instance().get(QStringLiteral("first"))->status == ReminderStatus::dismissed; }, kSettleMs));
    EXPECT_EQ(layout->frame()->expandedReminderKey(), QString());

    // The agenda's cards the same way.
    layout->openAgenda();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("agendaMore_second")); }, kSettleMs));
    EXPECT_FALSE(shown(QStringLiteral("agendaDismiss_second")));
    tap(QStringLiteral("agendaMore_second"));
    pumpUntil([&] { return shown(QStringLiteral("agendaCompactClose_second")); }, kSettleMs);
    for (const char* b : {"Dismiss", "Snooze", "Reschedule", "Close"}) {
        EXPECT_TRUE(shown(QStringLiteral("agendaCompact%1_second").arg(QLatin1String(b)))) << b;
    }
    saveGrab(QStringLiteral("narrow-agenda-card-open"));
    tap(QStringLiteral("agendaCompactClose_second"));
    pumpUntil([&] { return shown(QStringLiteral("agendaMore_second")); }, kSettleMs);
    EXPECT_TRUE(shown(QStringLiteral("agendaMore_second")));
    tap(QStringLiteral("agendaMore_second"));
    pumpUntil([&] { return shown(QStringLiteral("agendaCompactDismiss_second")); }, kSettleMs);
    tap(QStringLiteral("agendaCompactDismiss_second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReminderStore::instance().get(QStringLiteral("second"))->status == ReminderStatus::dismissed; }, kSettleMs));
    EXPECT_EQ(layout->frame()->expandedReminderKey(), QString());
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The fired-reminder panel: the three newest as cards with the rest
// counted, placed by the window's width, View only with a note, and Done
// and a snooze choice handed to the page.
TEST_F(MainFrameView, TheFiredReminderPanelShowsTheThreeNewestAndHandsOnTheirActions) {
    ReminderFloatingPanelModel* model = page->part<HomePageReminders>()->floatingPanel();
    QList<QPair<QString, QString>> acts;
    QList<QPair<QString, SnoozeDuration>> snoozes;
    QObject::disconnect(model, nullptr, page->part<HomePageReminders>(), nullptr);
    QObject::connect(model, &ReminderFloatingPanelModel::actionRequested,
                     [&](const FiredReminderCard& c, const QString& a) { acts.append({c.id, a}); });
    QObject::connect(model, &ReminderFloatingPanelModel::snoozeRequested,
                     [&](const FiredReminderCard& c, SnoozeDuration d) { snoozes.append({c.id, d}); });
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<FiredReminderCard> cards;
    for (int i = 4; i >= 1; --i) {
        FiredReminderCard c;
        c.id = QStringLiteral("r%1").arg(i);
        c.title = i == 3 ? QString() : QStringLiteral("Reminder %1").arg(i);
        c.reminderType = i == 2 ? QStringLiteral("note") : QStringLiteral("standalone");
        if (i == 2) c.noteId = QStringLiteral("n2");
        else c.reminderId = c.id;
        c.standalone = i != 2;
        c.firedAtMs = now - i * 60'000;
        cards << c;
    }
    model->setEntries(cards);
    for (const int width : {1000, 500}) {
        SCOPED_TRACE(width);
        const char* scene = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property ReminderFloatingPanelModel model
    height: 700
    color: app.colors.surface
    ReminderFloatingPanel { app: win.app; model: win.model }
}
)";
        QQmlComponent component(&engine);
        component.setData(scene, QUrl(QStringLiteral("qrc:/test/PanelScene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(component.createWithInitialProperties(
            {{"app", QVariant::fromValue(app.get())}, {"model", QVariant::fromValue(model)}, {"width", width}}));
        ASSERT_TRUE(root);
        window()->show();
        pump(400);
        QQuickItem* panel = item(QStringLiteral("reminderFloatingPanel"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->width(), 340);
        EXPECT_EQ(panel->x(), width >= 600 ? width - 356 : (width - 340) / 2);
        EXPECT_EQ(panel->y(), 16);
        EXPECT_TRUE(shown(QStringLiteral("firedReminder_2")));
        EXPECT_FALSE(item(QStringLiteral("firedReminder_3")));
        EXPECT_EQ(item(QStringLiteral("firedReminderOverflow"))->property("text").toString(), QStringLiteral("+1 more reminders"));
        EXPECT_EQ(item(QStringLiteral("firedReminderTitle_0"))->property("text").toString(), QStringLiteral("Reminder 4"));
        EXPECT_EQ(item(QStringLiteral("firedReminderTitle_1"))->property("text").toString(), QStringLiteral("Untitled Reminder"));
        EXPECT_EQ(item(QStringLiteral("firedReminderWhen_0"))->property("text").toString(), QStringLiteral("4 min ago · Reminder"));
        EXPECT_EQ(item(QStringLiteral("firedReminderWhen_2"))->property("text").toString(), QStringLiteral("2 min ago · Note Reminder"));
        EXPECT_FALSE(shown(QStringLiteral("firedReminderView_0"))) << "a reminder without a note has no View";
        EXPECT_TRUE(shown(QStringLiteral("firedReminderView_2")));
        saveGrab(QStringLiteral("fired-reminders-%1").arg(width));
    }
    click(QStringLiteral("firedReminderDone_0"));
    click(QStringLiteral("firedReminderView_2"));
    click(QStringLiteral("firedReminderClose_1"));
    ASSERT_EQ(acts.size(), 3);
    EXPECT_EQ(acts[0], qMakePair(QStringLiteral("r4"), QStringLiteral("complete")));
    EXPECT_EQ(acts[1], qMakePair(QStringLiteral("r2"), QStringLiteral("view")));
    EXPECT_EQ(acts[2], qMakePair(QStringLiteral("r3"), QStringLiteral("close")));
    click(QStringLiteral("firedReminderSnooze_1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("frostedMenuRow5")); }, 3000));
    pump(300);
    EXPECT_EQ(find(item(QStringLiteral("frostedMenuRow5")), QStringLiteral("rowLabel"))->property("text").toString(),
              QStringLiteral("Tomorrow 9:00 AM"));
    click(QStringLiteral("frostedMenuRow5"));
    ASSERT_EQ(snoozes.size(), 1);
    EXPECT_EQ(snoozes[0], qMakePair(QStringLiteral("r3"), SnoozeDuration::tomorrow));

    // A card closed: the list moves up, and the panel goes with the last one.
    model->setEntries(cards.mid(1));
    pump(400);
    EXPECT_FALSE(item(QStringLiteral("firedReminderOverflow"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("firedReminderTitle_2"))->property("text").toString(), QStringLiteral("Reminder 1"));
    model->setEntries({});
    pump();
    EXPECT_FALSE(item(QStringLiteral("reminderFloatingPanel"))->isVisible());
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// An imported archive puts thousands of notes on one day: the day panel
// builds the rows in sight, reaches the last by scrolling, and keeps its
// place when the lists refresh.
TEST_F(MainFrameView, TheCalendarBuildsOnlyTheDaysNotesInSight) {
    const QDateTime start(QDate::currentDate(), QTime(0, 0));
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 0; i < 3000; ++i) {
        NoteMeta meta(QStringLiteral("Imported %1").arg(i));
        meta.createdMs = start.addSecs(i * 10).toMSecsSinceEpoch();
        meta.updatedMs = meta.createdMs;
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/i%1.md.enc").arg(i), meta, QString());
    }
    page->setVaultFolder(QStringLiteral("/v"));
    page->setListedNotes(notes);
    // Low enough that the first row starts below the view's bottom.
    show(1200, 480);
    click(QStringLiteral("activity_calendar"));
    ASSERT_TRUE(shown(QStringLiteral("explorerCalendar")));
    ASSERT_EQ(layout->calendarView()->calendar()->noteCount(), 3000);
    QQuickItem* list = item(QStringLiteral("explorerCalendar"));
    EXPECT_EQ(list->property("contentY").toReal(), list->property("originY").toReal())
        << "the month's header shows first";
    // A reminder of the day grows the header above the rows; an hour ahead
    // but never past midnight, or late in the evening it lands on tomorrow.
    notes[5]->meta().remindAtMs = std::min(QDateTime::currentMSecsSinceEpoch() + 3600'000,
                                           start.addSecs(23 * 3600 + 59 * 60).toMSecsSinceEpoch());
    layout->refreshLists();
    pump();
    ASSERT_EQ(layout->calendarView()->calendar()->reminderCount(), 1);
    EXPECT_EQ(list->property("contentY").toReal(), list->property("originY").toReal())
        << "the header stays in sight as it grows";
    const auto builtRows = [&] {
        int rows = 0;
        QList<QQuickItem*> pending{window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* it = pending.takeLast();
            if (it->objectName().startsWith(QLatin1String("calendarNote_"))) ++rows;
            pending += it->childItems();
        }
        return rows;
    };
    EXPECT_GT(builtRows(), 0);
    EXPECT_LT(builtRows(), 60);

    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    pump();
    EXPECT_TRUE(shown(QStringLiteral("calendarNote_2999")));
    EXPECT_LT(builtRows(), 60);
    const qreal y = list->property("contentY").toReal();
    layout->refreshLists();
    pump();
    EXPECT_EQ(list->property("contentY").toReal(), y) << "a refresh keeps the place";
    EXPECT_TRUE(shown(QStringLiteral("calendarNote_2999")));
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

TEST_F(MainFrameView, TheNarrowFramesBottomBarAndMorePanel) {
    openVault(10);
    show(400, 700);
    pump(400);
    ASSERT_TRUE(shown(QStringLiteral("mobileBottomBar")));
    EXPECT_EQ(item(QStringLiteral("mobileBottomBar"))->height(), 72) << "editor in front: no signals strip";
    EXPECT_FALSE(shown(QStringLiteral("mobileKeyboardToolbar"))) << "no pane, no keyboard: no formatting bar";
    EXPECT_TRUE(layout->frame()->sidebarCollapsed());
    click(QStringLiteral("mobileNav_library"));
    pump(400);
    EXPECT_FALSE(layout->frame()->sidebarCollapsed()) << "Library brings the list to the front";
    EXPECT_EQ(item(QStringLiteral("mobileBottomBar"))->height(), 110) << "with the signals strip";
    EXPECT_TRUE(shown(QStringLiteral("mobileBottomBarAccessory")));
    saveGrab(QStringLiteral("narrow-bottom-bar"));
    click(QStringLiteral("mobileNav_library"));
    pump(400);
    EXPECT_TRUE(layout->frame()->sidebarCollapsed()) << "the current item again: the editor";
    click(QStringLiteral("mobileNav_calendar"));
    pump(400);
    EXPECT_FALSE(layout->frame()->sidebarCollapsed());
    EXPECT_EQ(layout->activity(), ActivityItem::calendar);

    click(QStringLiteral("mobileNav_more"));
    pump(400);
    EXPECT_FALSE(layout->frame()->sidebarCollapsed()) << "another item with the list in front keeps it there";
    EXPECT_EQ(layout->activity(), ActivityItem::more);
    ASSERT_TRUE(shown(QStringLiteral("mobileMorePanel")));
    EXPECT_FALSE(shown(QStringLiteral("explorerColumn")));
    EXPECT_TRUE(shown(QStringLiteral("moreCurrentVault")));
    EXPECT_TRUE(shown(QStringLiteral("moreNewVault")));
    EXPECT_EQ(item(QStringLiteral("mobileBottomBar"))->height(), 72) << "no strip under More";
    saveGrab(QStringLiteral("narrow-more-panel"));
    // The on-screen keyboard up: the formatting bar rises over it; without a
    // pane only Hide Keyboard acts.
    item(QStringLiteral("mainFrame"))->setProperty("keyboardInset", 260);
    pump(100);
    ASSERT_TRUE(shown(QStringLiteral("mobileKeyboardToolbar")));
    EXPECT_EQ(item(QStringLiteral("mobileKeyboardToolbar"))->property("y").toDouble() +
                  item(QStringLiteral("mobileKeyboardToolbar"))->height(),
              700 - 260) << "its foot on the keyboard's top";
    EXPECT_TRUE(shown(QStringLiteral("kbButton_insert")));
    EXPECT_TRUE(shown(QStringLiteral("kbButton_hideKeyboard")));
    click(QStringLiteral("kbButton_insert"));
    pump(100);
    EXPECT_FALSE(shown(QStringLiteral("kbSheet_insert"))) << "no pane: the sheet does not open";
    EXPECT_FALSE(layout->frame()->focusMode()) << "the tap stays on the bar, off the Focus Mode row under it";
    {
        // Nor does one on the gap between its buttons.
        QQuickItem* hide = item(QStringLiteral("kbButton_hideKeyboard"));
        QTest::mouseClick(window(), Qt::LeftButton, {}, hide->mapToScene(QPointF(-20, hide->height() / 2)).toPoint());
        pump(100);
        EXPECT_FALSE(layout->frame()->focusMode()) << "a tap between the bar's buttons";
    }
    saveGrab(QStringLiteral("narrow-keyboard-toolbar"));
    item(QStringLiteral("mainFrame"))->setProperty("keyboardInset", 0);
    pump(100);
    const bool before = layout->frame()->focusMode();
    click(QStringLiteral("moreFocusSwitch"));
    EXPECT_NE(layout->frame()->focusMode(), before) << "the switch toggles focus mode";
    // The floating chat's panel open, the formatting bar stands aside for it;
    // closed, the bar is back.
    item(QStringLiteral("mainFrame"))->setProperty("keyboardInset", 260);
    pump(100);
    ASSERT_TRUE(shown(QStringLiteral("mobileKeyboardToolbar")));
    AiChatOverlayManager::instance().show(nullptr, Qt::black, Qt::white);
    pump(100);
    EXPECT_FALSE(shown(QStringLiteral("mobileKeyboardToolbar"))) << "the chat panel is open";
    AiChatOverlayManager::instance().hide();
    pump(100);
    EXPECT_TRUE(shown(QStringLiteral("mobileKeyboardToolbar"))) << "the chat panel closed";
    item(QStringLiteral("mainFrame"))->setProperty("keyboardInset", 0);
    pump(100);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

namespace {

const char* kSheetScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property string kind
    required property var spec
    property string closedWith: ""
    color: app.colors.surface
    MobileKeyboardSheet {
        width: win.width
        app: win.app
        kind: win.kind
        spec: win.spec
        sheet: QtObject { function close(value) { win.closedWith = value } }
    }
}
)";

}  // namespace

// The keyboard bar's sheets as they draw: the insert grid in two columns
// upright and four sideways, tiles 2.8 times as wide as tall, the heading
// rows in falling sizes with Clear Heading last; a tap closes with the
// choice. Without an active pane nothing opens.
TEST_F(MainFrameView, TheKeyboardSheetsLayTheirItemsOutAndCloseWithTheChoice) {
    EXPECT_TRUE(layout->keyboard()->sheet(QStringLiteral("insert"), 400, 800).isEmpty()) << "no pane, no sheet";
    layout->keyboard()->sheetChosen(QStringLiteral("more"), QStringLiteral("undo"));  // nothing to act on

    const auto open = [&](const QString& kind, const QVariantMap& spec, int width) -> std::unique_ptr<QObject> {
        QQmlComponent component(&engine);
        component.setData(kSheetScene, QUrl(QStringLiteral("qrc:/test/KeyboardSheetScene.qml")));
        std::unique_ptr<QObject> scene(component.createWithInitialProperties(
            {{"app", QVariant::fromValue(app.get())}, {"kind", kind}, {"spec", spec}, {"width", width}, {"height", 700}}));
        EXPECT_TRUE(scene) << component.errorString().toStdString();
        if (scene) qobject_cast<QQuickWindow*>(scene.get())->show();
        pump(60);
        return scene;
    };
    const auto itemIn = [](QObject* scene, const QString& name) {
        return quick_items::find(qobject_cast<QQuickWindow*>(scene)->contentItem(), name);
    };
    struct Case {
        int width, height, columns;
    };
    for (const Case c : {Case{400, 800, 2}, Case{800, 400, 4}}) {
        SCOPED_TRACE(c.columns);
        const QVariantMap spec{{"columns", mobile_bars::gridColumns(c.width, c.height)},
                               {"items", mobile_bars::toMaps(mobile_bars::insertSheetItems({QStringLiteral("diagram")}))}};
        std::unique_ptr<QObject> scene = open(QStringLiteral("insert"), spec, c.width);
        ASSERT_TRUE(scene);
        QQuickItem* first = itemIn(scene.get(), QStringLiteral("kbSheetItem_link"));
        QQuickItem* next = itemIn(scene.get(), QStringLiteral("kbSheetItem_image"));
        QQuickItem* belowFirst = itemIn(scene.get(), c.columns == 2 ? QStringLiteral("kbSheetItem_code") : QStringLiteral("kbSheetItem_table"));
        ASSERT_TRUE(first && next && belowFirst);
        EXPECT_FALSE(itemIn(scene.get(), QStringLiteral("kbSheetItem_diagram"))) << "an unbuilt block is not offered";
        EXPECT_NEAR(first->width() / first->height(), 2.8, 0.01);
        EXPECT_NEAR(first->width() * c.columns + 8 * (c.columns - 1), c.width - 32, 0.5);
        EXPECT_EQ(next->y(), first->y()) << "the next item sits beside the first";
        EXPECT_EQ(belowFirst->x(), first->x()) << "the row below starts under the first";
        QTest::mouseClick(qobject_cast<QQuickWindow*>(scene.get()), Qt::LeftButton, {},
                          next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
        pump();
        EXPECT_EQ(scene->property("closedWith").toString(), QStringLiteral("image"));
        const QByteArray dir = qgetenv("TESSIK_SAVE_GRABS");
        if (!dir.isEmpty()) {
            qobject_cast<QQuickWindow*>(scene.get())->grabWindow().save(
                QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("keyboard-insert-sheet-%1.png").arg(c.columns)));
        }
    }

    QVariantList rows;
    for (const mobile_bars::HeadingRow& r : mobile_bars::headingRows()) {
        rows << QVariantMap{{"level", r.level}, {"label", r.label}, {"fontSize", r.fontSize}, {"weight", r.weight}};
    }
    std::unique_ptr<QObject> scene = open(QStringLiteral("heading"), {{"rows", rows}}, 400);
    ASSERT_TRUE(scene);
    QQuickItem* h1 = itemIn(scene.get(), QStringLiteral("kbHeading_1"));
    QQuickItem* h2 = itemIn(scene.get(), QStringLiteral("kbHeading_2"));
    QQuickItem* clear = itemIn(scene.get(), QStringLiteral("kbHeading_0"));
    ASSERT_TRUE(h1 && h2 && clear);
    EXPECT_LT(h1->mapToScene({}).y(), h2->mapToScene({}).y());
    EXPECT_GT(clear->mapToScene({}).y(), itemIn(scene.get(), QStringLiteral("kbHeading_6"))->mapToScene({}).y());
    QTest::mouseClick(qobject_cast<QQuickWindow*>(scene.get()), Qt::LeftButton, {},
                      h2->mapToScene(QPointF(h2->width() / 2, h2->height() / 2)).toPoint());
    pump();
    EXPECT_EQ(scene->property("closedWith").toString(), QStringLiteral("2"));
    if (const QByteArray dir = qgetenv("TESSIK_SAVE_GRABS"); !dir.isEmpty()) {
        qobject_cast<QQuickWindow*>(scene.get())->grabWindow().save(
            QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("keyboard-heading-sheet.png")));
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A kept tab of a protected note shows a ring while its body is read; once
// the read gave nothing (its password dialog was cancelled) the ring stands
// and the window draws no more frames.
TEST_F(MainFrameView, AMaskedTabsRingTurnsWhileItsBodyIsReadAndStandsAfterACancel) {
    openVault(3);
    const std::shared_ptr<NoteEntry> secret = page->listedNotes().first();
    secret->meta().hasNp = true;
    secret->mask();
    QTemporaryDir support;
    WindowRegistry registry(support.path());
    auto read = std::make_shared<QPromise<std::optional<QString>>>();
    read->start();
    HomePageTabs* tabs = page->part<HomePageTabs>();
    HomePageTabs::Hooks hooks;
    hooks.registry = &registry;
    hooks.unlockMaskedNote = [read](std::shared_ptr<NoteEntry>) -> QCoro::Task<std::optional<QString>> {
        QFuture<std::optional<QString>> body = read->future();
        std::optional<QString> value = co_await body;
        co_return value;
    };
    tabs->setHooks(hooks);
    AppSettings s = page->pageSettings();
    s.openedNotePaths = {secret->file()};
    s.lastActiveTabIndex = 0;
    page->setPageSettings(s);
    runSync(tabs->restoreOpenTabs());
    show(1200, 800);
    pump(300);
    QQuickItem* slot = item(QStringLiteral("loadingSlot"));
    ASSERT_TRUE(slot && slot->isVisible()) << "the tab shows its ring";

    // Swapped on the render thread under a threaded render loop.
    auto frames = std::make_shared<std::atomic<int>>(0);
    QObject::connect(window(), &QQuickWindow::frameSwapped, window(), [frames] { ++*frames; }, Qt::DirectConnection);
    auto framesOverASecond = [&] {
        const int before = frames->load();
        pump(1000);
        return frames->load() - before;
    };
    const int turning = frames->load();
    pumpUntil([&] { return frames->load() - turning > 10; }, kSettleMs);
    EXPECT_GT(frames->load() - turning, 10) << "the ring turns while the body is read";

    read->addResult(std::nullopt);
    read->finish();
    pump(300);
    EXPECT_TRUE(secret->isMasked());
    slot = item(QStringLiteral("loadingSlot"));
    ASSERT_TRUE(slot && slot->isVisible()) << "the cancelled note keeps its ring";
    // On a loaded machine the frames the cancel itself causes may come late:
    // wait for a quiet moment first, so only a ring still turning fails.
    const int before = frames->load();
    for (int i = 0; i < 25; ++i) {
        const int seen = frames->load();
        pump(200);
        if (frames->load() == seen) break;
    }
    EXPECT_LT(frames->load() - before, 60) << "the frames after the cancel come to an end";
    EXPECT_EQ(framesOverASecond(), 0) << "a ring that stands draws nothing";
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// Over many notes the topic views make only the rows in sight, as the other
// lists do, and a tap on a row opens its note.
TEST_F(MainFrameView, TheTopicViewsMakeOnlyTheRowsInSightAndTheirRowsOpenNotes) {
    openVault(10000);
    QStringList opened;
    layout->setOpenNoteFlow([&](std::shared_ptr<NoteEntry> n) { opened << n->file(); });
    show(1200, 800);
    layout->selectActivity(QStringLiteral("topics"));
    struct Case {
        ListMode mode;
        const char* view;
        const char* row;
        const char* file;
    };
    // The board lists pinned notes first (note 3); the timeline the newest first.
    for (const Case& c : {Case{ListMode::topicBoard, "topicBoard", "topicBoardNote_0", "/v/notes/n3.md.enc"},
                          Case{ListMode::topicTimeline, "topicTimeline", "timelineNote_0_0", "/v/notes/n9999.md.enc"}}) {
        layout->switchToListMode(c.mode);
        pump();
        QQuickItem* list = item(QLatin1String(c.view));
        ASSERT_NE(list, nullptr) << c.view;
        const auto made = list->property("contentItem").value<QQuickItem*>()->childItems().size();
        EXPECT_GT(made, 5) << c.view;
        EXPECT_LT(made, 60) << c.view << ": rows made for 10,000 notes";
        opened.clear();
        ASSERT_TRUE(shown(QLatin1String(c.row))) << c.row;
        click(QLatin1String(c.row));
        EXPECT_EQ(opened, QStringList{QLatin1String(c.file)}) << c.view;
    }
    // With no tag anywhere the board's plain list comes back where it was left.
    layout->switchToListMode(ListMode::topicBoard);
    pump();
    item(QStringLiteral("topicBoard"))->setProperty("contentY", 2000.0);
    pump();
    layout->switchToListMode(ListMode::topicTimeline);
    pump();
    layout->switchToListMode(ListMode::topicBoard);
    pump();
    EXPECT_EQ(item(QStringLiteral("topicBoard"))->property("contentY").toDouble(), 2000.0);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// A result told while a dialog stays open shows over it, also when the
// dialog is enlarged over the whole window (the vault center's repairs).
TEST_F(MainFrameView, TheSnackBarShowsOverAnEnlargedDialog) {
    makeHomeScene();
    ASSERT_TRUE(root);
    window()->show();
    pump(100);
    SettingsDialogInputs in;
    in.onChanged = [](const AppSettings&) {};
    auto task = showSettingsDialog(window()->contentItem()->childItems().first(), std::move(in));
    pump(300);
    auto* dialog = qobject_cast<SettingsDialogState*>(DialogController::topDialog());
    ASSERT_TRUE(dialog);
    dialog->toggleMaximized();
    pump(300);
    page->snack()->show(QStringLiteral("Index rebuilt (2 entries)"), std::nullopt);
    pump(100);
    QQuickItem* snack = item(QStringLiteral("snackBar"));
    ASSERT_TRUE(snack && snack->isVisible());
    const QImage image = window()->grabWindow();
    // Its left padding, where no text is drawn, in the snack's own colour.
    const QPoint inside = snack->mapToScene(QPointF(6, snack->height() / 2)).toPoint();
    EXPECT_EQ(QColor(image.pixel(inside)).rgb(), app->colors()->inverseSurface().rgb()) << "the dialog covers the snack";
    dialog->close();
    runSync(std::move(task));
}

// The card grid in the library's column: two columns from 280 px, the
// grid's cards centred in the column.
TEST_F(MainFrameView, TheCardGridShowsTwoCentredColumns) {
    openVault(3);
    show(1200, 800);
    layout->switchToListMode(QStringLiteral("cardGrid"));
    layout->refreshLists();
    pump(200);
    QQuickItem* grid = item(QStringLiteral("noteCardGrid"));
    ASSERT_TRUE(grid && grid->isVisible());
    ASSERT_GE(grid->width(), 280) << "the library column is narrower than two columns need";
    QList<QRectF> cards;
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
        if (at->objectName().startsWith(QLatin1String("card_")) && at->isVisible())
            cards << at->mapRectToItem(grid, QRectF(0, 0, at->width(), at->height()));
        for (QQuickItem* c : at->childItems()) collect(c);
    };
    collect(grid);
    ASSERT_EQ(cards.size(), 3);
    std::sort(cards.begin(), cards.end(), [](const QRectF& a, const QRectF& b) {
        return std::make_pair(a.top(), a.left()) < std::make_pair(b.top(), b.left());
    });
    EXPECT_DOUBLE_EQ(cards[0].top(), cards[1].top()) << "two cards side by side";
    EXPECT_GE(cards[1].left(), cards[0].right());
    EXPECT_GE(cards[2].top(), cards[0].bottom());
    // Centred: as much room left of the first column as right of the second.
    EXPECT_NEAR(cards[0].left(), grid->width() - cards[1].right(), 1.0);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

// The first tag picked in the filter panel's last card brings the summary
// row in above the cards; the chip just picked stays in sight.
TEST_F(MainFrameView, APickedTagChipStaysInSightWhenTheSummaryRowComesIn) {
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 1; i <= 7; ++i) {
        QStringList tags;
        for (int t = 1; t <= 8 - i; ++t) tags << QStringLiteral("t%1").arg(t);
        NoteMeta meta(QStringLiteral("N%1").arg(i), tags);
        meta.updatedMs = 1700000000000LL + i * 60000LL;
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, QString());
    }
    page->setVaultFolder(QStringLiteral("/v"));
    page->setListedNotes(notes);
    page->part<HomePageLibrary>()->rebuildTagLists();
    // Short enough that the panel keeps to its least height and scrolls.
    show(1200, 620);
    click(QStringLiteral("filterButton"));
    pump(300);
    QQuickItem* scroller = item(QStringLiteral("filterPanelScroller"));
    ASSERT_TRUE(scroller);
    ASSERT_GT(scroller->property("contentHeight").toDouble(), scroller->height()) << "the panel must scroll";
    // The user scrolls to the tag card and picks the chip at its bottom.
    scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
    pump(300);
    const auto inSight = [&](const QString& name) {
        QQuickItem* chip = item(name);
        const QRectF r = chip->mapRectToItem(scroller, QRectF(0, 0, chip->width(), chip->height()));
        return r.top() >= 0 && r.bottom() <= scroller->height();
    };
    // The panel's height is animated: what is in sight is judged once it stands.
    pumpUntil([&] { return inSight(QStringLiteral("tagCardChip_t6")); }, kSettleMs);
    ASSERT_TRUE(inSight(QStringLiteral("tagCardChip_t6")));
    click(QStringLiteral("tagCardChip_t6"));
    pump(400);
    pumpUntil([&] { return shown(QStringLiteral("filterSummary")) && inSight(QStringLiteral("tagCardChip_t6")); }, kSettleMs);
    ASSERT_TRUE(shown(QStringLiteral("filterSummary")));
    EXPECT_TRUE(inSight(QStringLiteral("tagCardChip_t6"))) << "pushed under the panel's bottom";
    // Picked again, the last filter goes with the row, and the panel stays in bounds.
    click(QStringLiteral("tagCardChip_t6"));
    pump(400);
    pumpUntil([&] { return inSight(QStringLiteral("tagCardChip_t6")); }, kSettleMs);
    EXPECT_TRUE(inSight(QStringLiteral("tagCardChip_t6")));
    EXPECT_LE(scroller->property("contentY").toDouble(),
              scroller->property("contentHeight").toDouble() - scroller->height() + 0.5);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

