// The editor's menus, selection toolbar and slash menu on a state without a
// window: what opens, with which rows, where, and what a row does to the note.
#include "editor_state_fixture.h"

#include "core/editor/insert_menu.h"
#include "core/links/wiki_completion.h"
#include "platform/clipboard.h"
#include "support/ai_fakes.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/rich_doc_editor/editor_menus_model.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_toolbar.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtGui/QFont>
#include <QtGui/QRawFont>

namespace editor_menus_state_test {

using namespace editor_state_fixture;
using editor_menus::MenuRow;

NodePtr styledPara(const QString& id, const QString& text, const QList<std::tuple<AttributionPtr, int, int>>& spans,
                   Metadata meta = {}) {
    AttributedText t(text);
    for (const auto& [a, s, e] : spans) t.addAttribution(a, s, e);
    return std::make_shared<ParagraphNode>(id, t, std::move(meta));
}

// Each node a line 20 high at x = 8 × offset, the editor at (100, 200);
// positionAtGlobal answers the node of the line under the point.
class MenuLayout : public EditorLayoutPort {
public:
    explicit MenuLayout(RichDocEditorState& s) : s_(s) {}
    std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
        const int i = s_.document()->indexOf(p.nodeId);
        if (i < 0) return std::nullopt;
        return QRectF(p.position.isText() ? 8 * p.position.offset : 0, 20 * i, 2, 20);
    }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(100, 200, 600, 400); }
    std::optional<DocumentPosition> positionAtGlobal(const QPointF& g) override {
        const int i = int((g.y() - 200) / 20);
        if (i < 0 || i >= s_.document()->nodeCount()) return std::nullopt;
        const NodePtr n = s_.document()->nodeAt(i);
        if (asText(n)) return DocumentPosition::text(n->id(), 0);
        return DocumentPosition{n->id(), NodePosition::upstream()};
    }

private:
    RichDocEditorState& s_;
};

class FakeHeader : public NoteHeaderComponentBuilder {
public:
    bool focusHeaderFieldAt(const QPointF& p) override { return p.y() < 100; }
    bool headerFieldHasSelection() const override { return selection; }
    QCoro::Task<void> headerFieldCopy() override {
        calls << "copy";
        co_return;
    }
    QCoro::Task<void> headerFieldCut() override {
        calls << "cut";
        co_return;
    }
    QCoro::Task<void> headerFieldPaste() override {
        calls << "paste";
        co_return;
    }
    void headerFieldSelectAll() override { calls << "selectAll"; }
    bool selection = false;
    QStringList calls;
};

class MenusTest : public EditorStateTest {
protected:
    void SetUp() override {
        EditorStateTest::SetUp();
        setInterfaceChinese(false);
        auto clip = std::make_unique<MemoryClipboard>();
        clipboard = clip.get();
        Clipboard::setInstance(std::move(clip));
    }
    void TearDown() override { Clipboard::setInstance(std::make_unique<MemoryClipboard>()); }

    RichDocEditorState& open(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make([this, adjust](RichDocEditorParams& p) {
            p.onSetHeading = [this](int level) { calls << QStringLiteral("heading:%1").arg(level); };
            p.onShowHistory = [this] { calls << QStringLiteral("history"); };
            p.insertMenuActions.table = [this] { calls << QStringLiteral("insert:table"); };
            if (adjust) adjust(p);
        });
        s.initEditorWithNodes(std::move(nodes));
        layout = std::make_unique<MenuLayout>(s);
        s.viewPorts().setLayoutPort(layout.get());
        s.overlay().setOverlayGeometry(QRectF(0, 0, 1200, 900));
        s.viewPorts().setEditorFocused(true);
        settle();
        return s;
    }
    void settle() {
        for (int i = 0; i < 10; ++i) {
            advance(0ms);
            if (!state->frames().hasPendingFrameCallbacks()) break;
            frame();
        }
    }
    void select(const QString& id, int base, int extent) {
        state->editor()->execute(request<ChangeSelectionRequest>(
            DocumentSelection{DocumentPosition::text(id, base), DocumentPosition::text(id, extent)}));
    }
    const AttributedText& text(const QString& id) const { return asText(state->document()->nodeById(id))->text(); }
    bool rowEnabled(const QList<MenuRow>& rows, const QString& id) const {
        for (const auto& r : rows) {
            if (r.id == id) return r.enabled;
        }
        ADD_FAILURE() << "no row " << id.toStdString();
        return false;
    }
    QList<MenuRow> mainRows() const { return editor_menus::contextMenuRows(state->menus().contextMenu()->flags); }

