// The home page's import over a real vault: the menu command from the vault
// check to the chooser and the batch under its dialog, files dropped onto the
// window (which are taken, the snack when none is, the first note opened
// after Done), and the assistant's import of one file.
#include "app/home_page/import/home_page_import.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/page_snack.h"
#include "import/import_reasons.h"
#include "models/note_model.h"
#include "platform/file_open_dialog.h"
#include "services/file_service/file_service.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"
#include "app/home_page/home_page_vault.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/import_progress_dialog.h"
#include "widgets/quick_fixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell_test;

namespace home_page_import_test {

class HomePageImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileService::setInstance(nullptr);
        FileService::instance().injectRepo(vault.repo);
        auto chooser = std::make_unique<MemoryFileOpenDialog>();
        files = chooser.get();
        FileOpenDialog::setInstance(std::move(chooser));
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        importer = page->part<HomePageImport>();
        ASSERT_NE(importer, nullptr);
        HomePageImport::Views views;
        views.notice = [this](QString text) -> QCoro::Task<void> {
            notices << text;
            co_return;
        };
        views.progress = [this](QQuickItem*) {
            dialog = std::make_unique<ImportProgressDialog>();
            ++dialogs;
            return QPointer<ImportProgressDialog>(dialog.get());
        };
        importer->setViews(views);
        importer->setReaders(ImportReaders{});
    }
    void TearDown() override {
        page.reset();
        FileOpenDialog::setInstance(nullptr);
        FileService::setInstance(nullptr);
    }
    QString outside(const QString& name, const QByteArray& bytes) {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    // Runs the loop until the batch's final event reached the dialog.
    bool finished() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (dialog && dialog->progress().done) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }
    QStringList tabTitles() const {
        QStringList out;
        for (const auto& t : page->part<HomePageTabs>()->tabs()) out << t->meta().title;
        return out;
    }
    QList<std::shared_ptr<NoteEntry>> notesTitled(const QString& title) const {
        QList<std::shared_ptr<NoteEntry>> out;
        for (const auto& n : page->listedNotes())
            if (n->meta().title == title) out << n;
        return out;
    }

    ShellVault vault;
    QTemporaryDir dir;
    SettingsFile file;
    FakeWindow window;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageImport* importer = nullptr;
    MemoryFileOpenDialog* files = nullptr;
    QStringList notices;
    std::unique_ptr<ImportProgressDialog> dialog;
    int dialogs = 0;
};

TEST_F(HomePageImportTest, WithoutAVaultTheCommandOnlySaysSo) {
    runSync(importer->importDocumentsFlow());
    EXPECT_EQ(notices, QStringList{QStringLiteral("Please open a vault first")});
    EXPECT_EQ(files->calls(), 0);
    importer->dropped(QPointF(10, 10), {QUrl::fromLocalFile(outside(QStringLiteral("a.md"), "x"))});
    EXPECT_EQ(page->snack()->text(), QStringLiteral("Please open a vault first"));
    EXPECT_EQ(dialogs, 0);
    EXPECT_THROW(runSync(importer->importNotesFromPath(outside(QStringLiteral("b.md"), "x"))), AppError);
}

TEST_F(HomePageImportTest, TheMenuImportsTwoOfThreeAndOpensNothing) {
    page->setVaultFolder(vault.root);
    files->answerFiles({outside(QStringLiteral("Plan.md"), "# Plan\n"), outside(QStringLiteral("old.doc"), "x"),
                        outside(QStringLiteral("Stock.csv"), "item,count\nrice,2\n")});
    auto flow = importer->importDocumentsFlow();
    ASSERT_TRUE(finished());
    ASSERT_EQ(files->kindsAsked().size(), 1);
    EXPECT_EQ(files->kindsAsked()[0].extensions.size(), 59);
    EXPECT_EQ(files->kindsAsked()[0].extensions.first(), QStringLiteral("docx"));
    const ImportProgress& p = dialog->progress();
    EXPECT_EQ(p.imported, (QStringList{QStringLiteral("Plan"), QStringLiteral("Stock")}));
    ASSERT_EQ(p.failures.size(), 1);
    EXPECT_EQ(p.failures[0].reason, import_reasons::legacyOfficeFormat());
    // Listed before the result shows.
    ASSERT_EQ(notesTitled(QStringLiteral("Plan")).size(), 1);
    ASSERT_EQ(notesTitled(QStringLiteral("Stock")).size(), 1);
    EXPECT_EQ(notesTitled(QStringLiteral("Plan"))[0]->tags(), QStringList{QStringLiteral("Imported")});
    dialog->done();
    runSync(std::move(flow));
    EXPECT_FALSE(tabTitles().contains(QStringLiteral("Plan"))) << "the menu's batch opens no note of its own";
}

