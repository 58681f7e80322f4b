// Links followed from a note: wiki links to a note, to a place in it, or to
// a note not there yet; attachment links opened from a private copy.
#include "app/home_page/home_page_links.h"
#include "app/home_page/explorer/explorer_state.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "platform/url_launcher.h"
#include "services/enc_store/vault_attachments.h"
#include "support/event_wait.h"
#include "support/tabs_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>

#include <sys/stat.h>

namespace home_page_links_test {

using tabs_fixture::TabsTest;

TEST(HomePageLinks, AWikiTargetSplitsAtItsFirstHashAfterTheFirstCharacter) {
    struct Case {
        QString text;
        QString title;
        std::optional<QString> place;
    };
    const QList<Case> cases = {
        {QStringLiteral(" A "), QStringLiteral("A"), std::nullopt},
        {QStringLiteral("a#b"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("a # b c "), QStringLiteral("a"), QStringLiteral("b c")},
        {QStringLiteral("a#"), QStringLiteral("a"), std::nullopt},
        {QStringLiteral("#x"), QStringLiteral("#x"), std::nullopt},
        {QStringLiteral("a#b#c"), QStringLiteral("a"), QStringLiteral("b#c")},
    };
    for (const Case& c : cases) {
        const auto t = HomePageLinks::splitWikiTarget(c.text);
        ASSERT_TRUE(t.has_value()) << c.text.toStdString();
        EXPECT_EQ(t->title, c.title) << c.text.toStdString();
        EXPECT_EQ(t->place, c.place) << c.text.toStdString();
    }
    EXPECT_FALSE(HomePageLinks::splitWikiTarget(QStringLiteral("  ")).has_value());
}

TEST(HomePageLinks, EveryFormOfAnAttachmentLinkNamesItsResource) {
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("att://abc"), QStringLiteral("abc")},
        {QStringLiteral("att:/abc"), QStringLiteral("abc")},
        {QStringLiteral("att:abc"), QStringLiteral("abc")},
        {QStringLiteral("attachment://abc"), QStringLiteral("abc")},
        {QStringLiteral("att://my%20file.pdf"), QStringLiteral("my file.pdf")},
        {QStringLiteral("att:/dir/a%2Fb"), QStringLiteral("dir/a/b")},
        // A "%" that decodes to nothing is kept as written.
        {QStringLiteral("att:/100%zz"), QStringLiteral("100%zz")},
        {QStringLiteral("att://"), std::nullopt},
    };
    for (const auto& [uri, id] : cases) EXPECT_EQ(HomePageLinks::attachmentResourceId(uri), id) << uri.toStdString();
}

class LinksTest : public TabsTest {
protected:
    void SetUp() override {
        TabsTest::SetUp();
        links = page->part<HomePageLinks>();
        ASSERT_NE(links, nullptr);
        FileService::setInstance(nullptr);
        FileService::instance().injectRepo(vault.repo);
        auto launcher = std::make_unique<MemoryUrlLauncher>();
        urls = launcher.get();
        UrlLauncher::setInstance(std::move(launcher));
    }
    void TearDown() override {
        UrlLauncher::setInstance(nullptr);
        FileService::setInstance(nullptr);
        TabsTest::TearDown();
    }
    void indexNotes() {
        NoteResolver::instance().rebuild(page->listedNotes(), [](const QString& p) { return NoteEntry::idFromFile(p); });
    }
    HomePageLinks* links = nullptr;
    MemoryUrlLauncher* urls = nullptr;
};

TEST_F(LinksTest, ALinkOpensItsNoteByTitleAliasOrListedIdAndNotesTheCurrentOne) {
    auto harbour = note(QStringLiteral("Harbour Plan"));
    auto lantern = note(QStringLiteral("Lantern"));
    lantern->meta().addAlias(QStringLiteral("Lamp"));
    indexNotes();

    runSync(links->onWikiLinkTap(QStringLiteral("  harbour PLAN ")));
    EXPECT_EQ(current(), QStringLiteral("Harbour Plan"));
    runSync(links->onWikiLinkTap(QStringLiteral("lamp")));
    EXPECT_EQ(current(), QStringLiteral("Lantern"));

    // The current note again: a message, nothing opens.
    const int tabCount = int(tabs->tabs().size());
    runSync(links->onWikiLinkTap(QStringLiteral("Lantern")));
    EXPECT_EQ(snacks.last(), QStringLiteral("Already in current note"));
    EXPECT_EQ(tabs->tabs().size(), tabCount);
    // With a place it scrolls there and keeps it for the next switch.
    runSync(links->onWikiLinkTap(QStringLiteral("Lantern#b-7")));
    EXPECT_EQ(tabs->pendingScrollBlockId(), QStringLiteral("b-7"));

    // An id opens only a note the list shows now.
    runSync(links->onWikiLinkTap(harbour->id()));
    EXPECT_EQ(current(), QStringLiteral("Harbour Plan"));
    EXPECT_TRUE(asked.isEmpty());
    page->part<ExplorerState>()->setSearchText(QStringLiteral("lantern"));
    runSync(tabs->switchToTab(1));
    answer = QStringLiteral("cancel");
    runSync(links->onWikiLinkTap(harbour->id()));
    EXPECT_EQ(current(), QStringLiteral("Lantern"));
    ASSERT_EQ(asked.size(), 1);
}