    MemoryClipboard* clipboard = nullptr;
    std::unique_ptr<MenuLayout> layout;
    QStringList calls;
};

// ---- Selection toolbar --------------------------------------------------------

TEST_F(MenusTest, ToolbarThrottlesWithinAHundredMsAndSkipsForThirtyAfterAnAction) {
    auto& s = open({para("a", "Hello world")});
    int changes = 0;
    QObject::connect(&s, &RichDocEditorState::menusChanged, [&] { ++changes; });
    s.layers().updateSelectionToolbarWys(QRectF(300, 400, 50, 20));
    ASSERT_TRUE(s.selectionToolbar().selectionToolbarShown());
    const auto first = s.selectionToolbar().selectionToolbarPlacement();
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->top, 400 - 48 - 2);
    const int afterFirst = changes;

    // 99 ms later: stored, not shown yet.
    advance(99ms);
    s.layers().updateSelectionToolbarWys(QRectF(300, 600, 50, 20));
    EXPECT_EQ(changes, afterFirst);
    EXPECT_EQ(s.selectionToolbar().selectionToolbarRect_, QRectF(300, 600, 50, 20));
    // At 100 ms it moves.
    advance(1ms);
    s.layers().updateSelectionToolbarWys(QRectF(300, 500, 50, 20));
    EXPECT_GT(changes, afterFirst);
    EXPECT_DOUBLE_EQ(s.selectionToolbar().selectionToolbarPlacement()->top, 500 - 48 - 2);

    // An action skips the next rectangle; the skip ends after 30 ms.
    advance(200ms);
    s.selectionToolbar().setSkipNextToolbar();
    s.layers().updateSelectionToolbarWys(QRectF(300, 700, 50, 20));
    EXPECT_DOUBLE_EQ(s.selectionToolbar().selectionToolbarPlacement()->top, 500 - 48 - 2);
    EXPECT_FALSE(s.selectionToolbar().skipNextToolbar_);
    s.selectionToolbar().setSkipNextToolbar();
    advance(30ms);
    EXPECT_FALSE(s.selectionToolbar().skipNextToolbar_);
    advance(100ms);
    s.layers().updateSelectionToolbarWys(QRectF(300, 700, 50, 20));
    EXPECT_DOUBLE_EQ(s.selectionToolbar().selectionToolbarPlacement()->top, 700 - 48 - 2);

    // No rectangle hides it; an open size menu keeps it but for force.
    s.selectionToolbar().setFontSizeDropdownOpen(true);
    s.layers().updateSelectionToolbarWys(std::nullopt);
    EXPECT_TRUE(s.selectionToolbar().selectionToolbarShown());
    s.selectionToolbar().removeSelectionToolbarWys(true);
    EXPECT_FALSE(s.selectionToolbar().selectionToolbarShown());
}

TEST_F(MenusTest, ToolbarRowsFollowWidthExpansionAndAi) {
    auto& s = open({para("a", "Hello world")});
    auto ids = [](const QList<EditorSelectionToolbar::ToolbarButton>& row) {
        QStringList out;
        for (const auto& b : row) out << b.id;
        return out;
    };
    EXPECT_EQ(ids(s.selectionToolbar().selectionToolbarFirstRow()),
              (QStringList{"painter", "clearFormatting", "fontSize", "bold", "italic", "highlight", "textColor", "link",
                           "more"}));
    EXPECT_TRUE(s.selectionToolbar().selectionToolbarSecondRow().isEmpty());
    s.selectionToolbar().runToolbarAction("more");
    EXPECT_EQ(ids(s.selectionToolbar().selectionToolbarSecondRow()),
              (QStringList{"underline", "strike", "copy", "cut", "paste", "align"}));
    s.overlay().setOverlayGeometry(QRectF(0, 0, 499, 900));
    EXPECT_EQ(ids(s.selectionToolbar().selectionToolbarSecondRow()).mid(6), (QStringList{"selectAll", "pastePlain"}));
    s.selectionToolbar().runToolbarAction("highlight");
    EXPECT_EQ(s.selectionToolbar().selectionToolbarSubmenu_, "highlight");
    s.selectionToolbar().runToolbarAction("more");  // collapsing closes the panel
    EXPECT_TRUE(s.selectionToolbar().selectionToolbarSubmenu_.isEmpty());

    // With a provider the AI button leads the row, a gap after it; its panel holds the six actions.
    EXPECT_FALSE(ids(s.selectionToolbar().selectionToolbarFirstRow()).contains("ai"));
    ScopedFakeAiProvider ai(std::make_shared<FakeAiProvider>());
    ASSERT_NE(AiService::instance().provider(), nullptr);
    const QStringList withAi = ids(s.selectionToolbar().selectionToolbarFirstRow());
    EXPECT_EQ(withAi.indexOf("ai"), withAi.indexOf("clearFormatting") + 1);
    s.selectionToolbar().runToolbarAction("ai");
    EXPECT_EQ(s.selectionToolbar().selectionToolbarSubmenu_, "ai");
    EditorMenusModel model(&s);
    QStringList aiIds;
    for (const QVariant& b : model.toolbarAiButtons()) aiIds << b.toMap().value("id").toString();
    EXPECT_EQ(aiIds, (QStringList{"ai:continueWriting", "ai:rewrite", "ai:translate", "ai:summarize", "ai:explain", "ai:custom"}));
}

