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
#include "utils/errors.h"
#include "widgets/dialogs/import_progress_dialog.h"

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
