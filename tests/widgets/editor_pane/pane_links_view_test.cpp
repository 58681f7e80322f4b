// The source editor's link dialog and Markdown tables, driven by keys and
// clicks on the offscreen platform: note titles found by part of their name,
// addresses, a local file, the selection's own link, and the table's text.
#include "editor_pane_view_fixture.h"

#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "widgets/editor_pane/source_link_dialog.h"
#include "widgets/editor_pane/editor_pane_inserts.h"
#include "widgets/frosted_menu.h"

namespace pane_links_view_test {

using namespace editor_pane_test;

class PaneLinksViewTest : public EditorPaneViewTest {
protected:
    void SetUp() override {
        EditorPaneViewTest::SetUp();
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    }
    void TearDown() override {
        if (FrostedMenuController* open = FrostedMenuController::openMenu()) open->dismiss();
        EditorPaneViewTest::TearDown();
        FileOpenDialog::setInstance(nullptr);
        Clipboard::setInstance(nullptr);
    }

    EditorPaneState& sourcePane(const QStringList& texts, const std::function<void(EditorPaneArgs&)>& edit = {}) {
        EditorPaneState& p = create(newNote(QStringLiteral("Links"), texts), [&](EditorPaneArgs& a) {
            a.settings.previewMode = QStringLiteral("markdown");
            a.linkTargets = {QStringLiteral("Project Plan"), QStringLiteral("Notebook"), QStringLiteral("Other")};
            if (edit) edit(a);
        });
        loadAndShow(p, {900, 700});
        return p;
    }
    QQuickItem* overlayPart(const char* name) { return quick_items::find(window->contentItem(), QString::fromLatin1(name)); }
    QQuickItem* field() { return part("sourceField"); }
    void select(int from, int to) {
        QMetaObject::invokeMethod(field(), "select", Q_ARG(int, from), Q_ARG(int, to));
        settle();
    }
    // Opens the dialog through the strip's Insert menu, as a user would.
    SourceLinkDialogState* openDialog() {
        clickOn(part("toolbarMenu_insert"));
        FrostedMenuController* menu = FrostedMenuController::openMenu();
        if (!menu) return nullptr;
        menu->select(QStringLiteral("link"));
        settle();
        pumpUntil([&] { settle(); return overlayPart("sourceLinkDialog") != nullptr; }, 2000);
        QQuickItem* view = overlayPart("sourceLinkDialog");
        return view ? qvariant_cast<SourceLinkDialogState*>(view->property("dialog")) : nullptr;
    }
    void typeInto(const char* fieldName, const QString& text) {
        QQuickItem* f = overlayPart(fieldName);
        ASSERT_NE(f, nullptr) << fieldName;
        clickOn(f);
        for (const QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
        settle();
    }
    void closeWith(const char* button) {
        clickOn(overlayPart(button));
        pumpUntil([&] { settle(); return overlayPart("sourceLinkDialog") == nullptr; }, 2000);
    }
};

TEST_F(PaneLinksViewTest, PartOfATitleFindsTheNoteAndInsertsAWikiLink) {
    EditorPaneState& p = sourcePane({QStringLiteral("intro")});
    const int end = int(p.source()->text().size());
    select(end, end);
    SourceLinkDialogState* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->kindLine().contains(QStringLiteral("WikiLink")));
    typeInto("linkTargetField", QStringLiteral("plan"));
    EXPECT_EQ(dialog->suggestions(), QStringList{QStringLiteral("Project Plan")});
    clickOn(overlayPart("linkSuggestion0"));
    EXPECT_EQ(dialog->target(), QStringLiteral("Project Plan"));
    EXPECT_EQ(overlayPart("linkDisplayField")->property("text").toString(), QStringLiteral("Project Plan"));
    closeWith("insertButton");
    EXPECT_EQ(p.source()->text(), QStringLiteral("intro\n[[Project Plan]]"));
    EXPECT_EQ(p.source()->value().base, p.source()->text().size());
}

TEST_F(PaneLinksViewTest, AnAddressTurnsTheFieldIntoALinkAddressAndWritesAMarkdownLink) {
    EditorPaneState& p = sourcePane({QStringLiteral("x")});
    select(0, 0);
    SourceLinkDialogState* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // An empty target inserts nothing and keeps the dialog.
    clickOn(overlayPart("insertButton"));
    ASSERT_NE(overlayPart("sourceLinkDialog"), nullptr);
    typeInto("linkTargetField", QStringLiteral("www.x.org"));
    EXPECT_TRUE(dialog->isAddress());
    EXPECT_TRUE(dialog->suggestions().isEmpty());
    EXPECT_TRUE(dialog->kindLine().contains(QStringLiteral("web link")));
    closeWith("insertButton");
    EXPECT_EQ(p.source()->text(), QStringLiteral("[www.x.org](www.x.org)x\n"));
}

TEST_F(PaneLinksViewTest, ALocalFileBecomesAFileLinkNamedAfterIt) {
    auto memory = std::make_unique<MemoryFileOpenDialog>();
    memory->answer(QStringLiteral("/tmp/minutes.txt"));
    FileOpenDialog::setInstance(std::move(memory));
    EditorPaneState& p = sourcePane({QStringLiteral("x")});
    select(0, 0);
    SourceLinkDialogState* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    clickOn(overlayPart("linkPickFile"));
    ASSERT_TRUE(pumpUntil([&] { settle(); return dialog->isAddress(); }, 2000));
    EXPECT_TRUE(dialog->kindLine().contains(QStringLiteral("local file")));
    EXPECT_EQ(overlayPart("linkTargetField")->property("text").toString(), QStringLiteral("file:///tmp/minutes.txt"));
    closeWith("insertButton");
    EXPECT_EQ(p.source()->text(), QStringLiteral("[minutes.txt](file:///tmp/minutes.txt)x\n"));
}

TEST_F(PaneLinksViewTest, TheSelectionToolbarsLinkRewritesTheSelectedLinkAndCancelKeepsTheText) {
    EditorPaneState& p = sourcePane({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("[[a|b|c]] end")});
    const QString before = p.source()->text();
    const int at = int(before.indexOf(QStringLiteral("[[")));
    select(at, at + 9);
    ASSERT_TRUE(pumpUntil([&] { settle(); return p.source()->selectionToolbarShown(); }, 2000));
    p.source()->selectionToolbarAction(QStringLiteral("link"));
    ASSERT_TRUE(pumpUntil([&] { settle(); return overlayPart("sourceLinkDialog") != nullptr; }, 2000));
    auto* dialog = qvariant_cast<SourceLinkDialogState*>(overlayPart("sourceLinkDialog")->property("dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->target(), QStringLiteral("a"));
    EXPECT_EQ(dialog->displayText(), QStringLiteral("b|c"));
    closeWith("cancelButton");
    EXPECT_EQ(p.source()->text(), before);
    // The same, inserted unchanged, writes the same link back.
    select(at, at + 9);
    p.source()->runMenuAction(QStringLiteral("link"));
    ASSERT_TRUE(pumpUntil([&] { settle(); return overlayPart("sourceLinkDialog") != nullptr; }, 2000));
    closeWith("insertButton");
    EXPECT_EQ(p.source()->text(), before);
}

TEST_F(PaneLinksViewTest, SourceTablesHaveTheAskedCellsWithinBounds) {
    std::pair<int, int> asked{2, 2};
    EditorPaneState& p = sourcePane({QStringLiteral("x")}, [&asked](EditorPaneArgs& a) {
        a.askTableSize = [&asked]() -> QCoro::Task<std::optional<std::pair<int, int>>> { co_return asked; };
    });
    struct Case {
        std::pair<int, int> size;
        int contentRows;
        int cells;
    };
    for (const Case& c : {Case{{2, 2}, 2, 2}, Case{{0, 2}, 0, 2}, Case{{500, 80}, 200, 50}}) {
        SCOPED_TRACE(c.size.first);
        asked = c.size;
        p.source()->load(QString());
        select(0, 0);
        runSync(p.part<EditorPaneInserts>()->handleTable());
        settle();
        const QStringList lines = p.source()->text().split(QLatin1Char('\n'));
        // A line break, header, separator, the content rows, and the final break.
        ASSERT_EQ(lines.size(), 3 + c.contentRows + 1);
        EXPECT_EQ(lines.at(0), QString());
        EXPECT_EQ(lines.at(1).count(QStringLiteral("Header")), c.cells);
        EXPECT_EQ(lines.at(2).count(QStringLiteral("---")), c.cells);
        if (c.contentRows > 0) {
            EXPECT_EQ(lines.at(3).count(QStringLiteral("Content")), c.cells);
        }
        EXPECT_EQ(p.source()->value().base, p.source()->text().size());
    }
    EXPECT_EQ(EditorPaneInserts::markdownTable(2, 2),
              QStringLiteral("\n| Header | Header |\n| --- | --- |\n| Content | Content |\n| Content | Content |\n"));
}

}  // namespace pane_links_view_test