TEST_F(MenusTest, ToolbarSwatchesRecordRecentAndLastUsedColours) {
    auto& s = open({para("a", "Hello world")});
    select("a", 0, 5);
    for (const char* hex : {"FFEB3B", "FFD54F", "FFE0B2", "FFCCBC", "FFCDD2"})
        s.selectionToolbar().runToolbarAction(QStringLiteral("highlight:") + hex);
    EXPECT_EQ(s.formatting().recentHighlightColors_, (QStringList{"FFCDD2", "FFCCBC", "FFE0B2"}));
    EXPECT_EQ(s.formatting().lastHighlightColorHex_, "FFCDD2");
    EXPECT_EQ(s.formatting().getActiveStylesAtSelection().highlightHex, "FFCDD2");
    // Clearing keeps the recent list and the last colour.
    s.selectionToolbar().runToolbarAction("highlight:");
    EXPECT_EQ(s.formatting().recentHighlightColors_.size(), 3);
    EXPECT_FALSE(s.formatting().getActiveStylesAtSelection().highlightHex);

    // The first text colour toggle applies red and records it.
    s.formatting().toggleTextColorLastUsed();
    EXPECT_EQ(s.formatting().lastTextColorHex_, "F44336");
    EXPECT_EQ(s.formatting().recentTextColors_, QStringList{"F44336"});
    EXPECT_EQ(s.formatting().getActiveStylesAtSelection().textColorHex, "F44336");
    s.formatting().toggleTextColorLastUsed();
    EXPECT_FALSE(s.formatting().getActiveStylesAtSelection().textColorHex);
}

TEST_F(MenusTest, SizeChoicesAgainstParagraphsAndHeadings) {
    auto& s = open({para("p", "Plain text"), para("h", "Heading", {{"qvHeadingLevel", 1}}),
                    para("x", "Header", {{"blockType", QVariant::fromValue(named("header1"))}})});
    ASSERT_DOUBLE_EQ(s.styles().runtimeFontSize(), 16);
    // 16 in a paragraph at body size 16: scale 1 removes the size.
    select("p", 0, 5);
    s.formatting().chooseFontSize(24);
    EXPECT_DOUBLE_EQ(*s.formatting().getActiveStylesAtSelection().fontScale, 1.5);
    EXPECT_EQ(s.formatting().fontSizeLabel(), "24");
    advance(50ms);
    s.formatting().chooseFontSize(16);
    EXPECT_FALSE(s.formatting().getActiveStylesAtSelection().fontScale);
    EXPECT_EQ(s.formatting().fontSizeLabel(), "16");

    // A heading shows its drawn size; choosing it removes the size.
    for (const char* id : {"h", "x"}) {
        select(id, 0, 3);
        EXPECT_EQ(s.formatting().fontSizeLabel(), "32") << id;
        s.formatting().chooseFontSize(48);
        EXPECT_DOUBLE_EQ(*s.formatting().getActiveStylesAtSelection().fontScale, 1.5) << id;
        s.formatting().chooseFontSize(32);
        EXPECT_FALSE(s.formatting().getActiveStylesAtSelection().fontScale) << id;
    }
}

