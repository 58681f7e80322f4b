// The home page's headless export, as the assistant's export_note reaches
// it: one note into Downloads under its title, replaced on the next export,
// and a link planted at that name replaced, never written through.
#include "app/home_page/home_page_export.h"
#include "app/home_page/home_page_state.h"
#include "models/note_model.h"
#include "services/file_service/file_service.h"
#include "services/signal_service/signal_service.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell_test;

namespace home_page_export_test {

TEST(HeadlessExportNames, TitlesAndFormatNames) {
    struct Name {
        QString title;
        QString expected;
    };
    const QList<Name> names = {
        {QStringLiteral("a/b: c"), QStringLiteral("a_b_ c.pdf")},
        {QStringLiteral("<x>|\"y\"?*\\"), QStringLiteral("_x___y____.pdf")},
        {QStringLiteral("  two  spaces "), QStringLiteral("  two  spaces .pdf")},  // nothing else changes
        {QStringLiteral("   "), QStringLiteral("n-42.pdf")},
        {QStringLiteral(".."), QStringLiteral("n-42.pdf")},
    };
    for (const Name& n : names) {
        EXPECT_EQ(home_page_export::downloadsFileName(n.title, QStringLiteral("n-42"), QStringLiteral(".pdf")), n.expected)
            << n.title.toStdString();
    }
    struct Format {
        const char* name;
        const char* extension;
    };
    for (const Format& f : {Format{"Word", ".docx"}, Format{"docx", ".docx"}, Format{"doc", ".docx"}, Format{"HTML", ".html"},
                            Format{"md", ".md"}, Format{"Markdown", ".md"}, Format{"odt", ".pdf"}, Format{"pdf", ".pdf"}}) {
        EXPECT_EQ(home_page_export::extensionOfFormatName(QString::fromLatin1(f.name)), QString::fromLatin1(f.extension))
            << f.name;
    }
}

class HeadlessExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome = qgetenv("HOME");
        savedProfile = qgetenv("USERPROFILE");
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("USERPROFILE");
        SignalService::setInstanceForTests(&statusSignals);
        FileService::setInstance(nullptr);
        FileService::instance().injectRepo(vault.repo);
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        exporter = page->part<HomePageExport>();
        ASSERT_NE(exporter, nullptr);
    }
    void TearDown() override {
        page.reset();
        FileService::setInstance(nullptr);
        SignalService::setInstanceForTests(nullptr);
        qputenv("HOME", savedHome);
        if (!savedProfile.isEmpty()) qputenv("USERPROFILE", savedProfile);
    }
    QString downloads(const QString& name) const { return home.filePath(QStringLiteral("Downloads/") + name); }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir home;
    QByteArray savedHome, savedProfile;
    ShellVault vault;
    SettingsFile file;
    FakeWindow window;
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageExport* exporter = nullptr;
};

TEST_F(HeadlessExportTest, WritesTheNoteIntoDownloadsAndReplacesItNextTime) {
    const std::shared_ptr<NoteEntry> note = vault.newNote(QStringLiteral("a/b: c"));
    page->setListedNotes({note});
    const std::optional<QString> path = runSync(exporter->headlessExportNote(note->id(), QStringLiteral("md")));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, downloads(QStringLiteral("a_b_ c.md")));
    const QByteArray first = read(*path);
    EXPECT_TRUE(first.contains("a/b: c")) << first.toStdString();

    QFile stale(*path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    EXPECT_EQ(runSync(exporter->headlessExportNote(note->id(), QStringLiteral("Markdown"))), path);
    EXPECT_EQ(read(*path), first) << "the second export replaced the file";
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("Downloads"))).entryList(QDir::Files), QStringList{QStringLiteral("a_b_ c.md")})
        << "no temporary left beside it";
}

TEST_F(HeadlessExportTest, ALinkPlantedAtTheNameIsReplacedNotFollowed) {
    const std::shared_ptr<NoteEntry> note = vault.newNote(QStringLiteral("Linked"));
    page->setListedNotes({note});
    const QString outside = home.filePath(QStringLiteral("precious.txt"));
    QFile keep(outside);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep me");
    keep.close();
    QDir().mkpath(home.filePath(QStringLiteral("Downloads")));
    ASSERT_TRUE(QFile::link(outside, downloads(QStringLiteral("Linked.md"))));

    const std::optional<QString> path = runSync(exporter->headlessExportNote(note->id(), QStringLiteral("md")));
    ASSERT_TRUE(path);
    EXPECT_EQ(read(outside), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(*path).isSymLink());
    EXPECT_TRUE(read(*path).contains("Linked"));
}

TEST_F(HeadlessExportTest, NothingWithoutAVaultOrForAMissingNote) {
    EXPECT_FALSE(runSync(exporter->headlessExportNote(QStringLiteral("no-such-note"), QStringLiteral("md"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Downloads/no-such-note.md"))));
    page->setVaultFolder(std::nullopt);
    const std::shared_ptr<NoteEntry> note = vault.newNote(QStringLiteral("Closed"));
    EXPECT_FALSE(runSync(exporter->headlessExportNote(note->id(), QStringLiteral("md"))));
}

}  // namespace home_page_export_test
