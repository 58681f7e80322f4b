// The Insert template tab over a library of a few templates: the study
// category first, the search over both pages, the cards' previews and chips,
// and the type each page hands to the pane.
#include "widgets/toolbox/templates_tab.h"

#include "platform/folder_bookmarks.h"
#include "platform/folder_picker.h"
#include "support/coro.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace templates_tab_test {

class TemplatesTabTest : public testing::Test {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        put(QStringLiteral("full/weekly.md"), "---\ntitle: Weekly meeting notes\ncategory: work\ntags: [team]\n---\n# Weekly\n");
        put(QStringLiteral("full/tagged.md"), "---\ntitle: Retro\ncategory: work\ntags: [meeting-notes]\n---\n");
        put(QStringLiteral("full/goals.md"),
            "---\ntitle: Goals\ncategory: study\nsummary: \"  \"\ntags: [a, b, c, d, e]\n---\n## Goals\n\nWhat to reach.\n");
        put(QStringLiteral("full/plain.md"), "# Plain\n\nno front matter\n");
        put(QStringLiteral("snippet/todo.md"), "---\ntitle: Todo\nsummary: Three tasks\nemoji: ✅\n---\n- [ ] a\n");
        put(QStringLiteral("snippet/same.md"), "---\ntitle: Weekly meeting notes\n---\nsnippet body\n");
        TemplateManager::Deps deps;
        deps.loadSettings = [this]() -> QCoro::Task<Json> {
            Json copy = Json{{"template_dir", root().toStdString()}};
            co_return copy;
        };
        deps.saveSettings = [](Json) -> QCoro::Task<void> { co_return; };
        deps.bookmarks = [this]() -> FolderBookmarks& { return bookmarks; };
        deps.picker = [this]() -> FolderPicker& { return picker; };
        deps.assetRoot = tmp.filePath(QStringLiteral("no-assets"));
        deps.supportDir = [this] { return tmp.filePath(QStringLiteral("support")); };
        library = std::make_unique<TemplateManager>(deps);
        TemplatesTabState::Inputs in;
        in.library = library.get();
        in.onInsertTemplate = [this](QString content, QStringList tags, TemplateType type) -> QCoro::Task<void> {
            inserted << content;
            insertedTags << tags;
            types << type;
            co_return;
        };
        tab = std::make_unique<TemplatesTabState>(in);
        runSync(tab->loadTemplates());
    }
    QString root() const { return tmp.filePath(QStringLiteral("root")); }
    void put(const QString& rel, const QByteArray& text) {
        const QString path = QDir(root()).filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static QStringList field(const QVariantList& cards, const char* key) {
        QStringList out;
        for (const QVariant& c : cards) out << c.toMap().value(QLatin1String(key)).toString();
        return out;
    }

    QTemporaryDir tmp;
    UnneededFolderBookmarks bookmarks;
    MemoryFolderPicker picker;
    std::unique_ptr<TemplateManager> library;
    std::unique_ptr<TemplatesTabState> tab;
    QStringList inserted;
    QList<QStringList> insertedTags;
    QList<TemplateType> types;
};

TEST_F(TemplatesTabTest, StudyComesFirstAndTheCategoryNeverFiltersSnippets) {
    EXPECT_EQ(tab->folderText(), root());
    EXPECT_EQ(tab->category(), QStringLiteral("study"));
    EXPECT_EQ(field(tab->fullCards(), "name"), QStringList{"Goals"});
    EXPECT_EQ(field(tab->snippetCards(), "name"), (QStringList{"Todo", "Weekly meeting notes"}));
    tab->setCategory(QStringLiteral("all"));
    EXPECT_EQ(field(tab->fullCards(), "name"), (QStringList{"Goals", "plain", "Retro", "Weekly meeting notes"}));
    tab->setCategory(QStringLiteral("work"));
    tab->setPage(1);
    EXPECT_EQ(tab->snippetCards().size(), 2);
    tab->setPage(0);
    EXPECT_EQ(field(tab->fullCards(), "name"), (QStringList{"Retro", "Weekly meeting notes"})) << "the choice stays";
}

TEST_F(TemplatesTabTest, TheSearchFindsTitlesAndTagsAndCanFindNothing) {
    tab->setCategory(QStringLiteral("all"));
    tab->setSearch(QStringLiteral(" Meeting "));
    EXPECT_EQ(field(tab->fullCards(), "name"), (QStringList{"Retro", "Weekly meeting notes"}));
    EXPECT_EQ(field(tab->snippetCards(), "name"), QStringList{"Weekly meeting notes"});
    tab->setSearch(QStringLiteral("zebra"));
    EXPECT_TRUE(tab->fullCards().isEmpty());
    EXPECT_TRUE(tab->snippetCards().isEmpty());
}

TEST_F(TemplatesTabTest, CardsShowAPreviewTheCategoryAndTwoTags) {
    const QVariantMap goals = tab->fullCards().first().toMap();
    EXPECT_EQ(goals.value(QStringLiteral("preview")).toString(), QStringLiteral("Goals")) << "a blank summary gives way to the body";
    EXPECT_EQ(goals.value(QStringLiteral("tags")).toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(goals.value(QStringLiteral("category")).toString(), QStringLiteral("Study"));
    EXPECT_EQ(goals.value(QStringLiteral("accent")).value<QColor>(), QColor(0xFF9F43));
    EXPECT_EQ(goals.value(QStringLiteral("emoji")).toString(), QStringLiteral("🧩"));
    const QVariantMap todo = tab->snippetCards().first().toMap();
    EXPECT_EQ(todo.value(QStringLiteral("preview")).toString(), QStringLiteral("Three tasks"));
    EXPECT_EQ(todo.value(QStringLiteral("emoji")).toString(), QStringLiteral("✅"));
    EXPECT_EQ(todo.value(QStringLiteral("accent")).value<QColor>(), QColor(0x9BA4B5));
    setInterfaceChinese(true);
    EXPECT_EQ(tab->fullCards().first().toMap().value(QStringLiteral("category")).toString(), QStringLiteral("学习"));
    setInterfaceChinese(false);
}

TEST_F(TemplatesTabTest, EachPageHandsItsOwnTypeWithTheWholeContent) {
    tab->setSearch(QStringLiteral("weekly"));
    tab->setCategory(QStringLiteral("all"));
    tab->insert(1, 0);
    tab->insert(0, 0);
    tab->insert(0, 5);
    QCoreApplication::processEvents();
    ASSERT_EQ(types.size(), 2) << "an index past the list inserts nothing";
    EXPECT_EQ(types[0], TemplateType::snippet) << "the snippet page, though a full template has the same name";
    EXPECT_EQ(inserted[0], QStringLiteral("---\ntitle: Weekly meeting notes\n---\nsnippet body\n"));
    EXPECT_EQ(types[1], TemplateType::full);
    EXPECT_TRUE(inserted[1].startsWith(QStringLiteral("---\ntitle: Weekly meeting notes\ncategory: work")));
    EXPECT_EQ(insertedTags[1], QStringList{"team"});
}

TEST_F(TemplatesTabTest, AFolderWithoutTemplatesLeavesThePagesEmpty) {
    const QString empty = tmp.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    picker.answer(empty);
    tab->pickFolder();
    const auto settled = [&] { return tab->folderText() == empty && !tab->loading() && !library->loading() && tab->fullCards().isEmpty(); };
    QElapsedTimer waited;
    waited.start();
    while (!settled() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(tab->folderText(), empty);
    EXPECT_TRUE(tab->fullCards().isEmpty());
    EXPECT_TRUE(tab->snippetCards().isEmpty());
}

}  // namespace templates_tab_test
