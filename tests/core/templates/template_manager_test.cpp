// The template library: its front matter grammar, both folder layouts, the
// built-in templates copied once, the saved root restored from its bookmark
// or path, the folder chooser, the folder watch and a change of root while a
// scan runs.
#include "core/templates/template_manager.h"

#include "platform/folder_bookmarks.h"
#include "platform/folder_picker.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "utils/thread_hand_over.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>

namespace template_manager_test {

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

QByteArray readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList names(const QList<TemplateItem>& items) {
    QStringList out;
    for (const TemplateItem& t : items) out << t.name;
    return out;
}

QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

void spinUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) processEventsOrSleep();
}

class TemplateLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        support = QDir(tmp.path()).filePath(QStringLiteral("support"));
        manager = make();
    }
    void TearDown() override { setInterfaceChinese(false); }

    std::unique_ptr<TemplateManager> make() {
        TemplateManager::Deps deps;
        deps.loadSettings = [this]() -> QCoro::Task<Json> {
            Json copy = section;
            co_return copy;
        };
        deps.saveSettings = [this](Json s) -> QCoro::Task<void> {
            section = std::move(s);
            ++saves;
            co_return;
        };
        deps.bookmarks = [this]() -> FolderBookmarks& { return bookmarks; };
        deps.picker = [this]() -> FolderPicker& { return picker; };
        deps.supportDir = [this] { return support; };
        return std::make_unique<TemplateManager>(deps);
    }
    QString path(const QString& rel) const { return QDir(tmp.path()).filePath(rel); }

    QTemporaryDir tmp;
    QString support;
    Json section = Json::object();
    int saves = 0;
    MemoryFolderBookmarks bookmarks;
    MemoryFolderPicker picker;
    std::unique_ptr<TemplateManager> manager;
};

