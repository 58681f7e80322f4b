// The link dialog's rules (pre-fill, URL test, block picking, file choice)
// and what the link command writes with its result.
#include "editor_state_fixture.h"

#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include <QtCore/QCoreApplication>

namespace link_dialog_test {

using namespace editor_state_fixture;
using links::NoteBlockInfo;

UniversalLinkDialogState::Sources sourcesWith(int* fetches) {
    UniversalLinkDialogState::Sources s;
    s.queryWikiLinks = [](const QString& q) {
        QStringList out;
        for (const QString t : {"Plan", "Plan#Intro", "Other"}) {
            if (t.contains(q, Qt::CaseInsensitive)) out << t;
        }
        return out;
    };
    s.fetchNoteBlocks = [fetches](QString title) -> QCoro::Task<QList<NoteBlockInfo>> {
        ++*fetches;
        if (title != QLatin1String("Plan")) throw std::runtime_error("no such note");
        co_return QList<NoteBlockInfo>{{"h1", "Intro", "heading1", QStringLiteral("Intro")},
                                       {"b2", "A long paragraph that goes on and on", "paragraph", std::nullopt}};
    };
    return s;
}

TEST(LinkDialogRules, PrefillAndUrlTest) {
    const QList<std::tuple<QString, QString, QString>> prefill = {
        {"[[A|B|C]]", "B|C", "A"},
        {"[[Note]]", "Note", "Note"},
        {"[label](target)", "label", "target"},
        {"http://x.org", "http://x.org", "http://x.org"},
        {"file:///a", "file:///a", "file:///a"},
        {"hello", "hello", ""},
        {"[[a]] and [[b]]", "[[a]] and [[b]]", ""},
    };
    for (const auto& [selected, display, target] : prefill) {
        EXPECT_EQ(UniversalLinkDialogState::prefillFromSelection(selected), std::pair(display, target))
            << selected.toStdString();
    }
    const QList<std::pair<QString, bool>> urls = {{"mailto:a@b.org", true}, {"notes://x", true}, {"www.a.cn", true},
                                                  {"file:/x", true},        {"httpish", true},   {"Plan", false},
                                                  {"Plan#Intro", false},    {"", false}};
    for (const auto& [t, url] : urls) EXPECT_EQ(UniversalLinkDialogState::isUrlTarget(t), url) << t.toStdString();

    // A fresh dialog tests only "http", "www." and "file:".
    int fetches = 0;
    EXPECT_FALSE(UniversalLinkDialogState("", "mailto:a@b.org", std::nullopt, sourcesWith(&fetches)).urlMode());
    EXPECT_TRUE(UniversalLinkDialogState("", "file:///x", std::nullopt, sourcesWith(&fetches)).urlMode());

    EXPECT_EQ(UniversalLinkDialogState::blockListHeight(0), 40);
    EXPECT_EQ(UniversalLinkDialogState::blockListHeight(1), 44);
    EXPECT_EQ(UniversalLinkDialogState::blockListHeight(4), 150);
}

TEST(LinkDialogRules, TypingSuggestionsAndTheStandaloneBlock) {
    int fetches = 0;
    UniversalLinkDialogState d("", "", std::nullopt, sourcesWith(&fetches));
    EXPECT_EQ(d.title(), bilingual("Insert WikiLink", "插入双链"));
    d.editTarget(" pla ");
    EXPECT_EQ(d.suggestions(), (QStringList{"Plan", "Plan#Intro"}));
    d.chooseSuggestion("Plan#Intro");
    EXPECT_EQ(d.displayText(), QStringLiteral("Intro")) << "the part after #";
    EXPECT_FALSE(d.urlMode());

    d.setAsBlock(true);
    d.editTarget("mailto:me@x.org");
    EXPECT_TRUE(d.suggestions().isEmpty());
    d.settleTarget();
    EXPECT_TRUE(d.urlMode()) << "typing a mail address turns URL mode on";
    ASSERT_TRUE(d.confirm());
    EXPECT_EQ(d.result()->type, QStringLiteral("md"));
    EXPECT_FALSE(d.result()->asBlock) << "a web address is never a block";
    EXPECT_EQ(d.result()->text, QStringLiteral("Intro"));

    UniversalLinkDialogState blank("", "  ", std::nullopt, sourcesWith(&fetches));
    EXPECT_FALSE(blank.confirm()) << "a blank target keeps the dialog open";
    EXPECT_FALSE(blank.closed());
    blank.cancel();
    EXPECT_TRUE(blank.closed());
    EXPECT_FALSE(blank.result());
}

TEST(LinkDialogRules, LoadingAndPickingBlocks) {
    int fetches = 0;
    UniversalLinkDialogState d("", "Plan#Intro", std::nullopt, sourcesWith(&fetches));
    coro::waitFor(d.loadBlocks());
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(d.loadedTitle(), QStringLiteral("Plan")) << "the note before #";
    ASSERT_EQ(d.blocks().size(), 2);
    coro::waitFor(d.loadBlocks());
    EXPECT_EQ(fetches, 1) << "the same title with a filled list does not fetch again";
    EXPECT_EQ(d.refreshLabel(), bilingual("Refresh", "刷新"));

    d.clickBlock(0);
    EXPECT_EQ(d.target(), QStringLiteral("Plan#Intro"));
    EXPECT_EQ(d.displayText(), QStringLiteral("Intro"));
    EXPECT_EQ(d.blockId(), QStringLiteral("h1"));
    d.clickBlock(0);
    EXPECT_EQ(d.target(), QStringLiteral("Plan")) << "the same row again goes back to the note";
    EXPECT_TRUE(d.blockId().isEmpty());
    d.clickBlock(1);
    EXPECT_EQ(d.target(), QStringLiteral("Plan#^b2"));
    EXPECT_EQ(d.noteLine(), bilingual("Selected: ", "已选择: ") + "A long paragraph that goes on ...");

    UniversalLinkDialogState missing("", "Nowhere", std::nullopt, sourcesWith(&fetches));
    coro::waitFor(missing.loadBlocks());
    EXPECT_TRUE(missing.blocks().isEmpty());
    EXPECT_FALSE(missing.loading()) << "a failed load leaves an empty list, not a spinner";
}

TEST(LinkDialogRules, TheFolderButtonTakesAFileFromTheFileDialog) {
    int fetches = 0;
    UniversalLinkDialogState d("", "Plan", std::nullopt, sourcesWith(&fetches));
    FileOpenDialog::setInstance(nullptr);
    EXPECT_FALSE(d.canPickFile()) << "no file dialog: no folder button";
    auto memory = std::make_unique<MemoryFileOpenDialog>();
    auto* files = memory.get();
    FileOpenDialog::setInstance(std::move(memory));
    EXPECT_TRUE(d.canPickFile());

    files->failNext();
    coro::waitFor(d.pickFile());
    EXPECT_EQ(d.target(), QStringLiteral("Plan")) << "a failing dialog changes nothing";
    files->answer(std::nullopt);
    coro::waitFor(d.pickFile());
    EXPECT_EQ(d.target(), QStringLiteral("Plan"));
    files->answer(QStringLiteral("/tmp/my notes/a b.txt"));
    coro::waitFor(d.pickFile());
    EXPECT_EQ(d.target(), QStringLiteral("file:///tmp/my%20notes/a%20b.txt"));
    EXPECT_EQ(d.fieldText(), d.target());
    EXPECT_TRUE(d.urlMode());
    EXPECT_EQ(d.displayText(), QStringLiteral("a b.txt"));
    EXPECT_EQ(d.hintLine(), bilingual("• Will insert local file link", "• 将插入本地文件链接"));
    EXPECT_EQ(d.targetIcon(), QStringLiteral("folder_open"));
    FileOpenDialog::setInstance(nullptr);
}

class LinkCommandTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make([this](RichDocEditorParams& p) {
            auto sources = sourcesWith(&fetches);
            p.queryWikiLinks = sources.queryWikiLinks;
            p.fetchNoteBlocks = sources.fetchNoteBlocks;
        });
        s.initEditorWithNodes(std::move(nodes));
        frame();
        return s;
    }
    void select(const QString& id, int a, int b) {
        state->editor()->execute(request<ChangeSelectionRequest>(
            DocumentSelection{DocumentPosition::text(id, a), DocumentPosition::text(id, b)}));
    }
    const AttributedText& textAt(const QString& id) const { return asText(state->document()->nodeById(id))->text(); }
    int fetches = 0;
};