TEST_F(MenusTest, PainterDoubleTapLocksWithin400Ms) {
    auto& s = open({para("a", "Hello world")});
    select("a", 0, 5);
    s.formatPainter().tapFormatPainter();
    advance(399ms);
    s.formatPainter().tapFormatPainter();
    EXPECT_TRUE(s.layers().isFormatPainterArmed());
    EXPECT_TRUE(s.formatPainter().isFormatPainterLocked());
    advance(1000ms);
    s.formatPainter().tapFormatPainter();
    EXPECT_FALSE(s.layers().isFormatPainterArmed());

    advance(1000ms);
    s.formatPainter().tapFormatPainter();
    advance(400ms);
    s.formatPainter().tapFormatPainter();
    EXPECT_FALSE(s.layers().isFormatPainterArmed());
}

// ---- A block's own menu -----------------------------------------------------------

TEST_F(MenusTest, ABlockMenuCompletesOnceAndAnotherMenuClosesTheFirstWithNone) {
    auto& s = open({para("a", "Hello")});
    EditorMenusModel model(&s);
    QList<std::optional<QString>> first;
    QList<std::optional<QString>> second;
    BlockMenuItem remove{QStringLiteral("delete"), QStringLiteral("delete_outline"), QStringLiteral("Delete")};
    remove.danger = true;
    const QList<BlockMenuItem> items{{QStringLiteral("copy"), QStringLiteral("content_copy"), QStringLiteral("Copy")},
                                     BlockMenuItem::separator(), remove};
    s.menus().showBlockCleanMenu(items, {300, 205}, [&](std::optional<QString> id) { first << id; });
    ASSERT_TRUE(model.blockMenuVisible());
    const QVariantList rows = model.blockMenuRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].toMap().value("divider").toBool());
    EXPECT_TRUE(rows[2].toMap().value("danger").toBool());
    EXPECT_DOUBLE_EQ(model.blockMenuBox().height(), 8 + 2 * 34 + 9);

    // A second menu replaces the first, which closes without a choice.
    s.menus().showBlockCleanMenu(items, {300, 205}, [&](std::optional<QString> id) { second << id; });
    EXPECT_EQ(first, (QList<std::optional<QString>>{std::nullopt}));
    model.tapBlockMenuRow(QStringLiteral("delete"));
    s.menus().closeBlockCleanMenu(QStringLiteral("copy"));
    EXPECT_EQ(second, (QList<std::optional<QString>>{QStringLiteral("delete")}));
    EXPECT_FALSE(model.blockMenuVisible());
}

// ---- Context menu ---------------------------------------------------------------

TEST_F(MenusTest, ClipboardProbeEnablesPasteForTextOrImagesOnly) {
    auto& s = open({para("a", "Hello")});
    s.menus().showWysContextMenuAt({300, 205});
    ASSERT_TRUE(s.menus().contextMenu());
    EXPECT_FALSE(rowEnabled(mainRows(), "paste"));
    EXPECT_FALSE(rowEnabled(mainRows(), "pastePlain"));
    EXPECT_FALSE(rowEnabled(mainRows(), "cut"));

    clipboard->setData("image/png", QByteArray("png"));
    s.menus().showWysContextMenuAt({300, 205});
    EXPECT_TRUE(rowEnabled(mainRows(), "paste"));
    clipboard->setText("");
    clipboard->setData("text/uri-list", QByteArray("file:///tmp/a.txt"));
    s.menus().showWysContextMenuAt({300, 205});
    EXPECT_TRUE(rowEnabled(mainRows(), "paste"));
    clipboard->setText("");
    clipboard->setData("application/pdf", QByteArray("x"));
    s.menus().showWysContextMenuAt({300, 205});
    EXPECT_FALSE(rowEnabled(mainRows(), "paste"));
}

TEST_F(MenusTest, RightClickSelectsAnImageWholeButKeepsTheCaretInCode) {
    auto& s = open({para("a", "Hello"), std::make_shared<ImageNode>("img", "att://x"),
                    para("c", "code", {{"qvBlockType", "code_block"}})});
    caret("a", 2);
    s.menus().showWysContextMenuAt({300, 225});
    EXPECT_EQ(s.getCurrentSelection()->base.nodeId, "img");
    EXPECT_FALSE(s.getCurrentSelection()->isCollapsed());
    EXPECT_TRUE(s.menus().contextMenu()->flags.hasRange);
    EXPECT_TRUE(rowEnabled(mainRows(), "copy"));

    caret("a", 2);
    s.menus().showWysContextMenuAt({300, 245});
    EXPECT_EQ(s.getCurrentSelection()->extent.nodeId, "a");
    EXPECT_FALSE(s.menus().contextMenu()->flags.hasRange);
}