// Live panes stand only beside the active tab: a link or a list in the
// third tab's pane that opens the first tab unmounts the very pane whose
// handler asked, which must see its call return first.
TEST_F(LinksTest, ANoteOpenedFromAPaneUnmountsThatPaneOnlyAfterItsCallHasReturned) {
    const auto notes = openTabs(3);
    indexNotes();
    const std::pair<const char*, std::function<void(EditorPaneState&)>> routes[] = {
        {"a wiki link", [](EditorPaneState& p) { p.args().onOpenLink(QStringLiteral("Note 1")); }},
        {"a listed note", [&](EditorPaneState& p) { p.args().onOpenNote(notes[0]); }},
    };
    for (const auto& [route, open] : routes) {
        SCOPED_TRACE(route);
        runSync(tabs->switchToTab(2));
        QPointer<EditorPaneState> asking = tabs->activeEditor();
        ASSERT_TRUE(asking);
        open(*asking);
        EXPECT_TRUE(asking) << "the pane went beneath its own call";
        EXPECT_EQ(current(), QStringLiteral("Note 3"));
        QElapsedTimer waited;
        waited.start();
        while (current() != QStringLiteral("Note 1") && waited.elapsed() < 10000) processEventsOrSleep(10);
        EXPECT_EQ(current(), QStringLiteral("Note 1"));
        EXPECT_EQ(tabs->tabs().size(), 3) << "the open tab is reused";
        EXPECT_FALSE(asking) << "two tabs away from the active one, the pane is unmounted";
    }
}

TEST_F(LinksTest, AMissingNoteIsCreatedOnlyWhenTheUserSaysCreate) {
    indexNotes();
    const int before = int(vault.repo->allRecords().size());
    answer = std::nullopt;  // dismissed
    runSync(links->onWikiLinkTap(QStringLiteral("#Ideas")));
    answer = QStringLiteral("cancel");
    runSync(links->onWikiLinkTap(QStringLiteral("Ideas")));
    EXPECT_EQ(asked, QStringList({QStringLiteral("Note Does Not Exist|Create a new note named \"#Ideas\"?"),
                                  QStringLiteral("Note Does Not Exist|Create a new note named \"Ideas\"?")}));
    EXPECT_EQ(int(vault.repo->allRecords().size()), before);

    answer = QStringLiteral("create");
    runSync(links->onWikiLinkTap(QStringLiteral("Ideas")));
    const QList<IndexRecord> records = vault.repo->allRecords();
    ASSERT_EQ(int(records.size()), before + 1);
    const auto made = std::find_if(records.begin(), records.end(), [](const IndexRecord& r) { return r.title == u"Ideas"; });
    ASSERT_NE(made, records.end());
    EXPECT_EQ(made->tags, QStringList({QStringLiteral("Wikilink")}));
    EXPECT_EQ(made->kind, QStringLiteral("note"));
    EXPECT_EQ(current(), QStringLiteral("Ideas"));
    EXPECT_EQ(tabs->tabs().last()->title(), QStringLiteral("Ideas"));
    EXPECT_EQ(snacks.last(), QStringLiteral("Created and switched to \"Ideas\""));
}

TEST_F(LinksTest, ANoteMadeFromALinkInChineseCarriesTheChineseTag) {
    setInterfaceChinese(true);
    answer = QStringLiteral("create");
    runSync(links->onWikiLinkTap(QStringLiteral("想法")));
    setInterfaceChinese(false);
    const QList<IndexRecord> records = vault.repo->allRecords();
    const auto made = std::find_if(records.begin(), records.end(), [](const IndexRecord& r) { return r.title == u"想法"; });
    ASSERT_NE(made, records.end());
    EXPECT_EQ(made->tags, QStringList({QStringLiteral("双链")}));
}

TEST_F(LinksTest, AnAttachmentOpensFromAPrivateCopyNamedAfterTheDecodedId) {
    const auto open = openTabs(1);
    const QString id = open.first()->id();
    runSync(vault.repo->attachments().saveAttachment(QByteArray("PDFBYTES"), id, QStringLiteral("my file.pdf")));
    runSync(links->openAttachmentLink(QStringLiteral("att://my%20file.pdf")));
    ASSERT_EQ(urls->opened().size(), 1) << snacks.join(QLatin1Char('|')).toStdString();
    const QString file = urls->opened().first().toLocalFile();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("my file.pdf"));
    QFile copy(file);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("PDFBYTES"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A missing resource and a failing handler are both reported.
    snacks.clear();
    runSync(links->openAttachmentLink(QStringLiteral("att:nothing-here")));
    EXPECT_EQ(urls->opened().size(), 1);
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_TRUE(snacks.last().startsWith(QStringLiteral("Open failed: "))) << snacks.last().toStdString();
    urls->setFailing(true);
    runSync(links->openAttachmentLink(QStringLiteral("attachment://my%20file.pdf")));
    ASSERT_EQ(snacks.size(), 2);
    EXPECT_TRUE(snacks.last().startsWith(QStringLiteral("Open failed: ")));
    runSync(SecureTempManager::instance().cleanupAll());
}

}  // namespace home_page_links_test
