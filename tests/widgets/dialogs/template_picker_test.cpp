// The template picker as drawn and what a chosen template does through the
// insert bridge: the frosted panel or the full-screen sheet by window width,
// the tabs, category and search, the card texts, the question before a full
// template replaces a note's content, the tags merged and the kind set.
#include "dialog_view_fixture.h"

#include "platform/folder_bookmarks.h"
#include "platform/folder_picker.h"
#include "widgets/dialogs/template_insert_bridge.h"
#include "widgets/dialogs/template_picker.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace template_picker_test {

class TemplatePickerTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        put(QStringLiteral("full/journal.md"),
            "---\ntitle: Journal\nsubtitle: Daily\ncategory: life\nkind: meeting\ntags: [Work, ' Plans ']\n---\n# Day\n");
        put(QStringLiteral("full/report.md"), "---\ntitle: Report\ncategory: work\nsummary: A weekly status\n---\nBody\n");
        put(QStringLiteral("snippet/box.md"), "---\ntitle: Box\nsummary: not shown for a snippet\n---\n**bold** text\n");
        TemplateManager::Deps deps;
        deps.loadSettings = []() -> QCoro::Task<Json> { co_return Json::object(); };
        deps.saveSettings = [](Json) -> QCoro::Task<void> { co_return; };
        deps.bookmarks = [this]() -> FolderBookmarks& { return bookmarks; };
        deps.picker = [this]() -> FolderPicker& { return folders; };
        deps.assetRoot = tmp.filePath(QStringLiteral("no-assets"));
        deps.supportDir = [this] { return tmp.filePath(QStringLiteral("support")); };
        library = std::make_unique<TemplateManager>(deps);
        runSync(library->setRootDir(tmp.filePath(QStringLiteral("root"))));
    }
    void put(const QString& rel, const QByteArray& text) {
        const QString path = QDir(tmp.filePath(QStringLiteral("root"))).filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TemplateInsertOps ops(bool wysiwyg) {
        TemplateInsertOps o;
        o.getBody = [this] { return body; };
        o.replaceAll = [this](const QString& t) { body = t; calls << QStringLiteral("replace"); };
        o.getTags = [this] { return tags; };
        o.applyTags = [this](QStringList t) -> QCoro::Task<void> {
            tags = t;
            calls << QStringLiteral("tags");
            co_return;
        };
        o.setKind = [this](NoteKind k) { kind = k; };
        o.insertSource = [this](const QString& t) { calls << QStringLiteral("source:") + t; };
        o.insertRich = [this](const QString& t) { calls << QStringLiteral("rich:") + t; };
        o.isWysiwyg = wysiwyg;
        o.afterInsert = [this] { calls << QStringLiteral("after"); };
        o.confirmReplace = [this]() -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        };
        return o;
    }
    TemplatePickerState* open(bool wysiwyg) {
        TemplateInsertBridge::openPicker(page(), QColor(0xFF202020), QColor(0xFFFFF8E7), ops(wysiwyg), library.get());
        // The picker opens once the library's scan of the folder is done: on
        // a busy machine after the settle below, when there is no dialog yet
        // to wait for.
        QElapsedTimer t;
        t.start();
        while (!top<TemplatePickerState>() && t.elapsed() < patienceMs_) settle(20);
        shown();
        return top<TemplatePickerState>();
    }
    // The insert runs through coroutines once the picker has gone, later on a
    // busy machine: wait for the question and the calls a case expects, not a
    // fixed time.
    void waitForInsert(int askedCount, qsizetype callCount) {
        QElapsedTimer t;
        t.start();
        while ((asked < askedCount || calls.size() < callCount) && t.elapsed() < 5000) settle(10);
    }
    QStringList titles(TemplatePickerState* d) {
        QStringList out;
        for (const QVariant& c : d->cards()) out << c.toMap().value(QStringLiteral("title")).toString();
        return out;
    }
    bool cardsSoon(TemplatePickerState* d, const QStringList& expected) {
        QElapsedTimer t;
        t.start();
        while ((d->loading() || titles(d) != expected) && t.elapsed() < 5000) settle(20);
        // The grid lays the cards out after the list changes.
        settle(50);
        return titles(d) == expected;
    }

    QTemporaryDir tmp;
    UnneededFolderBookmarks bookmarks;
    MemoryFolderPicker folders;
    std::unique_ptr<TemplateManager> library;
    QString body;
    QStringList tags;
    std::optional<NoteKind> kind;
    QStringList calls;
    int asked = 0;
    bool answer = false;
};

