// Kinds and paper colours on the home page: the header's kind change and its
// style offer, the vault's hints file, and the papers of tabs and library.
#include "app/home_page/home_page_kinds.h"
#include "app/home_page/home_page_vault.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_properties.h"
#include "core/templates/template_manager.h"
#include "platform/folder_bookmarks.h"
#include "platform/folder_picker.h"
#include "foundation/io/atomic_file.h"
#include "support/tabs_fixture.h"
#include "app/home_page/home_page_tab_bar.h"
#include "app/home_page/home_page_tab_commands.h"
#include "widgets/frosted_menu.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>
#include <QtCore/QUuid>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace home_page_kinds_test {

using tabs_fixture::TabsTest;

QByteArray hintsFile(const QString& vault) {
    AtomicWriter::waitForQueuedWrites();
    QFile f(QDir(vault).filePath(QStringLiteral("style_hints.json")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class KindsTest : public TabsTest {
protected:
    void SetUp() override {
        TabsTest::SetUp();
        kinds = page->part<HomePageKinds>();
        ASSERT_NE(kinds, nullptr);
    }
    HomePageKinds* kinds = nullptr;
};

TEST_F(KindsTest, AKindSetInTheHeaderOffersItsStyleAndApplyingItKeepsTheHint) {
    const auto open = openTabs(1);
    const auto n = open.first();
    EditorPaneState* pane = tabs->activeEditor();
    ASSERT_NE(pane, nullptr);

    answer = QStringLiteral("keep");
    pane->part<EditorPaneProperties>()->handleKindChanged(NoteKind::task, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(n->meta().kind, NoteKind::task);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringLiteral("Apply Kind Style|Switch page style to recommended style for \"Task\"?"));
    EXPECT_FALSE(n->meta().styleOverride.has_value());
    EXPECT_TRUE(hintsFile(vault.root).isEmpty());

    answer = QStringLiteral("apply");
    pane->part<EditorPaneProperties>()->handleKindChanged(NoteKind::meeting, true);
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 2);
    ASSERT_TRUE(n->meta().styleOverride.has_value());
    EXPECT_EQ(n->meta().styleOverride->paperColorHex, QStringLiteral("#F4F7F9"));
    // The pane and the tab take the new paper at once.
    EXPECT_EQ(pane->paperColor().toUpper(), QStringLiteral("#F4F7F9"));
    EXPECT_EQ(tabs->tabBar()->tabInfos().first().toMap().value(QStringLiteral("paper")).value<QColor>(), QColor(QStringLiteral("#F4F7F9")));
    EXPECT_EQ(hintsFile(vault.root), QByteArray(R"({")") + n->id().toUtf8() + QByteArray(R"(":"#F4F7F9"})"));
    EXPECT_EQ(kinds->resolveNotePaperHex(*n), QStringLiteral("#F4F7F9"));

    // The toolbox's kind menu changes the kind without the offer.
    pane->part<EditorPaneProperties>()->handleKindChanged(NoteKind::project);
    EXPECT_EQ(n->meta().kind, NoteKind::project);
    EXPECT_EQ(asked.size(), 2);
}

// The command's picker, drawn offscreen over a page box: at the box's centre
// less (100, 120), the current kind checked; a new kind is saved without the
// style offer, the same kind again changes nothing.
TEST_F(KindsTest, ThePickerOpensAtThePagesCentreAndSavesANewKindWithoutTheStyleOffer) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 900; height: 700; Item { objectName: \"box\"; anchors.fill: parent } }",
                      QUrl(QStringLiteral("qrc:/test/KindPickerScene.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    window->show();
    QTest::qWait(30);
    QQuickItem* box = root->findChild<QQuickItem*>(QStringLiteral("box"));
    ASSERT_NE(box, nullptr);

    // No note: nothing opens.
    page->part<HomePageVault>()->setDialogContext(box);
    kinds->showKindPicker();
    EXPECT_EQ(FrostedMenuController::openMenu(), nullptr);

    const auto n = openTabs(1).first();
    n->meta().kind = NoteKind::meeting;
    kinds->showKindPicker();
    FrostedMenuController* menu = FrostedMenuController::openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_DOUBLE_EQ(menu->left(), 450 - 100);
    EXPECT_DOUBLE_EQ(menu->top(), 350 - 120);
    QStringList rows;
    for (const FrostedMenuEntry* e : menu->entries()) {
        rows << e->label + (e->checked ? QStringLiteral("*") : QString());
        EXPECT_EQ(e->minHeight, 48);
        if (e->checked) EXPECT_EQ(e->color, app->colors()->primary());
        else EXPECT_NEAR(e->iconColor.alphaF(), app->colors()->onSurface().alphaF() * 0.6, 0.01);
    }
    EXPECT_EQ(rows, QStringList({"Note", "Task", "Project", "Meeting*", "Reference", "Journal"}));

    const int before = saves;
    menu->select(QStringLiteral("meeting"));
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, before) << "the kind it had: nothing saved";

    kinds->showKindPicker();
    ASSERT_NE(FrostedMenuController::openMenu(), nullptr);
    FrostedMenuController::openMenu()->select(QStringLiteral("task"));
    QCoreApplication::processEvents();
    EXPECT_EQ(n->meta().kind, NoteKind::task);
    EXPECT_GT(saves, before);
    EXPECT_TRUE(asked.isEmpty()) << "the picker never offers the style";
    EXPECT_FALSE(n->meta().styleOverride.has_value());

    // Dismissed: nothing changes.
    kinds->showKindPicker();
    ASSERT_NE(FrostedMenuController::openMenu(), nullptr);
    FrostedMenuController::openMenu()->dismiss();
    EXPECT_EQ(n->meta().kind, NoteKind::task);

    // The command reaches the same picker.
    tabs->commands().bindCommands();
    EXPECT_TRUE(tabs->commands().runCommand(QStringLiteral("editor.changeKind")));
    EXPECT_NE(FrostedMenuController::openMenu(), nullptr);
    if (FrostedMenuController::openMenu()) FrostedMenuController::openMenu()->dismiss();
}

// A switch ends by reading the note's stored style: another window's (or a
// sync's) override replaces the one in memory and its paper becomes the hint.
TEST_F(KindsTest, ASwitchTakesTheStoredStyleOverrideAndItsHint) {
    FileService::setInstance(nullptr);
    FileService::instance().injectRepo(vault.repo);
    const auto restore = qScopeGuard([] { FileService::setInstance(nullptr); });
    setMultiTab(false);
    const auto a = note(QStringLiteral("A"));
    const auto b = note(QStringLiteral("B"));
    runSync(tabs->openNoteInTab(a));
    NoteStyleOverride stored;
    stored.paperColorHex = QStringLiteral("#102030");
    std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(b->id()));
    ASSERT_TRUE(doc && doc->is_object());
    (*doc)["meta"]["style_override"] = stored.toJson();
    runSync(vault.repo->writePrimaryJson(b->id(), *doc));

    runSync(tabs->openNoteInTab(b));
    ASSERT_EQ(current(), QStringLiteral("B"));
    // The pane's own load may take the override before the switch's reload
    // sets the hint, whose file is written in the background: wait for the last.
    for (int i = 0; i < 200 && !(b->meta().styleOverride && hintsFile(vault.root).contains("#102030")); ++i) QTest::qWait(5);
    ASSERT_TRUE(b->meta().styleOverride.has_value());
    EXPECT_EQ(b->meta().styleOverride->paperColorHex, QStringLiteral("#102030"));
    EXPECT_EQ(kinds->styleHints().hintFor(b->id()), QStringLiteral("#102030"));
    EXPECT_EQ(hintsFile(vault.root), QByteArray(R"({")") + b->id().toUtf8() + QByteArray(R"(":"#102030"})"));

    // Back to A, whose document has none: its hint-less state stays.
    runSync(tabs->openNoteInTab(a));
    QTest::qWait(20);
    EXPECT_FALSE(a->meta().styleOverride.has_value());
    EXPECT_FALSE(kinds->styleHints().hintFor(a->id()).has_value());
}

// A note just made: its first document is on disk but the index does not list
// it yet. The reload after opening it reads nothing, logs nothing of ours and
// keeps the style in memory.
TEST_F(KindsTest, AReloadOfANoteNotYetListedLeavesItsStyleAndLogsNothing) {
    FileService::setInstance(nullptr);
    FileService::instance().injectRepo(vault.repo);
    const auto restore = qScopeGuard([] { FileService::setInstance(nullptr); });
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QFile landed(vault.repo->layout().noteFile(id, QStringLiteral(".json.enc")));
        ASSERT_TRUE(landed.open(QIODevice::WriteOnly));
        landed.write("sealed bytes");
    }
    NoteMeta meta(QStringLiteral("Fresh"));
    NoteStyleOverride own;
    own.paperColorHex = QStringLiteral("#ABCDEF");
    meta.styleOverride = own;
    const auto fresh = std::make_shared<NoteEntry>(vault.repo->layout().noteFile(id, QStringLiteral(".md.enc")), meta, QString());
    page->setCurrentNote(fresh);

    static QStringList* seen = nullptr;
    static QtMessageHandler previous = nullptr;
    QStringList ours;
    seen = &ours;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg && seen && text.startsWith(QLatin1Char('['))) *seen << text;
        if (previous) previous(type, ctx, text);
    });
    const auto unhook = qScopeGuard([] {
        qInstallMessageHandler(previous);
        seen = nullptr;
    });
    runSync(kinds->reloadCurrentNoteStyleOverride());
    QCoreApplication::processEvents();

    EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(fresh->meta().styleOverride.has_value());
    EXPECT_EQ(fresh->meta().styleOverride->paperColorHex, QStringLiteral("#ABCDEF"));
    EXPECT_FALSE(vault.repo->recordCopy(id).has_value());
}

// The template library of one run of the app, over the settings section the
// runs share.
struct TemplateRun {
    TemplateRun(Json& section, const QString& supportDir) {
        TemplateManager::Deps deps;
        deps.loadSettings = [&section]() -> QCoro::Task<Json> {
            Json copy = section;
            co_return copy;
        };
        deps.saveSettings = [&section](Json s) -> QCoro::Task<void> {
            section = std::move(s);
            co_return;
        };
        deps.bookmarks = [this]() -> FolderBookmarks& { return bookmarks; };
        deps.picker = [this]() -> FolderPicker& { return picker; };
        deps.supportDir = [supportDir] { return supportDir; };
        manager = std::make_unique<TemplateManager>(deps);
        TemplateManager::setInstanceForTests(manager.get());
    }
    ~TemplateRun() { TemplateManager::setInstanceForTests(nullptr); }
    QStringList full() const { return namesOf(manager->fullTemplates()); }
    QStringList snippets() const { return namesOf(manager->snippetTemplates()); }
    static QStringList namesOf(const QList<TemplateItem>& items) {
        QStringList out;
        for (const TemplateItem& t : items) out << t.name;
        return out;
    }
    MemoryFolderBookmarks bookmarks;
    MemoryFolderPicker picker;
    std::unique_ptr<TemplateManager> manager;
};

void spinUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void writeTemplate(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

// A vault open at start once hid the built-ins after a restart: its empty
// folder replaced the one they live in. Both are listed, in every run.
TEST_F(KindsTest, TheVaultsTemplatesAreListedBesideTheBuiltInsAfterARestartAndFollowTheVault) {
    QTemporaryDir appSupport;
    Json section = Json::object();
    const QString own = QDir(vault.root).filePath(QStringLiteral("templates"));
    // What the page does after its first frame.
    const auto start = [&](TemplateRun& run) {
        runSync(run.manager->initPersistentTemplateDir(true));
        kinds->firstFrameStep(HomeFrameStep::templates);
        spinUntil([&] { return run.manager->vaultFolder() == own && !run.manager->loading(); });
    };
    const QString builtInRoot = QDir(appSupport.path()).filePath(QStringLiteral("templates"));
    {
        TemplateRun first(section, appSupport.path());
        start(first);
        EXPECT_TRUE(QFileInfo(own + QStringLiteral("/full")).isDir());
        EXPECT_TRUE(QFileInfo(own + QStringLiteral("/snippet")).isDir());
        EXPECT_EQ(first.manager->rootDir(), builtInRoot);
        EXPECT_TRUE(first.full().contains(QStringLiteral("Meeting Notes"))) << first.full().join(u',').toStdString();
        EXPECT_TRUE(first.snippets().contains(QStringLiteral("Task List")));
        // Saved while the app runs: the watch of the vault's folders reads them.
        writeTemplate(own + QStringLiteral("/full/garden.md"), "---\ntitle: Garden Plan\ncategory: study\n---\n# Beds\n");
        writeTemplate(own + QStringLiteral("/snippet/sign.md"), "-- Ana\n");
        spinUntil([&] { return first.full().contains(QStringLiteral("Garden Plan")) && first.snippets().contains(QStringLiteral("sign")); });
        EXPECT_TRUE(first.full().contains(QStringLiteral("Garden Plan")));
        EXPECT_TRUE(first.snippets().contains(QStringLiteral("sign")));
    }
    {
        TemplateRun second(section, appSupport.path());
        start(second);
        EXPECT_EQ(second.manager->rootDir(), builtInRoot) << "the saved root, not the vault's folder";
        const QStringList full = second.full();
        EXPECT_TRUE(full.contains(QStringLiteral("Meeting Notes")) && full.contains(QStringLiteral("Garden Plan")))
            << full.join(u',').toStdString();
        EXPECT_TRUE(second.snippets().contains(QStringLiteral("Task List")) && second.snippets().contains(QStringLiteral("sign")));
        // One list, sorted by name as the root's alone is.
        QStringList sorted = full;
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
        EXPECT_EQ(full, sorted);

        // Another vault brings its own, and only its own.
        QTemporaryDir other;
        writeTemplate(other.path() + QStringLiteral("/templates/full/trip.md"), "---\ntitle: Trip Log\n---\n");
        page->setVaultFolder(other.path());
        const QString otherOwn = other.path() + QStringLiteral("/templates");
        spinUntil([&] { return second.manager->vaultFolder() == otherOwn && !second.manager->loading(); });
        EXPECT_TRUE(second.full().contains(QStringLiteral("Trip Log")));
        EXPECT_FALSE(second.full().contains(QStringLiteral("Garden Plan")));
        EXPECT_TRUE(second.full().contains(QStringLiteral("Meeting Notes")));
        EXPECT_FALSE(QFileInfo(otherOwn + QStringLiteral("/snippet")).isDir()) << "a folder the vault has is left as it is";

        // Without a vault only the built-ins stay.
        page->setVaultFolder(std::nullopt);
        spinUntil([&] { return !second.manager->vaultFolder() && !second.manager->loading(); });
        EXPECT_FALSE(second.full().contains(QStringLiteral("Trip Log")));
        EXPECT_TRUE(second.full().contains(QStringLiteral("Meeting Notes")));
    }
}

TEST_F(KindsTest, EachVaultStartsFromItsOwnHints) {
    const auto n = note(QStringLiteral("A"));
    kinds->saveStyleHint(n->id(), QStringLiteral("#123456"));
    EXPECT_EQ(kinds->resolveNotePaperHex(*n), QStringLiteral("#123456"));
    // The tabs' paper follows the style alone, never a hint.
    EXPECT_NE(kinds->resolvedPaperColorForNote(*n), QColor(QStringLiteral("#123456")));

    QTemporaryDir other;
    page->setVaultFolder(other.path());
    EXPECT_TRUE(kinds->styleHints().isEmpty());
    kinds->saveStyleHint(QStringLiteral("b"), QStringLiteral("#654321"));
    EXPECT_EQ(hintsFile(other.path()), QByteArray(R"({"b":"#654321"})"));

    page->setVaultFolder(vault.root);
    EXPECT_EQ(kinds->styleHints().hintFor(n->id()), QStringLiteral("#123456"));
    kinds->saveStyleHint(n->id(), std::nullopt);
    EXPECT_EQ(hintsFile(vault.root), QByteArray("{}"));
}

TEST_F(KindsTest, TheNarrowPaperIsTheActiveTabsOrTheSurface) {
    const QColor surface(QStringLiteral("#202020"));
    EXPECT_EQ(kinds->mobilePaperColor(surface), surface);
    EXPECT_FALSE(kinds->mobilePaperIsLight(surface));
    const auto open = openTabs(1);
    NoteStyleOverride style;
    style.paperColorHex = QStringLiteral("#FFFFFF");
    open.first()->meta().styleOverride = style;
    EXPECT_TRUE(kinds->mobilePaperIsLight(surface));
    style.paperColorHex = QStringLiteral("#303030");
    open.first()->meta().styleOverride = style;
    EXPECT_FALSE(kinds->mobilePaperIsLight(surface));
}

}  // namespace home_page_kinds_test