TEST(TemplateFrontMatter, FollowsItsLineGrammar) {
    struct Case {
        const char* what;
        QString text;
        std::function<void(const Fm&)> check;
    };
    const Case cases[] = {
        {"a trailing space after the dashes still opens it", QStringLiteral("--- \ntitle: T\n---\nbody"),
         [](const Fm& f) { EXPECT_EQ(f.title, QStringLiteral("T")); }},
        {"four dashes open nothing", QStringLiteral("----\ntitle: T\n---\n"),
         [](const Fm& f) { EXPECT_FALSE(f.title); }},
        {"no closing line gives nothing", QStringLiteral("---\ntitle: T\nsummary: S\n"),
         [](const Fm& f) { EXPECT_FALSE(f.title); EXPECT_FALSE(f.summary); }},
        {"CR LF lines and a byte order mark", QStringLiteral("\uFEFF---\r\ntitle: T\r\nemoji: 🧪\r\n---\r\n"),
         [](const Fm& f) { EXPECT_EQ(f.title, QStringLiteral("T")); EXPECT_EQ(f.emoji, QStringLiteral("🧪")); }},
        {"an empty title is empty, an empty summary stays empty beside a description",
         QStringLiteral("---\ntitle:\nsummary:\ndescription: D\n---\n"),
         [](const Fm& f) { EXPECT_EQ(f.title, QString()); EXPECT_EQ(f.summary, QString()); EXPECT_EQ(f.description, QStringLiteral("D")); }},
        {"an inline list keeps each item once", QStringLiteral("---\ntags: [a, 'b', a]\n---\n"),
         [](const Fm& f) { EXPECT_EQ(f.tags, (QStringList{"a", "b"})); }},
        {"item lines after the key, past a comment and a blank line", QStringLiteral("---\ntags:\n- a\n# note\n\n- b\n---\n"),
         [](const Fm& f) { EXPECT_EQ(f.tags, (QStringList{"a", "b"})); }},
        {"a bare word after tags adds nothing", QStringLiteral("---\ntags: a\n---\n"),
         [](const Fm& f) { EXPECT_TRUE(f.tags.isEmpty()); }},
        {"an item after a scalar key adds nothing", QStringLiteral("---\ntitle: T\n- x\nkeywords:\n- k\nother line\n- y\n---\n"),
         [](const Fm& f) { EXPECT_TRUE(f.tags.isEmpty()); EXPECT_EQ(f.keywords, QStringList{"k"}); }},
        {"kinds map through the note model", QStringLiteral("---\nkind: diary\n---\n"),
         [](const Fm& f) { EXPECT_EQ(f.kind, NoteKind::journal); }},
        {"idea becomes note", QStringLiteral("---\nkind: idea\n---\n"), [](const Fm& f) { EXPECT_EQ(f.kind, NoteKind::note); }},
        {"an unknown kind becomes note", QStringLiteral("---\nkind: weird\n---\n"),
         [](const Fm& f) { EXPECT_EQ(f.kind, NoteKind::note); }},
        {"an empty kind gives none", QStringLiteral("---\nkind:\n---\n"), [](const Fm& f) { EXPECT_FALSE(f.kind); }},
        {"a lone quote stays", QStringLiteral("---\ntitle: \"\n---\n"), [](const Fm& f) { EXPECT_EQ(f.title, QStringLiteral("\"")); }},
        {"a pair of quotes goes and the rest is trimmed", QStringLiteral("---\ntitle: \" A \"\nsubtitle: ' B '\n---\n"),
         [](const Fm& f) { EXPECT_EQ(f.title, QStringLiteral("A")); EXPECT_EQ(f.subtitle, QStringLiteral("B")); }},
        {"mixed quotes stay whole", QStringLiteral("---\ntitle: \"A'\n---\n"),
         [](const Fm& f) { EXPECT_EQ(f.title, QStringLiteral("\"A'")); }},
        {"a later line overwrites, keys are case-sensitive", QStringLiteral("---\ntitle: A\nTitle: X\ntitle: B\n---\n"),
         [](const Fm& f) { EXPECT_EQ(f.title, QStringLiteral("B")); }},
        {"the header keys are read too", QStringLiteral("---\nheader_style: academic\nauthor_line: Ann\nabstract_text: Short\n---\n"),
         [](const Fm& f) {
             EXPECT_EQ(f.headerStyle, QStringLiteral("academic"));
             EXPECT_EQ(f.authorLine, QStringLiteral("Ann"));
             EXPECT_EQ(f.abstractText, QStringLiteral("Short"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(TemplateManager::parseFrontMatter(c.text));
    }
}

TEST_F(TemplateLibraryTest, TheLocaleLayoutReadsFullTemplatesDeepAndSnippetsFromTheirFolder) {
    const QString root = path(QStringLiteral("root"));
    writeText(root + QStringLiteral("/en/snippets/a.md"), "snippet a");
    writeText(root + QStringLiteral("/en/snippets/deeper/s2.MD"), "---\ntitle: alpha2\n---\n");
    writeText(root + QStringLiteral("/en/work/deep/b.markdown"), "---\ntitle: beta\nsummary: S\ndescription: D\n---\n");
    writeText(root + QStringLiteral("/en/life/c.txt"), "not a template");
    writeText(root + QStringLiteral("/en/Alpha.md"), "---\ndescription: only a description\ntags: [x]\n---\n");
    writeText(root + QStringLiteral("/en/bad.md"), QByteArray("\xff\xfe\x00" "bad", 6));
    writeText(root + QStringLiteral("/zh/life/z.md"), "中文");
    runSync(manager->setRootDir(root));
    EXPECT_EQ(names(manager->fullTemplates()), (QStringList{"Alpha", "beta"})) << "sorted without case; text and bad UTF-8 left out";
    EXPECT_EQ(names(manager->snippetTemplates()), (QStringList{"a", "alpha2"}));
    const TemplateItem alpha = manager->fullTemplates().first();
    EXPECT_EQ(alpha.summary, QStringLiteral("only a description"));
    EXPECT_EQ(alpha.tags, QStringList{"x"});
    EXPECT_EQ(alpha.type, TemplateType::full);
    EXPECT_EQ(manager->fullTemplates().last().summary, QStringLiteral("S"));
    EXPECT_EQ(manager->snippetTemplates().first().content, QStringLiteral("snippet a"));
    EXPECT_EQ(manager->snippetTemplates().first().type, TemplateType::snippet);

    setInterfaceChinese(true);
    runSync(manager->reload());
    EXPECT_EQ(names(manager->fullTemplates()), QStringList{"z"});
    EXPECT_TRUE(manager->snippetTemplates().isEmpty());
}

TEST_F(TemplateLibraryTest, TheFolderLayoutReadsOnlyFilesDirectlyInItsThreeFolders) {
    const QString root = path(QStringLiteral("vault/templates"));
    writeText(root + QStringLiteral("/full/one.md"), "# One");
    writeText(root + QStringLiteral("/full/sub/two.md"), "# Two");
    writeText(root + QStringLiteral("/snippet/s.md"), "s");
    writeText(root + QStringLiteral("/snppit/t.md"), "t");
    // Only a Chinese folder: with English the folder layout applies.
    writeText(root + QStringLiteral("/zh/life/z.md"), "z");
    runSync(manager->setRootDir(root));
    EXPECT_EQ(names(manager->fullTemplates()), QStringList{"one"});
    EXPECT_EQ(names(manager->snippetTemplates()), (QStringList{"s", "t"}));
    runSync(manager->setRootDir(path(QStringLiteral("nowhere"))));
    EXPECT_TRUE(manager->fullTemplates().isEmpty());
    EXPECT_TRUE(manager->snippetTemplates().isEmpty());
}

TEST_F(TemplateLibraryTest, BuiltInsAreCopiedOnceAndOnlyAnOldBlankNoteIsRefreshed) {
    const QStringList assets = filesBelow(QStringLiteral(":/assets/templates"));
    ASSERT_TRUE(assets.contains(QStringLiteral("en/life/blank-note.md")));
    ASSERT_TRUE(assets.contains(QStringLiteral("zh/life/blank-note.md")));
    ASSERT_TRUE(assets.contains(QStringLiteral("zh/snippets/task-list.md")));
    const QString target = path(QStringLiteral("empty"));
    QDir().mkpath(target);
    runSync(manager->installBundledTemplatesIfMissing(target));
    EXPECT_EQ(filesBelow(target), assets);
    EXPECT_EQ(readText(target + QStringLiteral("/en/life/blank-note.md")),
              readText(QStringLiteral(":/assets/templates/en/life/blank-note.md")));

    // A user's edit survives a second install, and a removed template stays gone.
    writeText(target + QStringLiteral("/en/work/meeting-notes.md"), "mine");
    QFile::remove(target + QStringLiteral("/en/study/exam-review.md"));
    writeText(target + QStringLiteral("/zh/life/blank-note.md"), "旧的 Quick Tips 空白笔记");
    writeText(target + QStringLiteral("/en/life/blank-note.md"), "my own blank note");
    runSync(manager->installBundledTemplatesIfMissing(target));
    EXPECT_EQ(readText(target + QStringLiteral("/en/work/meeting-notes.md")), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/en/study/exam-review.md")));
    EXPECT_EQ(readText(target + QStringLiteral("/zh/life/blank-note.md")),
              readText(QStringLiteral(":/assets/templates/zh/life/blank-note.md")));
    EXPECT_EQ(readText(target + QStringLiteral("/en/life/blank-note.md")), QByteArray("my own blank note"));
}

TEST_F(TemplateLibraryTest, TheFirstStartUsesTheDefaultFolderAndSavesItOnce) {
    runSync(manager->initPersistentTemplateDir(false));
    const QString home = QDir(support).filePath(QStringLiteral("templates"));
    EXPECT_EQ(manager->rootDir(), home);
    EXPECT_FALSE(manager->rootBookmark());
    EXPECT_EQ(section.value("template_dir", std::string()), home.toStdString());
    EXPECT_TRUE(section.contains("template_dir_bookmark") && section["template_dir_bookmark"].is_null());
    EXPECT_FALSE(manager->watching());
    EXPECT_TRUE(names(manager->fullTemplates()).contains(QStringLiteral("Blank Note")));
    EXPECT_TRUE(names(manager->snippetTemplates()).contains(QStringLiteral("Task List")));
    const QList<TemplateItem> full = manager->fullTemplates();
    const auto found = std::find_if(full.begin(), full.end(), [](const TemplateItem& t) { return t.name == QLatin1String("Meeting Notes"); });
    ASSERT_NE(found, full.end());
    const TemplateItem meeting = *found;
    EXPECT_EQ(meeting.category, QStringLiteral("work"));
    EXPECT_EQ(meeting.kind, NoteKind::meeting);
    EXPECT_EQ(saves, 1);
    runSync(manager->initPersistentTemplateDir(true));
    EXPECT_EQ(saves, 1) << "a second call does nothing";
    EXPECT_FALSE(manager->watching());
}

TEST_F(TemplateLibraryTest, TheSavedRootComesBackFromItsBookmarkElseItsPath) {
    const QString chosen = path(QStringLiteral("chosen"));
    const QString moved = path(QStringLiteral("moved"));
    // Both already in the locale layout: the built-ins are not copied again.
    writeText(moved + QStringLiteral("/en/m.md"), "m");
    writeText(moved + QStringLiteral("/en/snippets/ms.md"), "ms");
    writeText(chosen + QStringLiteral("/en/c.md"), "c");
    writeText(chosen + QStringLiteral("/en/snippets/cs.md"), "cs");
    struct Case {
        const char* what;
        Json saved;
        bool broken;
        QString root;
    };
    const Case cases[] = {
        {"the bookmark wins", Json{{"template_dir", chosen.toStdString()}, {"template_dir_bookmark", ("memory-bookmark:" + moved).toStdString()}}, false, moved},
        {"a stale bookmark falls back to the path", Json{{"template_dir", chosen.toStdString()}, {"template_dir_bookmark", ("memory-bookmark:" + moved).toStdString()}}, true, chosen},
        {"a path alone", Json{{"template_dir", chosen.toStdString()}}, false, chosen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        section = c.saved;
        if (c.broken) bookmarks.breakFolder(moved);
        auto m = make();
        runSync(m->initPersistentTemplateDir(true));
        EXPECT_EQ(m->rootDir(), c.root);
        EXPECT_TRUE(m->watching());
        EXPECT_EQ(names(m->fullTemplates()), QStringList{c.root == moved ? QStringLiteral("m") : QStringLiteral("c")});
        EXPECT_EQ(section, c.saved) << "restoring writes nothing";
        EXPECT_EQ(m->rootBookmark(), c.saved.contains("template_dir_bookmark")
                                         ? std::optional<QString>(QString::fromStdString(c.saved["template_dir_bookmark"].get<std::string>()))
                                         : std::nullopt);
    }
}

TEST_F(TemplateLibraryTest, AChosenFolderIsSavedWithItsBookmarkAndACancelChangesNothing) {
    const QString chosen = path(QStringLiteral("picked"));
    writeText(chosen + QStringLiteral("/snippet/p.md"), "p");
    section = Json{{"other", 1}};
    picker.answer(std::nullopt);
    picker.answer(chosen);
    EXPECT_FALSE(runSync(manager->ensureRootOrPick())) << "cancelled: still no root";
    EXPECT_EQ(section, (Json{{"other", 1}}));
    EXPECT_TRUE(runSync(manager->ensureRootOrPick()));
    EXPECT_EQ(manager->rootDir(), chosen);
    EXPECT_EQ(section.value("other", 0), 1) << "the rest of the section stays";
    EXPECT_EQ(section.value("template_dir", std::string()), chosen.toStdString());
    EXPECT_EQ(section.value("template_dir_bookmark", std::string()), ("memory-bookmark:" + chosen).toStdString());
    EXPECT_EQ(manager->rootBookmark(), QStringLiteral("memory-bookmark:") + chosen);
    EXPECT_EQ(names(manager->snippetTemplates()), QStringList{"p"});
    EXPECT_TRUE(manager->watching());
    EXPECT_EQ(picker.startFolders().last(), QString()) << "opened where no root was";
    // With a root, nothing is asked.
    EXPECT_TRUE(runSync(manager->ensureRootOrPick()));
    EXPECT_EQ(picker.calls(), 2);
}

TEST_F(TemplateLibraryTest, TheWatchedRootIsScannedAgainWhenAFileArrives) {
    const QString root = path(QStringLiteral("watched"));
    writeText(root + QStringLiteral("/en/first.md"), "1");
    runSync(manager->loadFromFolder(root));
    ASSERT_TRUE(manager->watching());
    EXPECT_EQ(names(manager->fullTemplates()), QStringList{"first"});
    writeText(root + QStringLiteral("/en/second.md"), "2");
    // A change inside the language folder touches the root's listing only
    // when an entry of the root changes: add one.
    writeText(root + QStringLiteral("/touch.md"), "");
    spinUntil([&] { return manager->fullTemplates().size() == 2 && !manager->loading(); });
    EXPECT_EQ(names(manager->fullTemplates()), (QStringList{"first", "second"}));
    runSync(manager->loadFromFolder(path(QStringLiteral("missing"))));
    EXPECT_EQ(manager->rootDir(), root) << "a missing folder changes nothing";
}

TEST_F(TemplateLibraryTest, ANewRootDuringAScanIsScannedAfterIt) {
    const QString a = path(QStringLiteral("a"));
    const QString b = path(QStringLiteral("b"));
    // Enough files that the first scan is still running when the second root comes.
    for (int i = 0; i < 3000; ++i) writeText(a + QStringLiteral("/full/a%1.md").arg(i), "a");
    writeText(b + QStringLiteral("/full/only-b.md"), "b");
    auto first = manager->setRootDir(a);
    ASSERT_TRUE(manager->loading());
    auto second = manager->setRootDir(b);
    runSync(std::move(second));
    EXPECT_EQ(names(manager->fullTemplates()), QStringList{"only-b"}) << "the caller of the second root sees it";
    runSync(std::move(first));
    EXPECT_FALSE(manager->loading());
    EXPECT_EQ(names(manager->fullTemplates()), QStringList{"only-b"});
}

// Holds every worker of the global pool until it goes, so that a scan
// started meanwhile is still running whatever the machine's load.
class HeldPool {
public:
    HeldPool() : count_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < count_; ++i) {
            QThreadPool::globalInstance()->start(thread_hand_over::job([g = letGo_] { g->acquire(); }));
        }
    }
    ~HeldPool() { letGo_->release(count_); }

private:
    const int count_;
    std::shared_ptr<QSemaphore> letGo_ = std::make_shared<QSemaphore>();
};

TEST_F(TemplateLibraryTest, AReloadWaitingForARunningScanEndsWhenTheManagerGoes) {
    const QString a = path(QStringLiteral("a"));
    writeText(a + QStringLiteral("/full/a.md"), "a");
    std::optional<QCoro::Task<void>> first;
    {
        HeldPool held;
        first.emplace(manager->setRootDir(a));
        ASSERT_TRUE(manager->loading());
        auto waiting = manager->reload();
        ASSERT_FALSE(waiting.isReady()) << "it waits for the running scan";
        manager.reset();
        EXPECT_TRUE(waiting.isReady()) << "a wait left behind keeps its frame for ever";
    }
    runSync(std::move(*first));
}

TEST_F(TemplateLibraryTest, AVaultFolderAddsItsTemplatesToTheRootsAndNeverHidesThem) {
    const QString root = path(QStringLiteral("root"));
    const QString vault = path(QStringLiteral("vault/templates"));
    writeText(root + QStringLiteral("/en/beta.md"), "b");
    writeText(root + QStringLiteral("/en/snippets/s1.md"), "s");
    writeText(vault + QStringLiteral("/full/Alpha.md"), "a");
    writeText(vault + QStringLiteral("/full/deep/not-read.md"), "x");
    writeText(vault + QStringLiteral("/snippet/s2.md"), "s");
    runSync(manager->setRootDir(root));
    runSync(manager->setVaultFolder(vault));
    EXPECT_EQ(names(manager->fullTemplates()), (QStringList{"Alpha", "beta"}));
    EXPECT_EQ(names(manager->snippetTemplates()), (QStringList{"s1", "s2"}));

    // The vault's folder chosen as the root is read once.
    runSync(manager->setRootDir(vault + QStringLiteral("/")));
    EXPECT_EQ(names(manager->fullTemplates()), QStringList{"Alpha"});

    runSync(manager->setRootDir(root));
    runSync(manager->setVaultFolder(std::nullopt));
    EXPECT_EQ(names(manager->snippetTemplates()), QStringList{"s1"});
}

TEST_F(TemplateLibraryTest, TheVaultFolderIsWatchedInsideItsFullAndSnippetFolders) {
    const QString vault = path(QStringLiteral("v/templates"));
    QDir().mkpath(vault + QStringLiteral("/full"));
    runSync(manager->setRootDir(path(QStringLiteral("none"))));
    runSync(manager->setVaultFolder(vault));
    writeText(vault + QStringLiteral("/full/one.md"), "1");
    spinUntil([&] { return manager->fullTemplates().size() == 1 && !manager->loading(); });
    EXPECT_EQ(names(manager->fullTemplates()), QStringList{"one"});
    // A snippet folder made later is watched from then on.
    QDir().mkpath(vault + QStringLiteral("/snippet"));
    spinUntil([&] { return !manager->loading(); }, 300);
    writeText(vault + QStringLiteral("/snippet/two.md"), "2");
    spinUntil([&] { return manager->snippetTemplates().size() == 1 && !manager->loading(); });
    EXPECT_EQ(names(manager->snippetTemplates()), QStringList{"two"});
    // A file scanned while still empty is read again once its text is
    // written in place, which changes no folder's listing.
    const QString trip = vault + QStringLiteral("/full/trip.md");
    writeText(trip, "");
    spinUntil([&] { return manager->fullTemplates().size() == 2 && !manager->loading(); });
    ASSERT_EQ(names(manager->fullTemplates()), (QStringList{"one", "trip"}));
    writeText(trip, "---\ntitle: Field Trip\ncategory: study\n---\n# Field Trip\n");
    spinUntil([&] { return names(manager->fullTemplates()).contains(QStringLiteral("Field Trip")) && !manager->loading(); });
    EXPECT_EQ(names(manager->fullTemplates()), (QStringList{"Field Trip", "one"}));
}

// Every folder the scan reads is heard from the start, the vault's folder
// itself included when it is made after the library started, or made again
// after it was removed: a template written right after its folder was made
// shows up with no other change.
TEST_F(TemplateLibraryTest, EachFolderTheVaultScanReadsIsWatchedThoughMadeAfterTheStart) {
    const QString vault = path(QStringLiteral("v/templates"));
    QDir().mkpath(path(QStringLiteral("v")));
    runSync(manager->setRootDir(path(QStringLiteral("none"))));
    runSync(manager->setVaultFolder(vault));
    const auto listed = [&] {
        return names(manager->fullTemplates()) + QStringList{QStringLiteral("|")} + names(manager->snippetTemplates());
    };
    const struct {
        const char* file;
        QStringList want;
    } cases[] = {
        {"full/one.md", {"one", "|"}},
        {"snippet/two.md", {"one", "|", "two"}},
        {"snppit/three.md", {"one", "|", "three", "two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeText(vault + QLatin1Char('/') + QLatin1String(c.file), "t");
        spinUntil([&] { return listed() == c.want && !manager->loading(); });
        EXPECT_EQ(listed(), c.want) << listed().join(u',').toStdString();
    }
    ASSERT_TRUE(QDir(vault).removeRecursively());
    spinUntil([&] { return listed() == QStringList{"|"} && !manager->loading(); });
    ASSERT_EQ(listed(), QStringList{"|"}) << listed().join(u',').toStdString();
    writeText(vault + QStringLiteral("/full/again.md"), "t");
    spinUntil([&] { return listed() == QStringList{"again", "|"} && !manager->loading(); });
    EXPECT_EQ(listed(), (QStringList{"again", "|"})) << listed().join(u',').toStdString();
}

}  // namespace template_manager_test