TEST_F(TemplatePickerTest, WideItIsAFrostedPanelWithTabsCategoriesAndSearch) {
    openWindow(1200, 800);
    TemplatePickerState* d = open(false);
    ASSERT_TRUE(d);
    EXPECT_EQ(find(QStringLiteral("templatePickerTitle"))->property("text").toString(), QStringLiteral("Template Library"));
    EXPECT_TRUE(shownItem(find(QStringLiteral("dialogFrost"))));
    QQuickItem* panel = find(QStringLiteral("dialogPanel"));
    EXPECT_LE(panel->width(), 1000);
    EXPECT_LE(panel->height(), 720);
    EXPECT_TRUE(shownItem(find(QStringLiteral("templatePickerRoot"))));
    EXPECT_EQ(titles(d), (QStringList{"Journal — Daily", "Report"}));
    EXPECT_EQ(d->cards()[0].toMap().value(QStringLiteral("emoji")).toString(), QStringLiteral("🧩"));
    EXPECT_EQ(d->cards()[0].toMap().value(QStringLiteral("preview")).toString(), QStringLiteral("# Day"));
    EXPECT_EQ(d->cards()[1].toMap().value(QStringLiteral("preview")).toString(), QStringLiteral("A weekly status"));
    keep(grab(), QStringLiteral("template_picker_wide_en"));
    click(find(QStringLiteral("templatePickerChip_work")));
    EXPECT_EQ(titles(d), QStringList{"Report"});
    click(find(QStringLiteral("templatePickerTab_1")));
    EXPECT_EQ(titles(d), QStringList{"Box"}) << "the category never filters snippets";
    EXPECT_EQ(d->cards()[0].toMap().value(QStringLiteral("preview")).toString(), QStringLiteral("**bold** text"));
    click(find(QStringLiteral("templatePickerTab_0")));
    EXPECT_EQ(titles(d), QStringList{"Report"}) << "the category is kept";
    d->setSearch(QStringLiteral("nothing"));
    settle(30);
    EXPECT_TRUE(shownItem(find(QStringLiteral("templatePickerEmpty"))));
    EXPECT_TRUE(find(QStringLiteral("templatePickerEmpty"))->property("text").toString().startsWith(QStringLiteral("No templates found\nPlease check: ")));
    click(find(QStringLiteral("templatePickerClose")));
    EXPECT_TRUE(goneSoon(QStringLiteral("templatePicker")));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(TemplatePickerTest, BelowSixHundredPixelsItFillsTheScreenInChinese) {
    setInterfaceChinese(true);
    openWindow(599, 800);
    TemplatePickerState* d = open(false);
    ASSERT_TRUE(d);
    EXPECT_FALSE(shownItem(find(QStringLiteral("dialogFrost"))));
    EXPECT_EQ(find(QStringLiteral("dialogPanel"))->width(), 599);
    EXPECT_FALSE(shownItem(find(QStringLiteral("templatePickerRoot"))));
    EXPECT_EQ(find(QStringLiteral("templatePickerTitle"))->property("text").toString(), QStringLiteral("模板库"));
    keep(grab(), QStringLiteral("template_picker_narrow_zh"));
    d->close();
    setInterfaceChinese(false);
}

TEST_F(TemplatePickerTest, AFullTemplateAsksBeforeReplacingContentAndThenBringsTagsAndKind) {
    openWindow(1200, 800);
    struct Case {
        const char* what;
        QString body;
        bool answer;
        int asked;
        QStringList calls;
    };
    const Case cases[] = {
        {"ten characters on one line", QStringLiteral("  0123456789  "), false, 0, {"replace", "tags", "after"}},
        {"eleven characters, cancelled", QStringLiteral("01234567890"), false, 1, {}},
        {"two short lines, replaced", QStringLiteral("a\nb"), true, 1, {"replace", "tags", "after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body = c.body;
        tags = {QStringLiteral("work"), QStringLiteral("ideas")};
        kind.reset();
        calls.clear();
        asked = 0;
        answer = c.answer;
        TemplatePickerState* d = open(false);
        ASSERT_TRUE(d);
        // The picker scans the folder again as it opens, and on a busy
        // machine the cards may still be coming in: the first card is the
        // journal once the scan has ended and the sorted list shows.
        ASSERT_TRUE(cardsSoon(d, {"Journal — Daily", "Report"}));
        click(find(QStringLiteral("templatePickerCard_0")));
        EXPECT_TRUE(goneSoon(QStringLiteral("templatePicker")));
        waitForInsert(c.asked, c.calls.size());
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(calls, c.calls);
        if (c.calls.isEmpty()) {
            EXPECT_EQ(body, c.body) << "cancelled: nothing changes, not even the tags";
            EXPECT_EQ(tags, (QStringList{"work", "ideas"}));
            EXPECT_FALSE(kind);
        } else {
            EXPECT_EQ(body, QStringLiteral("# Day"));
            EXPECT_EQ(tags, (QStringList{"work", "ideas", "Plans"}));
            EXPECT_EQ(kind, NoteKind::meeting);
        }
    }
}

TEST_F(TemplatePickerTest, ASnippetGoesInAsTextWhereverTheCaretIs) {
    openWindow(1200, 800);
    for (const bool rich : {true, false}) {
        SCOPED_TRACE(rich ? "rich editor" : "source field");
        calls.clear();
        TemplatePickerState* d = open(rich);
        ASSERT_TRUE(d);
        d->setTab(1);
        settle(30);
        click(find(QStringLiteral("templatePickerCard_0")));
        EXPECT_TRUE(goneSoon(QStringLiteral("templatePicker")));
        waitForInsert(0, 2);
        EXPECT_EQ(calls, (QStringList{(rich ? QStringLiteral("rich:") : QStringLiteral("source:")) + QStringLiteral("**bold** text\n"),
                                      QStringLiteral("after")}));
    }
}

}  // namespace template_picker_test