TEST_F(MenusTest, SubmenusFlipNearTheEdgeAndRowsActThenClose) {
    auto& s = open({para("a", "Hello world"), para("h", "Title", {{"qvHeadingLevel", 2}})});
    s.menus().showWysContextMenuAt({1100, 205});
    EXPECT_DOUBLE_EQ(s.menus().contextMenu()->placement.left, 1200 - 268);
    s.menus().openContextSubmenu("format");
    // Level with its row would run past the bottom limit: its bottom at the limit.
    EXPECT_EQ(s.menus().contextMenu()->submenuPos, QPointF(932 - 280 + 4, 892 - 680));
    s.menus().openContextSubmenu("ai");  // not offered without AI
    EXPECT_EQ(s.menus().contextMenu()->submenu, "format");

    select("a", 0, 5);
    s.menus().showWysContextMenuAt({300, 205});
    s.menus().runContextMenuAction("bold");
    EXPECT_TRUE(text("a").hasAttributionIdAt(0, "bold"));
    EXPECT_TRUE(s.menus().contextMenu());  // closes in the next task
    advance(0ms);
    EXPECT_FALSE(s.menus().contextMenu());

    // Heading marks come from the caret's paragraph.
    caret("h", 1);
    s.menus().showWysContextMenuAt({300, 205});
    EXPECT_EQ(s.menus().contextMenu()->headingLevel, 2);
    caret("a", 1);
    s.menus().showWysContextMenuAt({300, 205});
    EXPECT_EQ(s.menus().contextMenu()->headingLevel, 0);
    s.menus().runContextMenuAction("heading3");
    s.menus().runContextMenuAction("history");
    EXPECT_EQ(calls, (QStringList{"heading:3", "history"}));
    // Rows whose pane callback is missing are not shown; history was given.
    const QSet<QString> hidden = s.menus().menuRowsWithoutAction();
    EXPECT_TRUE(hidden.contains("print"));
    EXPECT_TRUE(hidden.contains("decoration"));
    EXPECT_FALSE(hidden.contains("history"));
    EXPECT_FALSE(hidden.contains("heading3"));
    EXPECT_FALSE(hidden.contains("export")) << "shown disabled instead";
    // Export without a callback does nothing.
    s.menus().runContextMenuAction("export");
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(MenusTest, StartNumberDialogSetsOnlyWholeNumbersOfAtLeastOne) {
    auto item = std::make_shared<ListItemNode>("o1", ListItemType::Ordered, AttributedText("one"));
    auto& s = open({para("a", "Hello"), item});
    std::optional<qint64> answer;
    QString shownInitial;
    s.menus().startNumberDialogPresenter = [&](QString initial) -> QCoro::Task<std::optional<qint64>> {
        shownInitial = initial;
        co_return answer;
    };
    caret("o1", 1);
    s.menus().showWysContextMenuAt({300, 225});
    ASSERT_TRUE(s.menus().contextMenu()->flags.orderedItem);
    EXPECT_DOUBLE_EQ(editor_menus::contextSubmenuItemTop("listNumber", s.menus().contextMenu()->flags), 277);
    s.menus().openContextSubmenu("listNumber");
    EXPECT_FALSE(rowEnabled(editor_menus::listNumberSubmenuRows(s.sideTables().listStartNumber("o1").has_value()),
                            "listContinue"));

    // "0" with OK closes with nothing: no change.
    answer = editor_menus::parseStartNumber("0");
    s.menus().runContextMenuAction("listSetStart");
    EXPECT_FALSE(s.menus().contextMenu());
    EXPECT_EQ(shownInitial, "1");
    EXPECT_FALSE(s.sideTables().listStartNumber("o1"));

    answer = editor_menus::parseStartNumber("12");
    s.menus().showWysContextMenuAt({300, 225});
    s.menus().runContextMenuAction("listSetStart");
    EXPECT_EQ(s.sideTables().listStartNumber("o1"), 12);

    s.menus().showWysContextMenuAt({300, 225});
    s.menus().runContextMenuAction("listContinue");
    EXPECT_FALSE(s.sideTables().listStartNumber("o1"));
}

TEST_F(MenusTest, StartNumberDialogClosesOnOkButStaysOpenOnEnterForZero) {
    auto& s = open({para("a", "Hello")});
    EditorMenusModel model(&s);
    QList<qint64> finished;
    QObject::connect(&model, &EditorMenusModel::startNumberFinished, [&](qint64 n) { finished << n; });
    struct Case {
        const char* text;
        bool enter;
        bool closes;
        qint64 number;  // -1: closes without a number
    };
    for (const Case& c : {Case{"0", true, false, 0}, Case{"0", false, true, -1}, Case{"12", true, true, 12},
                          Case{"12", false, true, 12}, Case{"x", false, true, -1}}) {
        finished.clear();
        EXPECT_EQ(model.submitStartNumber(c.text, c.enter), c.closes) << c.text << c.enter;
        EXPECT_EQ(finished, c.closes ? QList<qint64>{c.number} : QList<qint64>{}) << c.text << c.enter;
    }
}

TEST_F(MenusTest, TeardownClosesTheMenusAndALateDialogChangesNothing) {
    auto item = std::make_shared<ListItemNode>("o1", ListItemType::Ordered, AttributedText("one"));
    auto& s = open({item});
    ChangeNotifier answered;
    s.menus().startNumberDialogPresenter = [&answered](QString) -> QCoro::Task<std::optional<qint64>> {
        co_await qCoro(&answered, &ChangeNotifier::changed);
        co_return 5;
    };
    caret("o1", 1);
    s.layers().updateSelectionToolbarWys(QRectF(300, 400, 50, 20));
    s.menus().showWysContextMenuAt({300, 205});
    s.menus().openContextSubmenu("listNumber");
    s.menus().runContextMenuAction("listSetStart");
    s.menus().showWysContextMenuAt({300, 205});
    s.menus().openContextSubmenu("listNumber");
    s.dispose();
    EXPECT_FALSE(s.menus().contextMenu());
    EXPECT_FALSE(s.selectionToolbar().selectionToolbarShown());
    // The dialog answers after the editor has gone: nothing is set. The answer
    // arrives through the event loop, as a signal awaited by a coroutine does.
    answered.notify();
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.sideTables().listStartNumber("o1"));
}