TEST_F(HomePageImportTest, AnUnlockRefusedEndsWithItsNotice) {
    page->setVaultFolder(vault.root);
    // A repository whose prompt is cancelled.
    auto refusing = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    FileService::setInstance(nullptr);
    FileService::instance().injectRepo(refusing);
    runSync(importer->importDocumentsFlow());
    EXPECT_EQ(notices, QStringList{QStringLiteral("Not unlocked, import cancelled")});
    EXPECT_EQ(files->calls(), 0);
}

TEST_F(HomePageImportTest, ADropTakesTheSupportedFilesAndOpensTheFirstAfterDone) {
    page->setVaultFolder(vault.root);
    importer->dropped(QPointF(5, 5), {QUrl::fromLocalFile(outside(QStringLiteral("setup.exe"), "MZ")),
                                      QUrl::fromLocalFile(outside(QStringLiteral(".bashrc"), "x"))});
    EXPECT_EQ(page->snack()->text(), QStringLiteral("No supported files found in dropped items"));
    EXPECT_EQ(dialogs, 0);

    importer->dragEntered();
    EXPECT_TRUE(importer->overlayShown());
    importer->dropped(QPointF(5, 5), {QUrl::fromLocalFile(outside(QStringLiteral("photos.zip"), "PK")),
                                      QUrl::fromLocalFile(outside(QStringLiteral("NOTES.MD"), "first")),
                                      QUrl::fromLocalFile(outside(QStringLiteral("b.txt"), "second"))});
    EXPECT_FALSE(importer->dragging()) << "idle again before the import";
    EXPECT_FALSE(importer->overlayShown());
    ASSERT_TRUE(finished());
    EXPECT_EQ(dialog->progress().total, 2) << "the ZIP is left out";
    EXPECT_EQ(dialog->progress().imported, (QStringList{QStringLiteral("NOTES"), QStringLiteral("b")}));
    // The list shows the newest first; the batch's own first note opens.
    EXPECT_FALSE(tabTitles().contains(QStringLiteral("NOTES"))) << "nothing of the batch opens before Done";
    dialog->done();
    QElapsedTimer t;
    t.start();
    while (!tabTitles().contains(QStringLiteral("NOTES")) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(tabTitles().contains(QStringLiteral("NOTES")));
    ASSERT_NE(page->currentNote(), nullptr);
    EXPECT_EQ(page->currentNote()->meta().title, QStringLiteral("NOTES"));
}

TEST_F(HomePageImportTest, TheAssistantsImportGivesOneOrTheReason) {
    page->setVaultFolder(vault.root);
    EXPECT_EQ(runSync(importer->importNotesFromPath(outside(QStringLiteral("Memo.txt"), "memo"))), 1);
    ASSERT_EQ(notesTitled(QStringLiteral("Memo")).size(), 1);
    EXPECT_EQ(notesTitled(QStringLiteral("Memo"))[0]->tags(), QStringList{QStringLiteral("Imported")});
    try {
        runSync(importer->importNotesFromPath(outside(QStringLiteral("old.doc"), "x")));
        ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), import_reasons::legacyOfficeFormat());
    }
    EXPECT_THROW(runSync(importer->importNotesFromPath(dir.filePath(QStringLiteral("gone.md")))), AppError);
    EXPECT_EQ(dialogs, 0);
}

}  // namespace home_page_import_test