TEST_F(LinkCommandTest, ACaretInABoldWebLinkReplacesTheWholeLinkAndKeepsTheBold) {
    AttributedText t(QStringLiteral("read the docs today"));
    t.addAttribution(named("bold"), 0, t.length() - 1);
    t.addAttribution(std::make_shared<LinkAttribution>("https://old"), 9, 12);
    open({std::make_shared<ParagraphNode>("p", t)});
    caret("p", 11);
    state->links().insertUniversalLink();
    auto* dialog = state->links().linkDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->target().isEmpty()) << "a caret pre-fills nothing";
    dialog->editTarget("https://new.org");
    dialog->settleTarget();
    dialog->editDisplayText("manual");
    ASSERT_TRUE(dialog->confirm());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

    EXPECT_EQ(textOf("p"), QStringLiteral("read the manual today"));
    const auto link = EditorLinks::linkAtIndex(textAt("p"), 10);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url(), QStringLiteral("https://new.org"));
    EXPECT_TRUE(textAt("p").hasAttributionThroughout(named("bold"), 0, 8)) << "bold before the link stays";
    EXPECT_TRUE(textAt("p").hasAttributionThroughout(named("bold"), 15, 20)) << "bold after the link stays";
    EXPECT_FALSE(EditorLinks::linkAtIndex(textAt("p"), 16));
    EXPECT_EQ(state->composer()->selection()->extent, DocumentPosition::text("p", 15, TextAffinity::Downstream));
    EXPECT_FALSE(state->links().linkDialog());
}