// ---- Header field menu -------------------------------------------------------------

TEST_F(MenusTest, HeaderFieldMenuRowsHeightsAndActions) {
    auto& s = open({para("a", "Hello")});
    FakeHeader header;
    s.virtualHeader().setHeaderBuilder(&header);
    // Empty title, empty clipboard: only Select All.
    s.pointer().onContentSecondaryClick({400, 50});
    ASSERT_TRUE(s.menus().headerFieldMenu());
    EXPECT_FALSE(s.menus().contextMenu());
    EXPECT_EQ(s.menus().headerFieldMenu()->rows.size(), 1);
    EXPECT_DOUBLE_EQ(s.menus().headerFieldMenu()->box.height(), 50);

    header.selection = true;
    clipboard->setText("two\nlines");
    s.pointer().onContentSecondaryClick({400, 60});
    EXPECT_EQ(s.menus().headerFieldMenu()->rows.size(), 4);
    EXPECT_DOUBLE_EQ(s.menus().headerFieldMenu()->box.height(), 176);
    s.menus().runHeaderFieldMenuAction("paste");
    EXPECT_FALSE(s.menus().headerFieldMenu());
    EXPECT_EQ(header.calls, QStringList{"paste"});

    // Below the header: the editor's own menu, which closes the header's.
    s.menus().showHeaderFieldContextMenuAt({400, 50});
    s.pointer().onContentSecondaryClick({400, 205});
    EXPECT_FALSE(s.menus().headerFieldMenu());
    EXPECT_TRUE(s.menus().contextMenu());
    // Escape closes either menu, and the key goes no further.
    s.menus().openContextSubmenu(QStringLiteral("format"));
    EXPECT_TRUE(s.typing().processKey(KeyEventInfo::down(Qt::Key_Escape)));
    EXPECT_FALSE(s.menus().contextMenu());
    s.menus().showHeaderFieldContextMenuAt({400, 50});
    ASSERT_TRUE(s.menus().headerFieldMenu());
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Escape));
    EXPECT_FALSE(s.menus().headerFieldMenu());
    s.pointer().onContentSecondaryClick({400, 205});
    EXPECT_TRUE(s.menus().contextMenu());
    EXPECT_TRUE(s.selectionReport().contextMenuOpen_);
    advance(500ms);
    EXPECT_FALSE(s.selectionReport().contextMenuOpen_);
}

// ---- Slash menu --------------------------------------------------------------------