namespace home_page_import_view_test {

// The drop layer offscreen over a scene with drop zones: what lies under a
// point, and the overlay shown while files are over the page but not over a
// tag, in both languages.
class ImportDropViewTest : public QuickFixture {
protected:
    void SetUp() override {
        QuickFixture::SetUp();
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window_));
        page->initState();
        importer = page->part<HomePageImport>();
        ASSERT_NE(importer, nullptr);
    }
    void TearDown() override {
        // The layer goes before the application it draws with.
        if (window()) window()->setProperty("notesApp", QVariant::fromValue<QObject*>(nullptr));
        settle();
        page.reset();
        setInterfaceChinese(false);
    }
    void loadScene() {
        load(R"(
import QtQuick
import Tessik
Window {
    id: root
    width: 800; height: 600
    property var importer: null
    property var notesApp: null
    Item {
        objectName: "host"
        anchors.fill: parent
        Rectangle {
            x: 10; y: 10; width: 200; height: 30
            property string importDropTag: "Reading"
            Rectangle { objectName: "chip"; x: 20; y: 5; width: 60; height: 20 }
        }
        Rectangle { x: 10; y: 50; width: 200; height: 30; property string importDropTag: "Reading" }
        Rectangle { x: 10; y: 100; width: 200; height: 30; visible: false; property string importDropTag: "Hidden" }
        Rectangle { x: 10; y: 150; width: 200; height: 30; property string importDropTag: "Work" }
    }
    // Made once the application is given, as the page makes it.
    Loader {
        anchors.fill: parent
        z: 1
        active: root.notesApp !== null
        sourceComponent: ImportDropLayer { app: root.notesApp; importer: root.importer }
    }
}
)");
        ASSERT_TRUE(window());
        window()->setProperty("notesApp", QVariant::fromValue<QObject*>(app.get()));
        window()->setProperty("importer", QVariant::fromValue<QObject*>(importer));
        page->part<HomePageVault>()->setDialogContext(find(QStringLiteral("host")));
        settle();
    }
    bool overlayShown() {
        QQuickItem* o = find(QStringLiteral("importDropOverlay"));
        return o && o->isVisible();
    }

    SettingsFile file;
    FakeWindow window_;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageImport* importer = nullptr;
};

TEST_F(ImportDropViewTest, TheTagUnderThePointerAndTheOverlay) {
    loadScene();
    const std::pair<QPointF, std::optional<QString>> points[] = {
        {QPointF(15, 15), QStringLiteral("Reading")},  // the row
        {QPointF(40, 20), QStringLiteral("Reading")},  // its chip, a child without a tag of its own
        {QPointF(40, 60), QStringLiteral("Reading")},  // a note listed under it
        {QPointF(40, 110), std::nullopt},               // a hidden zone is none
        {QPointF(40, 160), QStringLiteral("Work")},
        {QPointF(500, 400), std::nullopt},
    };
    for (const auto& [at, tag] : points) EXPECT_EQ(importer->tagAtWindowPosition(at), tag) << at.x() << "," << at.y();

    EXPECT_FALSE(overlayShown());
    importer->dragEntered();
    importer->dragMoved(QPointF(500, 400));
    settle();
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(find(QStringLiteral("importDropTitle"))->property("text").toString(), QStringLiteral("Drop files to import"));
    importer->dragMoved(QPointF(40, 160));
    settle();
    EXPECT_FALSE(overlayShown()) << "over a tag the tag lights up instead";
    EXPECT_EQ(importer->dropTargetTag(), QStringLiteral("Work"));
    importer->dragMoved(QPointF(500, 400));
    settle();
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(importer->dropTargetTag(), QString());
    importer->dragLeft();
    settle();
    EXPECT_FALSE(overlayShown());

    setInterfaceChinese(true);
    EXPECT_EQ(HomePageImport::overlayTitle(), QStringLiteral("松开以导入文件"));
    EXPECT_EQ(HomePageImport::overlayFormats(), QStringLiteral("支持格式：TXT、MD、HTML、DOCX、PDF、PPTX（.doc/.ppt 需先转换）"));
}

}  // namespace home_page_import_view_test