TEST_F(LinkCommandTest, TheDialogInsertsAHeadingLinkOverTheSelection) {
    open({para("p", "see intro here")});
    select("p", 4, 9);
    state->links().insertUniversalLink();
    auto* dialog = state->links().linkDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->displayText(), QStringLiteral("intro"));
    dialog->editTarget("Plan");
    dialog->settleTarget();
    coro::waitFor(dialog->loadBlocks());
    dialog->clickBlock(0);
    ASSERT_TRUE(dialog->confirm());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(textOf("p"), QStringLiteral("see intro here"));
    bool linked = false;
    for (const auto& a : textAt("p").attributionsAt(5)) {
        if (const auto* w = dynamic_cast<const WikiLinkAttribution*>(a.get()))
            linked = w->target() == QLatin1String("Plan#Intro");
    }
    EXPECT_TRUE(linked);
}

TEST_F(LinkCommandTest, CancelWritesNothingAndAnEmptyDocumentGetsAParagraph) {
    open({});
    const int before = state->document()->nodeCount();
    state->editor()->execute(request<ChangeSelectionRequest>(std::optional<DocumentSelection>()));
    state->links().insertUniversalLink();
    ASSERT_TRUE(state->links().linkDialog());
    state->links().linkDialog()->cancel();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(state->links().linkDialog());
    const QString last = state->document()->lastNode()->id();
    const QString textBefore = textOf(last);

    state->editor()->execute(request<ChangeSelectionRequest>(std::optional<DocumentSelection>()));
    state->links().insertUniversalLink();
    state->links().linkDialog()->editTarget("Plan");
    state->links().linkDialog()->settleTarget();
    ASSERT_TRUE(state->links().linkDialog()->confirm());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_GE(state->document()->nodeCount(), std::max(before, 1));
    EXPECT_EQ(textOf(last), textBefore + "Plan") << "written at the end of the last paragraph";
}

}  // namespace link_dialog_test