TEST_F(MenusTest, SlashTriggerOpensUpdatesAndCloses) {
    auto& s = open({para("a", "")});
    struct Step {
        const char* typed;
        bool showing;
        const char* query;
    };
    // Typed one character at a time from an empty paragraph.
    const QList<Step> steps = {{"/", true, ""}, {"t", true, "t"}, {"a", true, "ta"}, {"ä", false, ""}};
    int offset = 0;
    for (const auto& step : steps) {
        typeAt("a", offset, QString::fromUtf8(step.typed));
        caret("a", ++offset);
        EXPECT_EQ(s.slashMenu().slashMenu_.showing, step.showing) << step.typed;
        EXPECT_EQ(s.slashMenu().slashMenu_.query, QString::fromUtf8(step.query)) << step.typed;
    }
    // A slash not at the start, or followed by a blank, opens nothing.
    auto& t = open({para("b", "x/ta"), para("c", "/ ta")});
    caret("b", 4);
    EXPECT_FALSE(t.slashMenu().slashMenu_.showing);
    caret("c", 4);
    EXPECT_FALSE(t.slashMenu().slashMenu_.showing);
    // The caret inside the word: only the part before it is the query.
    caret("c", 0);
    auto& u = open({para("d", "/table")});
    caret("d", 3);
    EXPECT_TRUE(u.slashMenu().slashMenu_.showing);
    EXPECT_EQ(u.slashMenu().slashMenu_.query, "ta");
    const auto at = u.slashMenu().slashMenuPosition();
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, QPointF(100 + 24, 200 + 20 + 8));
    // A highlight out of range after narrowing resets to the first row.
    caret("d", 1);
    u.slashMenu().slashMenu_.highlighted = 9;
    caret("d", 2);
    EXPECT_EQ(u.slashMenu().slashMenu_.highlighted, 0);
}

TEST_F(MenusTest, ApplyingAChoiceKeepsTheTailWithItsStylesAndRunsTheActionAfterTheFrame) {
    const AttributionPtr bold = named("bold");
    struct Case {
        const char* name;
        NodePtr paragraph;
        int caretAt;
        QString choice;
        QString keptText;
        int boldStart, boldEnd;  // -1: no bold
        QStringList actions;
    };
    const QList<Case> cases = {
        {"tail after the command", styledPara("p", "/ta rest", {{bold, 4, 7}}), 3, "table", " rest", 1, 4,
         {"insert:table"}},
        // Bold that starts in the command and reaches past it stays on the kept text.
        {"bold reaching past", styledPara("p", "/tabold", {{bold, 2, 6}}), 3, "table", "bold", 0, 3, {"insert:table"}},
        {"caret mid-word", styledPara("p", "/table", {}), 3, "table", "ble", -1, -1, {"insert:table"}},
        {"no action for the id", styledPara("p", "/im", {}), 3, "image", "", -1, -1, {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        auto& s = open({c.paragraph});
        caret("p", c.caretAt);
        ASSERT_TRUE(s.slashMenu().slashMenu_.showing) << c.name;
        s.layers().applySlashSelection(c.choice);
        EXPECT_FALSE(s.slashMenu().slashMenu_.showing) << c.name;
        EXPECT_EQ(text("p").text(), c.keptText) << c.name;
        EXPECT_EQ(s.getCurrentSelection()->extent.position.offset, 0) << c.name;
        for (int i = 0; i < text("p").length(); ++i) {
            const bool expected = c.boldStart >= 0 && i >= c.boldStart && i <= c.boldEnd;
            EXPECT_EQ(text("p").hasAttributionAt(i, bold), expected) << c.name << " at " << i;
        }
        EXPECT_TRUE(calls.isEmpty()) << c.name;  // not before the frame
        settle();
        EXPECT_EQ(calls, c.actions) << c.name;
    }
}

TEST_F(MenusTest, TheSlashMenuListsOnlyBlocksWithAnAction) {
    auto& s = open({para("p", "")}, [this](RichDocEditorParams& p) {
        p.insertMenuActions.attach = [this] { calls << QStringLiteral("insert:attach"); };
        p.insertMenuActions.hr = [this] { calls << QStringLiteral("insert:hr"); };
    });
    EXPECT_EQ(s.layers().filterInsertMenuItems(QString()), (QStringList{"hr", "table", "attach"}));
    // Only blocks without an action match: Enter inserts nothing.
    typeAt("p", 0, "/diag");
    caret("p", 5);
    ASSERT_TRUE(s.slashMenu().slashMenu_.showing);
    EXPECT_TRUE(s.layers().filterInsertMenuItems(s.slashMenu().slashMenu_.query).isEmpty());
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Return));
    settle();
    EXPECT_FALSE(s.slashMenu().slashMenu_.showing);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MenusTest, SlashKeysMoveApplyAndClose) {
    auto& s = open({para("p", "")}, [this](RichDocEditorParams& p) {
        p.insertMenuActions.attach = [this] { calls << QStringLiteral("insert:attach"); };
        p.insertMenuActions.hr = [this] { calls << QStringLiteral("insert:hr"); };
    });
    typeAt("p", 0, "/ta");
    caret("p", 3);
    ASSERT_TRUE(s.slashMenu().slashMenu_.showing);
    // "ta": Horizontal Rule, Table, Attachment.
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Up));
    EXPECT_EQ(s.slashMenu().slashMenu_.highlighted, 2);  // wraps to the last row
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Down));
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Down));
    EXPECT_EQ(s.slashMenu().slashMenu_.highlighted, 1);
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Return));
    settle();
    EXPECT_EQ(calls, QStringList{"insert:table"});
    EXPECT_EQ(text("p").text(), "");

    typeAt("p", 0, "/");
    caret("p", 1);
    ASSERT_TRUE(s.slashMenu().slashMenu_.showing);
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Escape));
    EXPECT_FALSE(s.slashMenu().slashMenu_.showing);
    caret("p", 0);
    caret("p", 1);
    ASSERT_TRUE(s.slashMenu().slashMenu_.showing);
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Space, {}, " "));
    EXPECT_FALSE(s.slashMenu().slashMenu_.showing);
    EXPECT_EQ(text("p").text(), "/ ");

    // The context menu closes the slash menu.
    caret("p", 1);
    s.menus().showWysContextMenuAt({300, 205});
    EXPECT_FALSE(s.slashMenu().slashMenu_.showing);
}

// ---- Icons -------------------------------------------------------------------------

// A name the icon font lacks draws as an empty box, so every icon a menu or
// toolbar can show must be a glyph the installed font holds.
TEST_F(MenusTest, EveryMenuIconIsAGlyphOfTheIconFont) {
    auto& s = open({para("a", "Hello world")});
    s.selectionToolbar().runToolbarAction("more");
    s.overlay().setOverlayGeometry(QRectF(0, 0, 499, 900));
    QSet<QString> icons;
    for (const auto& b : s.selectionToolbar().selectionToolbarFirstRow() + s.selectionToolbar().selectionToolbarSecondRow()) icons << b.icon;
    using namespace editor_menus;
    for (bool on : {false, true}) {
        const ContextMenuFlags flags{on, on, on, on, on};
        const QList<MenuRow> rows = contextMenuRows(flags) + paragraphSubmenuRows(std::nullopt) +
                                    paragraphSubmenuRows(2) + insertSubmenuRows() + aiSubmenuRows(on) +
                                    listNumberSubmenuRows(on) + formatSubmenuRows(on) + headerFieldMenuRows(on, on);
        for (const MenuRow& r : rows) icons << r.icon;
    }
    for (const InsertMenuItem& item : kInsertMenuItems()) icons << item.icon;
    const docedit::NodePtr node = s.document()->nodeById(QStringLiteral("a"));
    for (bool web : {false, true}) {
        if (web) s.links().showWebLinkMenu(QStringLiteral("https://example.com"), {100, 100}, node, {0, 4});
        else s.links().showLinkMenu(QStringLiteral("Plan"), {100, 100}, node, {0, 4});
        ASSERT_TRUE(s.links().linkMenu());
        for (const MenuRow& r : s.links().linkMenu()->rows) icons << r.icon;
        s.links().closeLinkMenu(std::nullopt);
    }
    for (const char* kind : {"heading1", "code", "list", "task", "table", "math", "blockquote", "image", "attachment",
                             "hr", "paragraph"})
        icons << links::wikiCompletionIcon(QString::fromLatin1(kind));
    for (const char* side : {"left", "center", "right", "justify"}) icons << QStringLiteral("align_") + side;
    icons.remove(QString());
    ASSERT_GT(icons.size(), 20);

    const QRawFont font = QRawFont::fromFont(QFont(DialogIcons::fontFamily()));
    ASSERT_EQ(font.familyName(), DialogIcons::fontFamily()) << "the icon font is not installed";
    QStringList missing;
    for (const QString& name : icons) {
        const QString glyph = DialogIcons::glyph(name);
        if (glyph.isEmpty() || !font.supportsCharacter(glyph.toUcs4().value(0))) missing << name;
    }
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

}  // namespace editor_menus_state_test
